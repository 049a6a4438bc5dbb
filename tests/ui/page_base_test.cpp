/*
 * Tests helpers that option pages inherit from PageBase. Number edits take their length and the
 * characters they accept from an option field's range, and item lists are built once and reject
 * indices outside them. The page font reaches every control only in English. EditsPage is a
 * minimal page that exposes the protected MakeNumberEdit, and the font test drives real pages of a
 * started main window.
 */
#include "ui/pages/page_base.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/page_fixture.h"
#include "ui/property_sheet.h"

namespace km::ui::test {
namespace {

// A page that only makes number edits, to see their limits.
class EditsPage : public PageBase {
public:
    // Title, FillFrom and ReadInto do nothing, because only the edits MakeNumberEdit builds are
    // under test.
    explicit EditsPage(PageHost& host) : PageBase(host) {}
    QString Title() const override { return {}; }
    void FillFrom(const engine::ConversionOptions&) override {}
    void ReadInto(engine::ConversionOptions&) const override {}
    QLineEdit* Edit(int id, std::string_view field) { return MakeNumberEdit(id, field); }
};

using PageBaseTest = PageTest;

// From the expected texts: resizeLength keeps 4 characters and refuses '-' and letters; brightness
// keeps 3 and takes '-' only first; markOffsetX keeps 6 including the sign; jpegQuality keeps 3.
// Each maxLength must equal MaxCharsOf for the field.
TEST_F(PageBaseTest, NumberEditsTakeWhatTheFieldRangeAllows) {
    const struct {
        std::string_view field;
        const char* typed;
        QString kept;
    } cases[] = {
        {"resizeLength", "12345", "1234"},  {"resizeLength", "-5x", "5"},     {"brightness", "-305", "-30"},
        {"brightness", "3-0", "30"},        {"markOffsetX", "-1234567", "-12345"}, {"jpegQuality", "1000", "100"},
    };
    EditsPage page(host);
    // Each edit gets its own id so the page does not see two controls with one id.
    int id = 1;
    for (const auto& c : cases) {
        QLineEdit* edit = page.Edit(id++, c.field);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.kept) << c.field << " " << c.typed;
        EXPECT_EQ(edit->maxLength(), MaxCharsOf(FieldNamed(c.field))) << c.field;
    }
}

TEST_F(PageBaseTest, AnOutOfRangeSelectionLeavesNoneAndReadsAsMinusOne) {
    QComboBox list;
    FillItemsOnce(&list, FieldNamed("cropArea").items);
    FillItemsOnce(&list, FieldNamed("cropRatio").items);  // built once: the first list stays
    // Five items after both calls, from the cropArea list, since the second fill of an already
    // built list is ignored.
    EXPECT_EQ(list.count(), 5);
    // -1, one past the end and far past it all leave no current item, which Selection reports as
    // -1; index 4, the last valid one, is kept.
    for (const int index : {-1, 5, 99}) {
        Select(&list, index);
        EXPECT_EQ(Selection(&list), -1) << index;
    }
    Select(&list, 4);
    EXPECT_EQ(Selection(&list), 4);
}

// In English a page gives every control the page font each time it becomes the active page;
// in Korean the controls keep the window's font.
TEST_F(PageBaseTest, ThePageFontReachesEveryControlInEnglishOnly) {
    const struct {
        platform::UiLanguage language;
        QString family;
        int pixelSize;
    } cases[] = {{platform::UiLanguage::English, "Tahoma", 13}, {platform::UiLanguage::Korean, "NanumGothic", 13}};
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        // A new main window for each language, so its pages are built in that language.
        auto window = StartWindow();
        // Each page is made current before its controls are checked, since the font is given when
        // a page becomes active.
        for (const PageIndex index : {kResizePage, kFramePage, kEffectPage}) {
            window->Sheet().setCurrentIndex(index);
            OptionPage* page = window->Sheet().Page(index);
            // findChildren reaches nested controls too, and the assert keeps the loop from passing
            // on an empty list.
            const QList<QWidget*> controls = page->findChildren<QWidget*>();
            ASSERT_FALSE(controls.isEmpty());
            for (QWidget* control : controls) {
                EXPECT_EQ(control->font().family(), c.family) << index << " " << control->objectName().toStdString();
                EXPECT_EQ(control->font().pixelSize(), c.pixelSize) << index;
            }
        }
    }
}

}  // namespace
}  // namespace km::ui::test
