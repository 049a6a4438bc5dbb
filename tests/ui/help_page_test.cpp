/*
 * Tests for the help page: its text lists the expected passages in order and every placeholder
 * meaning in both languages, the text cannot be edited and has no context menu, and the link opens
 * the host's community address and follows a changed address on the next fill. Each page is built
 * after the language is set, and the text is read from the page's help text box.
 */
#include "ui/pages/help_page.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>

#include "metadata/mark_placeholders.h"
#include "ui/controls/hyper_link.h"
#include "ui/page_fixture.h"

namespace km::ui::test {
namespace {

using P = HelpPage;
using HelpPageTest = PageTest;

// Plain text of the page's help box.
QString TextOf(const HelpPage& page) { return page.Control<QTextEdit>(P::kHelpText)->toPlainText(); }

TEST_F(HelpPageTest, TextInEitherLanguageListsEveryPlaceholder) {
    const struct {
        platform::UiLanguage language;
        std::vector<QString> parts;  // in this order
    } cases[] = {
        {platform::UiLanguage::English,
         {"This program is free-ware.\n\n[Tip] In Signature Tab, you can print extra pre-defined Exif information on "
          "your picture : Choose the type of text to custom, and write below pre-defined strings.",
          "[E1]", "[E9]", "\\n"}},
        {platform::UiLanguage::Korean,
         {"[kelvaMIRON란...]", "[팁1]", "하단 오른쪽", "[팁2]", "[E1]", "[E9]", "\\n", "[팁3]", "90~95%", "[팁4]",
          "kelvaMIRON.jpg", "130 x 130", "[팁5]", "[팁6]", "fshadow.ini", "[팁7]"}},
    };
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        HelpPage page(host);
        const QString text = TextOf(page);
        // The search position moves past each found part, so parts must appear in the given order
        // without overlapping.
        qsizetype at = 0;
        for (const QString& part : c.parts) {
            const qsizetype found = text.indexOf(part, at);
            EXPECT_GE(found, 0) << part.toStdString() << " after " << at;
            // A missing part leaves the position where it was, so the later parts are still
            // checked.
            if (found >= 0) at = found + part.size();
        }
        for (const metadata::Placeholder& p : metadata::kPlaceholders) {
            const QString meaning = QString::fromUtf8(p.meaning.In(c.language));
            EXPECT_TRUE(text.contains(meaning)) << meaning.toStdString();
        }
        // The line feed is the list's last line; only the credits follow it.
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        // Matches a line that starts with whitespace, then a literal backslash and n, then a tab.
        const qsizetype lineFeed = lines.indexOf(QRegularExpression(QStringLiteral("^\\s+\\\\n\\t.*")));
        ASSERT_GE(lineFeed, 0);
        // Only the English text ends right after the list; the Korean text has further tips after
        // the line feed entry.
        if (c.language == platform::UiLanguage::English) {
            // Exactly one line, the credits, follows the line feed entry.
            EXPECT_EQ(lineFeed, lines.size() - 2);
        }
    }
}

TEST_F(HelpPageTest, TheTextCannotBeChanged) {
    HelpPage page(host);
    auto* text = page.Control<QTextEdit>(P::kHelpText);
    const QString before = text->toPlainText();
    QTest::keyClicks(text, QStringLiteral("typed"));
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), before);
    EXPECT_EQ(text->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(HelpPageTest, LinkOpensTheCommunityPage) {
    host.community = QStringLiteral("https://community.example/kelvamiron");
    HelpPage page(host);
    page.show();
    auto* link = page.Control<HyperLink>(P::kLink);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Text(), host.community);
    EXPECT_EQ(page.Control<QLabel>(P::kVersionLabel)->text(), QStringLiteral("kelvaMIRON v2.3"));
    EXPECT_EQ(page.Control<QLabel>(P::kLinkLabel)->text(), QStringLiteral("Home Page :"));
    // The name check box exists but is hidden on this page.
    EXPECT_FALSE(page.Control(P::kNameCheck)->isVisible());
    UrlCatcher catcher;
    // Sends https opens to the catcher's Open slot instead of a browser; removed right after the
    // click so nothing outside this test is affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.opened, QStringList{host.community});
    // A clicked link is marked as visited.
    EXPECT_TRUE(link->Visited());

    // The fill step follows a changed address (read with the settings).
    host.community = QStringLiteral("https://other.example/");
    // Filling the page reads the community address from the host again.
    page.FillFrom(Defaults(Program()));
    EXPECT_EQ(link->Address().toString(), host.community);
}

}  // namespace
}  // namespace km::ui::test
