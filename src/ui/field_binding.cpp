/*
 * Ties controls to entries of the engine's option table through dynamic properties. BindFieldTo
 * names the control, stores its id, the field's table index, its slot and any radio value, then
 * applies the field's limits. FillFields and ReadFields walk all descendants of a page and skip
 * those without a field index. BoundRef picks the field instance from the slot and the shown
 * marks, and FillControl and ReadControl then move the value by control type. Radio buttons are
 * tested before other buttons because a QRadioButton is also a QAbstractButton.
 */
#include "ui/field_binding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/controls/static_color.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// The field is stored as an int index into OptionFields(), and BoundField turns it back into a
// reference.
constexpr const char* kFieldProperty = "optionField";  // index in the option table
constexpr const char* kSlotProperty = "fieldSlot";
constexpr const char* kRadioProperty = "radioValue";

// For example, "resizeLength" in the image slot with radio value 1 becomes "image.resizeLength=1";
// −1 means the control is not a radio button.
QString BoundName(std::string_view fieldName, FieldSlot slot, int radioValue) {
    QString name = ToQString(fieldName);
    if (slot == FieldSlot::ImageMark) name.prepend(QStringLiteral("image."));
    if (slot == FieldSlot::TextMark) name.prepend(QStringLiteral("text."));
    if (radioValue >= 0) name += QStringLiteral("=%1").arg(radioValue);
    return name;
}

void LimitNumberEdit(QLineEdit* edit, const engine::OptionField& field) {
    // The digit count comes from the larger absolute bound: minimum −30 and maximum 9999 give 4,
    // so the pattern is "-?[0-9]{0,4}".
    const int digits = static_cast<int>(std::to_string(std::max(std::llabs(field.minimum), std::llabs(field.maximum))).size());
    const QString pattern =
        QStringLiteral("%1[0-9]{0,%2}").arg(field.minimum < 0 ? QStringLiteral("-?") : QString()).arg(digits);
    // The validator checks only the shape of the text, not whether the value lies in the range.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    // MaxCharsOf counts a minus sign. For −30..9999 the limit is 4, the same as the digit count.
    edit->setMaxLength(MaxCharsOf(field));
}

void ApplyLimits(QWidget* control, const engine::OptionField& field) {
    // Qt sliders and spin boxes take int ranges, so the table's long long bounds are narrowed
    // here.
    const auto low = static_cast<int>(field.minimum), high = static_cast<int>(field.maximum);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        switch (engine::KindOf(field)) {
        case engine::FieldKind::Number: LimitNumberEdit(edit, field); break;
        // For a text field the table's maximum is the length limit in characters.
        case engine::FieldKind::Text: edit->setMaxLength(high); break;
        // A mark's texts are limited in bytes of their code page: the page refuses what the
        // mark cannot keep where it is typed.
        case engine::FieldKind::MarkText:
        case engine::FieldKind::Color: break;
        }
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // QSpinBox is not a QAbstractSlider, so each control gets at most one of these two ranges.
        slider->setRange(low, high);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setRange(low, high);
    }
}

int ListIndexOf(const engine::OptionField& field, long long value) {
    // Without codes the item index is value minus minimum: minimum 1 and value 3 give index 2.
    // This may fall outside the list, which FillControl treats as no selection.
    if (field.codes.empty()) return static_cast<int>(value - field.minimum);
    // A code the list lacks shows the first item, which the next read then stores.
    const auto code = std::ranges::find(field.codes, value);
    return code == field.codes.end() ? 0 : static_cast<int>(code - field.codes.begin());
}

void FillControl(QWidget* control, const engine::ConversionOptions& options, engine::FieldRef ref) {
    const engine::OptionField& field = *ref.field;
    // Text fields are shown only in line edits; any other control bound to one is left as it is.
    if (engine::KindOf(field) == engine::FieldKind::Text || engine::KindOf(field) == engine::FieldKind::MarkText) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(ToQString(engine::TextOf(options, ref)));
        return;
    }
    const long long value = engine::NumberOf(options, ref);
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Each radio button of a group is checked only when the stored value equals the value it
        // stands for.
        radio->setChecked(value == radio->property(kRadioProperty).toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setChecked(value != 0);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        if (list->count() == 0)
            for (const platform::UiText& item : field.items) list->addItem(Tr(item));
        const int index = ListIndexOf(field, value);
        // An index outside the list, such as −2 from a value below the minimum, shows no
        // selection.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(static_cast<int>(value));
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(static_cast<int>(value));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(QString::number(value));
    } else if (auto* swatch = dynamic_cast<StaticColor*>(control)) {
        swatch->SetColor(static_cast<std::uint32_t>(value));
    }
}

