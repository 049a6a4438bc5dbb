// What every option page shares. A control that shows an option field is bound to it by name
// (ui/field_binding.h): the one fill and read step moves its value and the field table gives
// its limits, never a copy in the page. Every control keeps its numeric id (Control finds it);
// every text is an English/Korean pair.
//
// Also shared, but not here: the page font (OptionPage gives it to the controls each time an
// English page is shown) and the keys. The main window sees the key presses of every control
// of its pages before they do: Enter and Escape are swallowed, Delete removes the selected
// files and A selects every file, so a page needs no key handling of its own.
#pragma once
#include <QString>

#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/option_fields.h"
#include "ui/field_binding.h"
#include "ui/option_page.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace km::ui {

class PageBase : public OptionPage {
public:
    using OptionPage::OptionPage;

    /// The control of this page with that id, or nullptr when it has none of that type.
    template <class T = QWidget>
    T* Control(int id) const {
        return FindControl<T>(*this, id);
    }

protected:
    /// Gives the widget its id (as object name) and returns it.
    template <class T>
    T* Named(T* widget, int id) {
        NameControl(widget, id);
        return widget;
    }
    /// Binds a control made with its id to the field named fieldName (its name from now on).
    template <class T>
    T* Bind(T* widget, std::string_view fieldName, FieldSlot slot = FieldSlot::Single) {
        return BindField(widget, fieldName, widget->property(kControlIdProperty).toInt(), slot);
    }

    // Controls made on this page in the UI language; id 0 leaves a static without a name.
    QCheckBox* MakeCheckBox(int id, const platform::UiText& text);
    QPushButton* MakeButton(int id, const platform::UiText& text);
    QLabel* MakeLabel(const platform::UiText& text, int id = 0);
    QGroupBox* MakeGroup(const platform::UiText& text, int id = 0);
    /// A drop list (no typing); its items come from FillItemsOnce at the first fill step.
    QComboBox* MakeDropList(int id);
    /// An edit bound to the integer field of the option table named fieldName: digits only (and
    /// a leading minus when the range has negative values), at most as many characters as the
    /// range's widest value.
    QLineEdit* MakeNumberEdit(int id, std::string_view fieldName, FieldSlot slot = FieldSlot::Single);

    /// Enables or disables each of the controls.
    void SetEnabled(std::initializer_list<int> ids, bool enabled) const;
    /// True when the check box (or radio button) with that id is ticked.
    bool IsTicked(int id) const;
};

// Moves between a control and an integer that the hand-written rules still make.
/// 1 when ticked, else 0.
int Ticked(const QAbstractButton* button);
/// Adds the items in the UI language when the list is still empty: lists are built once.
void FillItemsOnce(QComboBox* list, std::span<const platform::UiText> items);
/// Selects item index; an index outside the list leaves no selection.
void Select(QComboBox* list, int index);
/// The selected item, -1 when none.
int Selection(const QComboBox* list);
/// The decimal text of value.
void SetNumber(QLineEdit* edit, int value);
/// "+12", "0", "-7": a plus sign before values above 0.
QString SignedText(int value);

}  // namespace km::ui
