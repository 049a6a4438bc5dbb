// What every option page shares. Controls carry their id as object name, so the fill and read
// steps and the tests find them alike; every text is an English/Korean pair; the limits of a
// numeric edit come from the engine's option field table, never from a copy in the page.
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
        return findChild<T*>(QString::number(id));
    }

protected:
    /// Gives the widget its id (as object name) and returns it.
    template <class T>
    T* Named(T* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    }

    // Controls made on this page in the UI language; id 0 leaves a static without a name.
    QCheckBox* MakeCheckBox(int id, const platform::UiText& text);
    QPushButton* MakeButton(int id, const platform::UiText& text);
    QLabel* MakeLabel(const platform::UiText& text, int id = 0);
    QGroupBox* MakeGroup(const platform::UiText& text, int id = 0);
    /// A drop list (no typing); its items come from FillItemsOnce at the first fill step.
    QComboBox* MakeDropList(int id);
    /// An edit for the integer field of the option table named fieldName: digits only (and a
    /// leading minus when the range has negative values), at most as many characters as the
    /// range's widest value.
    QLineEdit* MakeNumberEdit(int id, std::string_view fieldName);

    /// Enables or disables each of the controls.
    void SetEnabled(std::initializer_list<int> ids, bool enabled) const;
    /// True when the check box (or radio button) with that id is ticked.
    bool IsTicked(int id) const;
};

/// The option table's entry for a field the pages show; the name must be in the table.
const engine::OptionField& FieldNamed(std::string_view name);
/// The characters the widest value of an integer field takes ("-30" 3, "9999" 4).
int MaxCharsOf(const engine::OptionField& field);

// The moves of the fill and read steps between a control and an integer field.
/// Ticked when value is not 0.
void SetTicked(QAbstractButton* button, int value);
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
/// The integer value of the text; 0 when it is empty or not a number.
int NumberIn(const QLineEdit* edit);
/// "+12", "0", "-7": a plus sign before values above 0.
QString SignedText(int value);

}  // namespace km::ui
