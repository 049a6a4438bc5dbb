#include "ui/pages/page_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cstdlib>
#include <string>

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
    return id != 0 ? Named(label, id) : label;
}

QGroupBox* PageBase::MakeGroup(const platform::UiText& text, int id) {
    auto* group = new QGroupBox(Tr(text), this);
    return id != 0 ? Named(group, id) : group;
}

QComboBox* PageBase::MakeDropList(int id) {
    auto* list = Named(new QComboBox(this), id);
    list->setEditable(false);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QLineEdit* PageBase::MakeNumberEdit(int id, std::string_view fieldName) {
    const engine::OptionField& field = FieldNamed(fieldName);
    auto* edit = Named(new QLineEdit(this), id);
    const int digits = static_cast<int>(std::to_string(std::max(std::llabs(field.minimum), std::llabs(field.maximum))).size());
    const QString pattern = QStringLiteral("%1[0-9]{0,%2}").arg(field.minimum < 0 ? QStringLiteral("-?") : QString()).arg(digits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setMaxLength(MaxCharsOf(field));
    return edit;
}

void PageBase::SetEnabled(std::initializer_list<int> ids, bool enabled) const {
    for (const int id : ids)
        if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

bool PageBase::IsTicked(int id) const {
    const auto* button = Control<QAbstractButton>(id);
    return button && button->isChecked();
}

const engine::OptionField& FieldNamed(std::string_view name) {
    for (const engine::OptionField& field : engine::OptionFields())
        if (field.name == name) return field;
    // A page naming a field the table lacks is a programming error, found by any page test.
    std::abort();
}

int MaxCharsOf(const engine::OptionField& field) {
    const auto widest = [](long long value) { return static_cast<int>(std::to_string(value).size()); };
    return std::max(widest(field.minimum), widest(field.maximum));
}

void SetTicked(QAbstractButton* button, int value) { button->setChecked(value != 0); }

int Ticked(const QAbstractButton* button) { return button->isChecked() ? 1 : 0; }

void FillItemsOnce(QComboBox* list, std::span<const platform::UiText> items) {
    if (list->count() != 0) return;
    for (const platform::UiText& item : items) list->addItem(Tr(item));
}

void Select(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

int Selection(const QComboBox* list) { return list->currentIndex(); }

void SetNumber(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

int NumberIn(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

QString SignedText(int value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

}  // namespace km::ui
