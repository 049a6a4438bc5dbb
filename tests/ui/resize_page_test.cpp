/*
 * Drives the resize page through its fill and read steps and through clicks and keys. Fill then
 * read must give back the options, the combo lists are built once in the language set before the
 * page is made, each switch enables only its own controls, and the length edits accept up to four
 * digits. The last test runs a whole window to show that keys typed in the length edit stay with
 * the edit.
 */
#include "ui/pages/resize_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ui/file_list.h"
#include "ui/page_fixture.h"
#include "ui/property_sheet.h"

namespace km::ui::test {
namespace {

using P = ResizePage;

// Every option the page shows; the round trip is checked both for the defaults and for a record
// with these fields changed.
const std::vector<std::string_view> kResizeFields{
    "resizeEnabled",  "resizeAxis",      "resizeLength", "verticalResizeEnabled", "verticalResizeAxis",
    "verticalResizeLength", "multiPassResize", "resizeAlgorithm", "cropEnabled", "cropRatio", "cropArea"};

using ResizePageTest = PageTest;

TEST_F(ResizePageTest, FillThenReadGivesTheSameOptions) {
    ResizePage page(host);
    const engine::ConversionOptions defaults = Defaults(Program());
    ExpectFillThenRead(page, defaults, WithFieldsChanged(defaults, kResizeFields));
}

// The page does not show frameInfoSpare, yet the read step zeroes it, and an emptied length edit
// reads as 0 rather than keeping the old length.
TEST_F(ResizePageTest, ReadClearsTheSpareFieldAndAnEmptyLengthReadsAsZero) {
    ResizePage page(host);
    engine::ConversionOptions options = Defaults(Program());
    page.FillFrom(options);
    page.Control<QLineEdit>(P::kLengthEdit)->clear();
    options.frameInfoSpare = 7;
    page.ReadInto(options);
    EXPECT_EQ(options.resizeLength, 0);
    EXPECT_EQ(options.frameInfoSpare, 0);
}

// Each language gets a new page after the switch, and the second FillFrom must not add items
// again, so the counts stay 4, 15 and 5.
TEST_F(ResizePageTest, ItemListsAreBuiltOnceInTheLanguageOfTheStart) {
    const struct {
        platform::UiLanguage language;
        QString algorithm2, ratio13, area4, axis1;
    } cases[] = {
        {platform::UiLanguage::English, "Bicubic (Recommended)", "Regular square", "Crop right/up side", "Short axis"},
        {platform::UiLanguage::Korean, "Bicubic Automatic (권장)", "정사각형", "오른쪽/위쪽 Crop", "짧은축"},
    };
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        ResizePage page(host);
        page.FillFrom(Defaults(Program()));
        page.FillFrom(Defaults(Program()));
        EXPECT_EQ(page.Control<QComboBox>(P::kAlgorithmList)->count(), 4);
        EXPECT_EQ(page.Control<QComboBox>(P::kAlgorithmList)->itemText(2), c.algorithm2);
        EXPECT_EQ(page.Control<QComboBox>(P::kCropRatioList)->count(), 15);
        EXPECT_EQ(page.Control<QComboBox>(P::kCropRatioList)->itemText(13), c.ratio13);
        EXPECT_EQ(Items(*page.Control<QComboBox>(P::kCropAreaList)).size(), 5);
        EXPECT_EQ(page.Control<QComboBox>(P::kCropAreaList)->itemText(4), c.area4);
        // The vertical axis list holds exactly the items of the main axis list.
        EXPECT_EQ(Items(*page.Control<QComboBox>(P::kVerticalAxisList)), Items(*page.Control<QComboBox>(P::kAxisList)));
        EXPECT_EQ(page.Control<QComboBox>(P::kAxisList)->itemText(1), c.axis1);
    }
}

// Which controls the fill step enables for each state of the switches.
TEST_F(ResizePageTest, FillEnablesControlsByTheirSwitches) {
    // Both switches are in the list, so every case also checks them: they stay enabled outside
    // print mode. With resize off the vertical axis and length stay grey even with vertical
    // ticked, as the first case shows.
    const std::vector<int> dependents{P::kLengthEdit, P::kMultiPassCheck, P::kAlgorithmList, P::kAxisList,
                                      P::kVerticalCheck, P::kVerticalAxisList, P::kVerticalLengthEdit,
                                      P::kCropRatioList, P::kCropAreaList, P::kResizeCheck, P::kCropCheck};
    const struct {
        int resize, vertical, crop, printMode;
        std::vector<int> enabled;
    } cases[] = {
        {0, 1, 0, 0, {P::kResizeCheck, P::kCropCheck}},
        {1, 0, 0, 0, {P::kLengthEdit, P::kMultiPassCheck, P::kAlgorithmList, P::kAxisList, P::kVerticalCheck,
                      P::kResizeCheck, P::kCropCheck}},
        {1, 1, 0, 0, {P::kLengthEdit, P::kMultiPassCheck, P::kAlgorithmList, P::kAxisList, P::kVerticalCheck,
                      P::kVerticalAxisList, P::kVerticalLengthEdit, P::kResizeCheck, P::kCropCheck}},
        {0, 0, 1, 0, {P::kCropRatioList, P::kCropAreaList, P::kResizeCheck, P::kCropCheck}},
        // Print mode forces resize off and crop on, and greys both switches.
        {0, 1, 1, 1, {P::kCropRatioList, P::kCropAreaList}},
    };
    // One page serves every case, so each fill has to grey again what the case before enabled.
    ResizePage page(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.resize << c.vertical << c.crop << c.printMode);
        engine::ConversionOptions options = Defaults(Program());
        options.resizeEnabled = c.resize;
        options.verticalResizeEnabled = c.vertical;
        options.cropEnabled = c.crop;
        options.photoPrintMode = c.printMode;
        page.FillFrom(options);
        for (const int id : dependents) {
            const bool expected = std::ranges::find(c.enabled, id) != c.enabled.end();
            EXPECT_EQ(page.Control(id)->isEnabled(), expected) << id;
        }
    }
}

