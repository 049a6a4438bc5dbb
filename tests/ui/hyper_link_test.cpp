/*
 * Checks the clickable link control inside a shown, active window: its size and tooltip, which
 * inputs open an address, and what colours it paints once visited. The fixture routes every https
 * opening to a catcher, so tests read the addresses that were opened instead of starting a
 * browser, and the destructor removes that route. A line edit added first takes the focus when the
 * window is activated, which lets tests tell whether the link gained the focus through a click.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/controls/hyper_link.h"
#include "ui/ui_fixture.h"

namespace km::ui::test {
namespace {

const QUrl kAddress(QStringLiteral("https://community.example/photos"));

class HyperLinkTest : public ::testing::Test {
protected:
    HyperLinkTest() {
        // Registered before any click can happen; the catcher's Open slot records each address
        // instead of the desktop opening it.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // Takes the focus when the window is activated, so the link only gets it by a click.
        auto* edit = new QLineEdit(&window);
        edit->move(20, 50);
        link = new HyperLink(&window);
        link->SetText(QStringLiteral("community.example/photos"));
        link->SetAddress(kAddress);
        link->move(20, 20);
        window.resize(300, 80);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~HyperLinkTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    UrlCatcher catcher;
    QWidget window;
    HyperLink* link;
};

TEST_F(HyperLinkTest, TakesItsTextsSizeAndShowsTheAddressAsTooltip) {
    EXPECT_EQ(link->size(), link->sizeHint());
    // Subtracting one turns this into a greater-or-equal check: the link is at least as wide as
    // its text's advance.
    EXPECT_GT(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->Text()) - 1);
    EXPECT_EQ(link->toolTip(), kAddress.toString());
}

TEST_F(HyperLinkTest, OpensOnClickSpaceAndCtrlClickTheMakersPage) {
    const struct {
        const char* how;
        std::function<void(HyperLink&)> act;
        QUrl opened;
    } cases[] = {
        {"click", [](HyperLink& l) { QTest::mouseClick(&l, Qt::LeftButton); }, kAddress},
        {"space", [](HyperLink& l) { l.setFocus(); QTest::keyClick(&l, Qt::Key_Space); }, kAddress},
        {"ctrl+click", [](HyperLink& l) { QTest::mouseClick(&l, Qt::LeftButton, Qt::ControlModifier); },
         HyperLink::MakerAddress()},
    };
    // The cases run in order on one link, and the catcher is cleared before each one, so every
    // case sees only its own opening; Visited is checked after all three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        catcher.opened.clear();
        c.act(*link);
        EXPECT_EQ(catcher.opened, QStringList{c.opened.toString()});
    }
    EXPECT_TRUE(link->Visited());
}

TEST_F(HyperLinkTest, AReleaseWithoutAPressOnItOpensNothing) {
    // The press lands on the window at (5,5), outside the link at (20,20), so the link gets a
    // release without its press; the right click after it must not open anything either.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(link, Qt::RightButton);
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_FALSE(link->Visited());
    EXPECT_FALSE(link->hasFocus());
}

TEST_F(HyperLinkTest, AVisitedLinkStaysBlue) {
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(link->Visited());
    EXPECT_TRUE(link->hasFocus()) << "a click takes the focus";
    const QImage picture = link->grab().toImage();
    int blue = 0, other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Counts strongly blue pixels; grey background pixels have low saturation and fall
            // through both tests.
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
            // Edges blend the blue with the background: still blue in hue.
            else if (c.saturation() > 40 && std::abs(c.hue() - 240) > 20) ++other;
        }
    // More than ten blue pixels shows that text was drawn, so a zero count of other colours does
    // not come from an empty picture.
    EXPECT_GT(blue, 10);
    EXPECT_EQ(other, 0) << "no colour but the link's blue";
}

}  // namespace
}  // namespace km::ui::test