void ReadControl(const QWidget* control, engine::ConversionOptions& options, engine::FieldRef ref) {
    const engine::OptionField& field = *ref.field;
    const engine::FieldKind kind = engine::KindOf(field);
    if (kind == engine::FieldKind::MarkText) return;
    if (kind == engine::FieldKind::Text) {
        if (const auto* edit = qobject_cast<const QLineEdit*>(control)) engine::SetText(options, ref, ToUtf8(edit->text()));
        return;
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        // Only the checked button of a group writes. Reading the whole group stores that button's
        // value, and a group with none checked leaves the value unchanged.
        if (radio->isChecked()) engine::SetNumber(options, ref, radio->property(kRadioProperty).toInt());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        engine::SetNumber(options, ref, button->isChecked() ? 1 : 0);
    } else if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        const int index = list->currentIndex();
        if (field.codes.empty()) {
            // With no codes, no selection writes −1; index 2 with minimum 1 writes 3.
            engine::SetNumber(options, ref, index < 0 ? -1 : index + field.minimum);
        } else if (index >= 0 && index < static_cast<int>(field.codes.size())) {
            engine::SetNumber(options, ref, field.codes[static_cast<std::size_t>(index)]);
        }
    } else if (const auto* slider = qobject_cast<const QAbstractSlider*>(control)) {
        engine::SetNumber(options, ref, slider->value());
    } else if (const auto* spin = qobject_cast<const QSpinBox*>(control)) {
        engine::SetNumber(options, ref, spin->value());
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        // An empty edit, or one that is not a number, reads as 0.
        bool ok = false;
        // A lone "-" or an empty edit fails toInt and so reads as 0.
        const int value = edit->text().toInt(&ok);
        engine::SetNumber(options, ref, ok ? value : 0);
    } else if (const auto* swatch = dynamic_cast<const StaticColor*>(control)) {
        engine::SetNumber(options, ref, swatch->Color());
    }
}

}  // namespace

void BindFieldTo(QWidget* control, std::string_view fieldName, int id, FieldSlot slot, int radioValue) {
    const engine::OptionField& field = FieldNamed(fieldName);
    control->setObjectName(BoundName(fieldName, slot, radioValue));
    control->setProperty(kControlIdProperty, id);
    // The pointer difference gives the field's index in OptionFields(); FieldNamed returns a
    // reference into that same table.
    control->setProperty(kFieldProperty, static_cast<int>(&field - engine::OptionFields().data()));
    control->setProperty(kSlotProperty, static_cast<int>(slot));
    if (radioValue >= 0) control->setProperty(kRadioProperty, radioValue);
    ApplyLimits(control, field);
}

void NameControl(QWidget* control, int id) {
    control->setObjectName(QString::number(id));
    control->setProperty(kControlIdProperty, id);
}

const engine::OptionField* BoundField(const QWidget& control) {
    const QVariant index = control.property(kFieldProperty);
    if (!index.isValid()) return nullptr;
    // The index is the one BindFieldTo stored from that table.
    return &engine::OptionFields()[static_cast<std::size_t>(index.toInt())];
}

engine::FieldRef BoundRef(const QWidget& control, ShownMarks marks) {
    const engine::OptionField* field = BoundField(control);
    if (field == nullptr) return {};
    switch (static_cast<FieldSlot>(control.property(kSlotProperty).toInt())) {
    case FieldSlot::Single: return {field, 0};
    // A field of every mark counts marks; a field of the image marks counts image marks.
    case FieldSlot::ImageMark:
        // For image mark 1, a field with 4 instances gives instance 1 and a field of every mark
        // gives instance 2.
        return {field, engine::InstanceCount(*field) == 4 ? marks.imageMark : 2 * marks.imageMark};
    // Text mark t is the odd instance 2t+1, so text mark 1 is instance 3.
    case FieldSlot::TextMark: return {field, 2 * marks.textMark + 1};
    }
    // Reached only for a slot value outside the enum; the first instance is used.
    return {field, 0};
}

void FillFields(const QWidget& root, const engine::ConversionOptions& options, ShownMarks marks) {
    // findChildren searches all descendants, not only direct children, so controls inside nested
    // widgets are filled too.
    for (QWidget* control : root.findChildren<QWidget*>())
        if (BoundField(*control) != nullptr) FillControl(control, options, BoundRef(*control, marks));
}

void ReadFields(const QWidget& root, engine::ConversionOptions& options, ShownMarks marks) {
    // ReadField skips unbound controls, so plain labels and buttons under root are ignored.
    for (const QWidget* control : root.findChildren<QWidget*>()) ReadField(*control, options, marks);
}

void ReadField(const QWidget& control, engine::ConversionOptions& options, ShownMarks marks) {
    if (BoundField(control) != nullptr) ReadControl(&control, options, BoundRef(control, marks));
}

int MaxCharsOf(const engine::OptionField& field) {
    // The count includes the minus sign: −30 takes 3 and 9999 takes 4, giving 4.
    const auto widest = [](long long value) { return static_cast<int>(std::to_string(value).size()); };
    return std::max(widest(field.minimum), widest(field.maximum));
}

const engine::OptionField& FieldNamed(std::string_view name) {
    // A linear search by name; the first entry with that name is returned.
    for (const engine::OptionField& field : engine::OptionFields())
        if (field.name == name) return field;
    // A page naming a field the table lacks is a programming error, found by any page test.
    std::abort();
}

}  // namespace km::ui
