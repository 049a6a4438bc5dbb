/*
 * Checks the layer that binds option-table fields to the controls of the option pages. The fixture
 * builds every page under one parent widget and collects each descendant widget that BoundField
 * maps to a field. Tests compare that collection with the table minus kUnboundFields, and check
 * object names, numeric ids and limits against each field. They also check that filling in
 * kFillOrder and then reading in kReadOrder returns every changed value. Smaller tests bind single
 * widgets with BindField to pin down mark slots, radio values and code lists.
 */
#include "ui/field_binding.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <set>
#include <string>

#include "ui/page_fixture.h"
#include "ui/ui_text.h"
#include "ui/pages/option_pages.h"

namespace km::ui::test {
namespace {

// The fields no control shows by itself: the skin list stands for the frame file, the drawing
// list for the kind of the text mark, the tabs for the shown marks; print mode only comes from
// a stored configuration.
const std::set<std::string_view> kUnboundFields{"frameFile", "markKind", "imageMarkTab", "textMarkTab",
                                                 "photoPrintMode"};

// Fixture that builds all option pages and records, for each bound control, the page it belongs
// to.
class FieldBindingTest : public PageTest {
protected:
    // findChildren searches recursively, so controls nested inside group boxes or tabs are
    // collected as well.
    FieldBindingTest() : pages(CreateOptionPages(host, &parent)) {
        for (OptionPage* page : pages)
            for (QWidget* control : page->findChildren<QWidget*>())
                if (BoundField(*control) != nullptr) bound.push_back({page, control});
    }
    struct Bound {
        OptionPage* page;
        QWidget* control;
    };
    // parent is declared before pages, so it is already constructed when its address goes to
    // CreateOptionPages; reordering these fields would pass an unbuilt widget.
    QWidget parent;
    std::array<OptionPage*, kPageCount> pages;
    std::vector<Bound> bound;
};

TEST_F(FieldBindingTest, EveryFieldWithAControlIsBoundByItsName) {
    // Collects every field that some control reaches, so it can be compared with the table below.
    std::set<std::string_view> names;
    for (const auto& [page, control] : bound) {
        const engine::OptionField& field = *BoundField(*control);
        names.insert(field.name);
        const QString name = control->objectName();
        // Three object-name forms are accepted: the bare field name, a dotted name ending in it,
        // or "name=value", which radio buttons use (folderMode=1 below).
        EXPECT_TRUE(name == ToQString(field.name) || name.endsWith("." + ToQString(field.name)) ||
                    name.startsWith(ToQString(field.name) + "="))
            << name.toStdString();
        // The numeric id still finds the control.
        const int id = control->property(kControlIdProperty).toInt();
        EXPECT_EQ(FindControl(*page, id), control) << name.toStdString();
    }
    std::set<std::string_view> expected;
    for (const engine::OptionField& field : engine::OptionFields())
        if (!kUnboundFields.contains(field.name)) expected.insert(field.name);
    EXPECT_EQ(names, expected);
}

TEST_F(FieldBindingTest, ControlLimitsComeFromTheTable) {
    for (OptionPage* page : pages) page->FillFrom(Defaults(Program()));
    for (const auto& [page, control] : bound) {
        const engine::OptionField& field = *BoundField(*control);
        SCOPED_TRACE(control->objectName().toStdString());
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Number edits are limited by MaxCharsOf and must have a validator; text edits take
            // the field's maximum as their length limit.
            if (engine::KindOf(field) == engine::FieldKind::Number) {
                EXPECT_EQ(edit->maxLength(), MaxCharsOf(field));
                EXPECT_NE(edit->validator(), nullptr);
            } else if (engine::KindOf(field) == engine::FieldKind::Text) {
                EXPECT_EQ(edit->maxLength(), field.maximum);
            }
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            EXPECT_EQ(slider->minimum(), field.minimum);
            EXPECT_EQ(slider->maximum(), field.maximum);
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            EXPECT_EQ(spin->minimum(), field.minimum);
            EXPECT_EQ(spin->maximum(), field.maximum);
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            // A list must hold exactly one entry per table item.
            EXPECT_EQ(static_cast<std::size_t>(list->count()), field.items.size());
        }
    }
}

// Every bound instance, with the signature page on other tabs than the first so the image
// and the text mark slots are told apart.
TEST_F(FieldBindingTest, FillFromChangedValuesThenReadGivesThemBack) {
    const engine::ConversionOptions defaults = Defaults(Program());
    std::set<std::string_view> names;  // a field shown in two places changes once
    for (const auto& [page, control] : bound) names.insert(BoundField(*control)->name);
    // Every bound field is changed at once, so fields that share a page are tested together.
    engine::ConversionOptions shown = WithFieldsChanged(defaults, {names.begin(), names.end()});
    shown.imageMarkTab = 1;
    shown.textMarkTab = 2;
    host.options = shown;
    // Reading starts from the defaults, so any bound value that fails to come back stays at its
    // default and breaks the second expectation below.
    for (const PageIndex index : kFillOrder) pages[index]->FillFrom(shown);
    engine::ConversionOptions read = defaults;
    for (const PageIndex index : kReadOrder) pages[index]->ReadInto(read);

    // These are the tab values set above, 1 and 2, telling BoundRef which image mark and which
    // text mark are shown.
    const ShownMarks marks{1, 2};
    for (const auto& [page, control] : bound) {
        const engine::FieldRef ref = BoundRef(*control, marks);
        const std::string name = engine::FieldName(ref);
        // The first expectation guards that the field really changed, so the second cannot pass by
        // chance.
        EXPECT_NE(engine::ValueText(shown, ref), engine::ValueText(defaults, ref)) << name << " must change";
        EXPECT_EQ(engine::ValueText(read, ref), engine::ValueText(shown, ref)) << name;
    }
}

TEST_F(FieldBindingTest, SlotsPickTheShownMarkOfEachKind) {
    const engine::OptionField& enabled = FieldNamed("markEnabled");
    const engine::OptionField& width = FieldNamed("imageMarkWidth");
    // Each case binds one check box and resolves it with shown marks {3, 1}; for imageMarkWidth
    // the index is the shown image mark itself, 3, and Single gives index 0.
    const struct {
        std::string_view name;
        FieldSlot slot;
        const engine::OptionField* field;
        int index;
    } cases[] = {
        {"markEnabled", FieldSlot::ImageMark, &enabled, 6},  // image mark 3 is mark 6
        {"markEnabled", FieldSlot::TextMark, &enabled, 3},   // text mark 1 is mark 3
        {"imageMarkWidth", FieldSlot::ImageMark, &width, 3},
        {"markEnabled", FieldSlot::Single, &enabled, 0},
    };
    for (const auto& c : cases) {
        QCheckBox box;
        BindField(&box, c.name, 1, c.slot);
        const engine::FieldRef ref = BoundRef(box, {3, 1});
        EXPECT_EQ(ref.field, c.field) << c.name;
        EXPECT_EQ(ref.index, c.index) << c.name;
    }
}

TEST_F(FieldBindingTest, RadioButtonsStandForOneValueEach) {
    QWidget group;
    QRadioButton* radios[3];
    for (int mode = 0; mode < 3; ++mode)
        radios[mode] = BindField(new QRadioButton(&group), "folderMode", 100 + mode, FieldSlot::Single, mode);
    // The bound value is appended to the object name after '='.
    EXPECT_EQ(radios[1]->objectName(), "folderMode=1");
    engine::ConversionOptions options = Defaults(Program());
    for (const int mode : {1, 2, 0}) {
        options.folderMode = mode;
        FillFields(group, options);
        for (int other = 0; other < 3; ++other) EXPECT_EQ(radios[other]->isChecked(), other == mode) << mode;
        // 9 matches no radio, so the mode read back can only come from the checked button.
        options.folderMode = 9;
        ReadFields(group, options);
        EXPECT_EQ(options.folderMode, mode);
    }
}

TEST_F(FieldBindingTest, ACodeListShowsTheFirstItemForAnUnknownCodeAndKeepsTheCodeWithoutSelection) {
    QWidget page;
    auto* list = BindField(new QComboBox(&page), "rotation", 1);
    engine::ConversionOptions options = Defaults(Program());
    options.rotation = 2;  // Flip, the fifth item
    FillFields(page, options);
    // Index 4 is the fifth item, Flip.
    EXPECT_EQ(list->currentIndex(), 4);
    options.rotation = 45;
    FillFields(page, options);
    // An unknown code shows the first item.
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(-1);
    ReadFields(page, options);
    // With no item selected, reading keeps the stored 45 instead of replacing it.
    EXPECT_EQ(options.rotation, 45);
}

}  // namespace
}  // namespace km::ui::test
