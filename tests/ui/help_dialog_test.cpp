/*
 * Tests for the help dialog's placeholder and sub-folder topics: their text in both languages, the
 * column alignment measured from the laid-out text, a layout that follows resizing, text that is
 * read-only but copyable, and the OK button. Where a test needs Korean it sets the UI language
 * before building the dialog. The checks read the dialog's text box through its Text accessor.
 */
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "metadata/mark_placeholders.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"

namespace km::ui::test {
namespace {

using HelpDialogTest = UiTest;

// Splits the plain text on line feeds, so an empty first line shows up as an empty entry.
QStringList Lines(const HelpDialog& dialog) { return dialog.Text()->toPlainText().split(QLatin1Char('\n')); }

// Where the character at index of the line starting with start is drawn, in pixels.
qreal XOf(const HelpDialog& dialog, const QString& start, qsizetype index) {
    for (QTextBlock block = dialog.Text()->document()->begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(start)) return block.layout()->lineAt(0).cursorToX(static_cast<int>(index));
    ADD_FAILURE() << "no line " << start.toStdString();
    return -1;
}

TEST_F(HelpDialogTest, PlaceholderHelpListsTheTableInOrderWithAlignedColumns) {
    const struct {
        platform::UiLanguage language;
        QString caption, ok, example, firstLine, lastLine;
    } cases[] = {
        {platform::UiLanguage::English, "kelvaMIRON - Help", "&OK", "(Ex. ", "",
         "      \\n\t: Line feed"},
        {platform::UiLanguage::Korean, "도움말", "확인", "(예. ", "[Text Signature에서 사용자정의 모드 사용법]",
         "      \\n\t: 줄바꾸기"},
    };
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        HelpDialog dialog(HelpTopic::Placeholders);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.findChild<QPushButton*>("1")->text(), c.ok);
        const QStringList lines = Lines(dialog);
        EXPECT_EQ(lines.first(), c.firstLine);
        EXPECT_EQ(lines.last(), c.lastLine);

        // One line per table entry, in the table's order, after the introduction.
        const qsizetype first = lines.size() - static_cast<qsizetype>(metadata::kPlaceholders.size());
        std::optional<qreal> colonX, exampleX;
        for (std::size_t i = 0; i < metadata::kPlaceholders.size(); ++i) {
            const metadata::Placeholder& p = metadata::kPlaceholders[i];
            const QString line = lines[first + static_cast<qsizetype>(i)];
            SCOPED_TRACE(line.toStdString());
            // Each entry is indented by six spaces, then its text, then a tab.
            EXPECT_TRUE(line.startsWith(QStringLiteral("      ") + ToQString(p.text) + QLatin1Char('\t')));
            EXPECT_TRUE(line.contains(Tr(p.meaning)));
            // Only entries with an example in this language end with one.
            if (!p.example.In(c.language).empty()) {
                EXPECT_TRUE(line.endsWith(QLatin1Char('\t') + c.example + Tr(p.example) + QLatin1Char(')')));
            }
            // The Note entry is skipped for the alignment checks.
            if (p.token == metadata::MarkToken::Note) continue;
            // The colons and the examples start at the same place on every line.
            const qreal colon = XOf(dialog, line, line.indexOf(QStringLiteral(": ")));
            // The first checked line sets the reference and each later line is compared with the
            // one before, so all the colons must line up.
            if (colonX) {
                EXPECT_EQ(colon, *colonX);
            }
            colonX = colon;
            if (p.example.In(c.language).empty()) continue;
            // The example starts at the last opening parenthesis on the line.
            const qreal example = XOf(dialog, line, line.lastIndexOf(QLatin1Char('(')));
            if (exampleX) {
                // Exact equality holds only because tab stops put every example at the same x.
                EXPECT_EQ(example, *exampleX);
            }
            exampleX = example;
        }
    }
}

TEST_F(HelpDialogTest, EnglishIntroductionStandsBetweenEmptyLinesAndKoreanTitleIsCentred) {
    {
        HelpDialog dialog(HelpTopic::Placeholders);
        const QStringList lines = Lines(dialog);
        ASSERT_GE(lines.size(), 3);
        // In English the first and third lines are empty, with the introduction between them.
        EXPECT_EQ(lines[0], "");
        EXPECT_TRUE(lines[1].startsWith("[Help] In Signature Tab, you can print extra pre-defined Exif information"));
        EXPECT_EQ(lines[2], "");
    }
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    HelpDialog dialog(HelpTopic::Placeholders);
    const QTextBlock title = dialog.Text()->document()->begin();
    EXPECT_EQ(title.text(), "[Text Signature에서 사용자정의 모드 사용법]");
    // Only the horizontal part of the alignment is compared.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QString text = dialog.Text()->toPlainText();
    for (const char* part : {"사용자정의", "[E1]에 [E7-2]로 촬영", "2018-03-01에 EF24-70mm f/2.8 USM로 촬영"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
}

TEST_F(HelpDialogTest, SubFolderExampleNamesTheFoldersAndTheWindowKeepsItsLayout) {
    for (const auto language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        platform::SetUiLanguageForTesting(language);
        HelpDialog dialog(HelpTopic::SubFolder);
        dialog.show();
        // The dialog opens at 430 x 170 in both languages.
        EXPECT_EQ(dialog.size(), QSize(430, 170));
        const QStringList lines = Lines(dialog);
        EXPECT_EQ(lines.size(), 4);
        const QString text = lines.join('\n');
        for (const char* folder : {"C:\\Picture\\2018-01-01", "D:\\Photoprint", "D:\\Photoprint\\2018-01-01"})
            EXPECT_TRUE(text.contains(folder)) << folder;
        EXPECT_TRUE(lines[0].contains(language == platform::UiLanguage::Korean
                                          ? QStringLiteral("[지정한 폴더 아래에 서브폴더를 만들어 저장] 사용 예제")
                                          : QStringLiteral("Make sub-folder under the directory, then save there")));
        // The text box keeps a 7-pixel margin and leaves 45 pixels at the bottom; the 90 x 22
        // button sits centred, 30 pixels above the bottom edge. At 600 x 300 that gives text (7,
        // 7, 586, 255) and button (255, 270).
        for (const QSize size : {QSize(430, 170), QSize(600, 300)}) {
            dialog.resize(size);
            EXPECT_EQ(dialog.Text()->geometry(), QRect(7, 7, size.width() - 14, size.height() - 45));
            EXPECT_EQ(dialog.findChild<QPushButton*>("1")->geometry(),
                      QRect(size.width() / 2 - 45, size.height() - 30, 90, 22));
        }
    }
}

TEST_F(HelpDialogTest, TextCannotBeChangedButCanBeCopied) {
    HelpDialog dialog(HelpTopic::SubFolder);
    dialog.show();
    QTextEdit* text = dialog.Text();
    text->setFocus();
    const QString before = text->toPlainText();
    // Typing, Delete and Backspace must all leave the text unchanged.
    QTest::keyClicks(text, "abc");
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), before);
    // The cursor starts at the beginning, so Shift+End selects the first line, which Ctrl+C then
    // copies.
    QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), before.section('\n', 0, 0));
}

TEST_F(HelpDialogTest, OkCloses) {
    HelpDialog dialog(HelpTopic::Placeholders);
    // Registered before exec, so the click happens once the dialog runs modally.
    ClickInModal("145", "1");
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace km::ui::test
