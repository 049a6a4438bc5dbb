// Controls bound to option fields by name. A bound control's object name is the name of its
// field in the engine's option table ("resizeLength"), so the one fill step and the one read
// step below move every bound value, and the control's limits (number range, text length)
// come from the table. Only rules that tie one field to another stay in the pages.
//
// Names: "fieldName" for a field with one instance; "image.fieldName" and "text.fieldName" for
// the fields of the image and the text mark a page shows (the signature page's tabs choose
// which mark that is); "fieldName=V" for the radio button that stands for value V. The control's
// numeric id stays reachable through the "controlId" property (FindControl).
#pragma once
#include <QString>
#include <QVariant>
#include <QWidget>

#include <string_view>

#include "engine/option_fields.h"

namespace km::ui {

/// Which instance of a field a control shows.
enum class FieldSlot {
    Single,     // the field's only instance
    ImageMark,  // the image mark the page shows: mark 2i, image mark i
    TextMark,   // the text mark the page shows: mark 2t+1
};

/// The marks a page shows: image mark i (0-3) and text mark t (0-3).
struct ShownMarks {
    int imageMark = 0;
    int textMark = 0;
};

/// Binds control to the field of the option table named fieldName and returns it: gives it
/// its name and id, and the field's limits (a number edit takes only digits, and a minus for
/// negative ranges, and at most the widest value's characters; a text edit the field's
/// length; a slider or spin box the range). radioValue: the value a radio button stands for.
template <class T>
T* BindField(T* control, std::string_view fieldName, int id, FieldSlot slot = FieldSlot::Single,
             int radioValue = -1);
void BindFieldTo(QWidget* control, std::string_view fieldName, int id, FieldSlot slot, int radioValue);

template <class T>
T* BindField(T* control, std::string_view fieldName, int id, FieldSlot slot, int radioValue) {
    BindFieldTo(control, fieldName, id, slot, radioValue);
    return control;
}

/// The property that keeps a control's numeric id.
inline constexpr const char* kControlIdProperty = "controlId";

/// Gives a control that shows no field its id, as object name and "controlId" property.
void NameControl(QWidget* control, int id);

/// The child of root with that numeric id (bound or not), nullptr when none of type T has it.
template <class T = QWidget>
T* FindControl(const QWidget& root, int id) {
    for (T* control : root.findChildren<T*>())
        if (control->property(kControlIdProperty).toInt() == id) return control;
    return nullptr;
}

/// The field a bound control shows, or nullptr for a control bound to none.
const engine::OptionField* BoundField(const QWidget& control);
/// The instance of the field a bound control shows for those marks.
engine::FieldRef BoundRef(const QWidget& control, ShownMarks marks = {});

/// The fill step: every bound control under root shows its field's value. A list gets the
/// field's item names the first time (lists are built once, in the language of the start).
void FillFields(const QWidget& root, const engine::ConversionOptions& options, ShownMarks marks = {});
/// The read step: every bound control under root into its field. A list without a selection
/// reads as -1, or keeps the stored value when the field allows only some codes. Mark texts
/// are not read here: a mark's text and font share one code page and are read together.
void ReadFields(const QWidget& root, engine::ConversionOptions& options, ShownMarks marks = {});
/// The read step for one control (the quick pages write each change at once).
void ReadField(const QWidget& control, engine::ConversionOptions& options, ShownMarks marks = {});

/// The characters the widest value of an integer field takes ("-30" 3, "9999" 4).
int MaxCharsOf(const engine::OptionField& field);
/// The option table's entry for a field the pages show; the name must be in the table.
const engine::OptionField& FieldNamed(std::string_view name);

}  // namespace km::ui
