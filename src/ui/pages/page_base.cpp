/*
 * Factory helpers that create page controls in the UI language, parented to the page and named by
 * id so Control can find them, plus free helpers that move values between controls and plain
 * integers.
 */
#include "ui/pages/page_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/ui_text.h"

namespace km::ui {

QCheckBox* PageBase::MakeCheckBox(int id, const platform::UiText& text) {
    return Named(new QCheckBox(Tr(text), this), id);
}

QPushButton* PageBase::MakeButton(int id, const platform::UiText& text) {
    auto* button = Named(new QPushButton(Tr(text), this), id);
    // A page button never takes Enter as the window's default.
    button->setAutoDefault(false);
    return button;
}

QLabel* PageBase::MakeLabel(const platform::UiText& text, int id) {
    auto* label = new QLabel(Tr(text), this);
    // Id 0 leaves the label unnamed, so Control cannot find it later.
    return id != 0 ? Named(label, id) : label;
}

QGroupBox* PageBase::MakeGroup(const platform::UiText& text, int id) {
    auto* group = new QGroupBox(Tr(text), this);
    return id != 0 ? Named(group, id) : group;
}

QComboBox* PageBase::MakeDropList(int id) {
    auto* list = Named(new QComboBox(this), id);
    list->setEditable(false);
    // The closed list widens to fit its longest item.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QLineEdit* PageBase::MakeNumberEdit(int id, std::string_view fieldName, FieldSlot slot) {
    return BindField(new QLineEdit(this), fieldName, id, slot);
}

// An id with no control on the page is skipped, not treated as an error.
void PageBase::SetEnabled(std::initializer_list<int> ids, bool enabled) const {
    for (const int id : ids)
        if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

// False when the id is missing or names no button.
bool PageBase::IsTicked(int id) const {
    const auto* button = Control<QAbstractButton>(id);
    return button && button->isChecked();
}

// The button must not be null, since it is dereferenced without a check.
int Ticked(const QAbstractButton* button) { return button->isChecked() ? 1 : 0; }

void FillItemsOnce(QComboBox* list, std::span<const platform::UiText> items) {
    if (list->count() != 0) return;
    for (const platform::UiText& item : items) list->addItem(Tr(item));
}

// For example, index 3 in a three-item list becomes -1, which clears the selection.
void Select(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

int Selection(const QComboBox* list) { return list->currentIndex(); }

void SetNumber(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

// Zero and negative values use plain number text, which already carries the minus sign.
QString SignedText(int value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

}  // namespace km::ui
