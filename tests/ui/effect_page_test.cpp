/*
 * Exercises EffectPage inside the PageTest fixture, whose host counts refreshes and read steps.
 * Each test fills the page from a ConversionOptions with FillFrom, works its controls through the
 * page's id constants and Control lookups, then writes them back with ReadInto. Fill then read
 * must therefore give back what was filled. On top of that, the tests pin down the rotation list's
 * code mapping, the signed text beside the trackbars, which controls each check box enables, the
 * arrow-only level edits and the host refresh caused by the auto-rotate box.
 */
#include "ui/pages/effect_page.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "ui/controls/up_down.h"
#include "ui/page_fixture.h"

namespace km::ui::test {
namespace {

using P = EffectPage;

using EffectPageTest = PageTest;

TEST_F(EffectPageTest, FillThenReadGivesTheSameOptions) {
    EffectPage page(host);
    // Defaults(Program()) supplies the baseline options that every test here starts from.
    const engine::ConversionOptions defaults = Defaults(Program());
    // The sixteen names listed are this page's fields; both the defaults and a copy with these
    // fields changed go through the fill and read round trip.
    ExpectFillThenRead(page, defaults,
                       WithFieldsChanged(defaults, {"blurEnabled", "blurLevel", "sharpenEnabled", "sharpenLevel",
                                                    "embossEnabled", "autoLevel", "autoContrast", "negative",
                                                    "grayscale", "brightnessEnabled", "brightness", "contrastEnabled",
                                                    "contrast", "rotateEnabled", "rotation", "noAutoRotate"}));
}

TEST_F(EffectPageTest, RotationCodesMapToTheirItemsAndBack) {
    // Each case holds the stored code, the item the list must show and the code read back; 0 and
    // 45 match no item, so the first item, "Clockwise 90 degree", is shown and 90 is read back.
    const struct {
        int stored;
        QString shown;
        int read;
    } cases[] = {{90, "Clockwise 90 degree", 90},   {180, "Clockwise 180 degree", 180}, {270, "CCW 90 degree", 270},
                 {1, "Mirror", 1},                  {2, "Flip", 2},                     {0, "Clockwise 90 degree", 90},
                 {45, "Clockwise 90 degree", 90}};
    EffectPage page(host);
    for (const auto& c : cases) {
        engine::ConversionOptions options = Defaults(Program());
        options.rotation = c.stored;
        // The same page is filled again for each case, so the list must follow every new code
        // rather than keep the previous choice.
        page.FillFrom(options);
        EXPECT_EQ(page.Control<QComboBox>(P::kRotationList)->currentText(), c.shown) << c.stored;
        page.ReadInto(options);
        EXPECT_EQ(options.rotation, c.read) << c.stored;
    }
    // Without a selection the stored code stays.
    engine::ConversionOptions options = Defaults(Program());
    options.rotation = 270;
    page.Control<QComboBox>(P::kRotationList)->setCurrentIndex(-1);
    page.ReadInto(options);
    EXPECT_EQ(options.rotation, 270);
}

TEST_F(EffectPageTest, TrackbarValuesShowSignedInTheirEdits) {
    EffectPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.brightness = 12;
    options.contrast = -7;
    options.brightnessEnabled = options.contrastEnabled = 1;
    page.FillFrom(options);
    // Positive values are shown with an explicit plus sign and negative ones with their minus;
    // zero has no sign, as checked below.
    EXPECT_EQ(page.Control<QLineEdit>(P::kBrightnessText)->text(), "+12");
    EXPECT_EQ(page.Control<QLineEdit>(P::kContrastText)->text(), "-7");
    auto* bar = page.Control<QSlider>(P::kBrightnessBar);
    // The brightness bar spans -30 to 30.
    EXPECT_EQ(bar->minimum(), -30);
    EXPECT_EQ(bar->maximum(), 30);
    // Home goes to the minimum, -30, End to the maximum, +30, and Left steps one down to +29;
    // after each key the edit must already show the bar's value.
    const struct {
        Qt::Key key;
        QString shown;
    } steps[] = {{Qt::Key_Home, "-30"}, {Qt::Key_End, "+30"}, {Qt::Key_Left, "+29"}};
    for (const auto& step : steps) {
        QTest::keyClick(bar, step.key);
        EXPECT_EQ(page.Control<QLineEdit>(P::kBrightnessText)->text(), step.shown);
    }
    bar->setValue(0);
    EXPECT_EQ(page.Control<QLineEdit>(P::kBrightnessText)->text(), "0");
    // Moving the brightness bar leaves the contrast edit alone.
    EXPECT_EQ(page.Control<QLineEdit>(P::kContrastText)->text(), "-7");
    page.ReadInto(options);
    // The value read back comes from the bar, not from the previously filled 12.
    EXPECT_EQ(options.brightness, 0);
}

// Each switch enables exactly its own controls, at the fill step and when clicked.
TEST_F(EffectPageTest, SwitchesEnableTheirControls) {
    // Each entry holds a check box id, a pointer to the option flag it shows, and the ids of the
    // controls that must follow it.
    const struct {
        int check;
        int engine::ConversionOptions::*field;
        std::vector<int> governed;
    } switches[] = {{P::kBlurCheck, &engine::ConversionOptions::blurEnabled, {P::kBlurLevelEdit, P::kBlurUpDown}},
                    {P::kSharpenCheck, &engine::ConversionOptions::sharpenEnabled, {P::kSharpenLevelEdit, P::kSharpenUpDown}},
                    {P::kRotateCheck, &engine::ConversionOptions::rotateEnabled, {P::kRotationList}},
                    {P::kBrightnessCheck, &engine::ConversionOptions::brightnessEnabled, {P::kBrightnessBar, P::kBrightnessText}},
                    {P::kContrastCheck, &engine::ConversionOptions::contrastEnabled, {P::kContrastBar, P::kContrastText}}};
    EffectPage page(host);
    // The page is shown so that the clicks on its check boxes act on visible widgets.
    page.show();
    for (const auto& on : switches) {
        SCOPED_TRACE(on.check);
        engine::ConversionOptions options = Defaults(Program());
        // Only this entry's flag is set; the expectations below need the defaults to leave every
        // other switch off.
        options.*on.field = 1;
        page.FillFrom(options);
        for (const auto& other : switches)
            for (const int id : other.governed) EXPECT_EQ(page.Control(id)->isEnabled(), &other == &on) << id;
        // The first click turns the switch off and the second turns it back on, so the controls
        // are checked in both directions.
        ClickBox(page.Control<QCheckBox>(on.check));
        for (const int id : on.governed) EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
        ClickBox(page.Control<QCheckBox>(on.check));
        for (const int id : on.governed) EXPECT_TRUE(page.Control(id)->isEnabled()) << id;
    }
}

// The level edits take no typing; only their arrows change them, within the field's range,
// and Ctrl+C still copies the value.
TEST_F(EffectPageTest, LevelsChangeOnlyThroughTheirArrows) {
    EffectPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.blurEnabled = options.sharpenEnabled = 1;
    options.blurLevel = 2;
    options.sharpenLevel = 8;
    page.FillFrom(options);
    page.show();
    auto* blur = page.Control<QLineEdit>(P::kBlurLevelEdit);
    blur->setFocus();
    // Typing, Backspace, Delete and Ctrl+V must all leave the filled "2".
    QTest::keyClicks(blur, "7x");
    QTest::keyClick(blur, Qt::Key_Backspace);
    QTest::keyClick(blur, Qt::Key_Delete);
    QTest::keyClick(blur, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(blur->text(), "2");
    blur->selectAll();
    QTest::keyClick(blur, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "2");

    // Each UpDown's arrows are child QToolButtons named "up" and "down"; every press is a separate
    // mouse click.
    const auto press = [&](int upDownId, const char* arrow, int times) {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(page.Control<UpDown>(upDownId)->findChild<QToolButton*>(arrow), Qt::LeftButton);
    };
    // From 2, three presses up stop at 3, so 3 is the top of the blur level's range.
    press(P::kBlurUpDown, "up", 3);
    EXPECT_EQ(blur->text(), "3");
    press(P::kSharpenUpDown, "up", 1);
    // From 8, one press up and twelve down stop at 1, the bottom of the sharpen level's range.
    press(P::kSharpenUpDown, "down", 12);
    EXPECT_EQ(page.Control<QLineEdit>(P::kSharpenLevelEdit)->text(), "1");
    page.ReadInto(options);
    // ReadInto takes the levels from the edits the arrows changed.
    EXPECT_EQ(options.blurLevel, 3);
    EXPECT_EQ(options.sharpenLevel, 1);
}

TEST_F(EffectPageTest, TheAutoRotateSwitchRedrawsTheSelectedPhoto) {
    EffectPage page(host);
    page.FillFrom(Defaults(Program()));
    page.show();
    ClickBox(page.Control<QCheckBox>(P::kNoAutoRotateCheck));
    // A single click must ask the host for exactly one refresh.
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.readSteps, 0);  // the main window's refresh runs the read step itself
}

}  // namespace
}  // namespace km::ui::test