TEST_F(ResizePageTest, ClicksFollowTheResizeVerticalAndCropRules) {
    ResizePage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.verticalResizeEnabled = 1;
    page.FillFrom(options);
    page.show();
    const auto click = [&](int id) { ClickBox(page.Control<QCheckBox>(id)); };
    const std::vector<int> resizeSeven{P::kLengthEdit,     P::kMultiPassCheck,   P::kAlgorithmList,     P::kAxisList,
                                       P::kVerticalCheck, P::kVerticalAxisList, P::kVerticalLengthEdit};
    const auto enabled = [&](const std::vector<int>& ids) {
        std::vector<bool> states;
        for (const int id : ids) states.push_back(page.Control(id)->isEnabled());
        return states;
    };
    click(P::kResizeCheck);  // off: all seven grey
    EXPECT_EQ(enabled(resizeSeven), std::vector<bool>(7, false));
    click(P::kResizeCheck);  // on again, vertical still ticked: all seven back
    EXPECT_EQ(enabled(resizeSeven), std::vector<bool>(7, true));
    click(P::kVerticalCheck);  // vertical off: its axis and length grey
    EXPECT_EQ(enabled({P::kVerticalAxisList, P::kVerticalLengthEdit}), (std::vector<bool>{false, false}));
    // Resize goes off and on again so that the vertical pair is restored with its box unticked.
    click(P::kResizeCheck);
    click(P::kResizeCheck);  // back on with vertical unticked: its two stay grey
    EXPECT_EQ(enabled(resizeSeven), (std::vector<bool>{true, true, true, true, true, false, false}));
    click(P::kCropCheck);
    EXPECT_EQ(enabled({P::kCropRatioList, P::kCropAreaList}), (std::vector<bool>{true, true}));
    click(P::kCropCheck);
    EXPECT_EQ(enabled({P::kCropRatioList, P::kCropAreaList}), (std::vector<bool>{false, false}));
    // Handlers only enable: the options change at the next read step.
    page.ReadInto(options);
    // Four resize clicks leave it on and the single vertical click leaves it off; the read step
    // writes both only now.
    EXPECT_EQ(options.resizeEnabled, 1);
    EXPECT_EQ(options.verticalResizeEnabled, 0);
}

TEST_F(ResizePageTest, LengthEditsTakeFourDigitsAndNothingElse) {
    ResizePage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.verticalResizeEnabled = 1;
    page.FillFrom(options);
    for (const int id : {P::kLengthEdit, P::kVerticalLengthEdit}) {
        QLineEdit* edit = page.Control<QLineEdit>(id);
        edit->clear();
        // Only digits get through, and only the first four: the letter, the minus and the dot are
        // refused, then 5 to 8 find the edit full.
        QTest::keyClicks(edit, "1x2-3.45678");
        EXPECT_EQ(edit->text(), "1234") << id;
    }
}

// The window sees the keys of its pages: Enter in the length edit closes nothing, and the
// letter a typed there belongs to the edit (which refuses it), not to the file list.
TEST_F(ResizePageTest, KeysInTheLengthEditStayWithTheEdit) {
    auto window = StartWindow({Photo("a.jpg"), Photo("b.jpg")});
    window->Sheet().setCurrentIndex(kResizePage);
    auto* page = static_cast<ResizePage*>(window->Sheet().Page(kResizePage));
    QLineEdit* edit = page->Control<QLineEdit>(P::kLengthEdit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "800");
    QTest::keyClick(edit, Qt::Key_Return);
    // Escape is sent as well; the window must still be visible after both keys.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->List().selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "800");
    EXPECT_EQ(window->List().selectionModel()->selectedRows().size(), 1);
    // The typed 800 reaches the options only through the window's read step.
    window->RunReadStep();
    EXPECT_EQ(window->Options().resizeLength, 800);
}

}  // namespace
}  // namespace km::ui::test
