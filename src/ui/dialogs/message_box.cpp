#include "ui/dialogs/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kOk{"OK", "확인"};
constexpr UiText kYes{"&Yes", "예(&Y)"};
constexpr UiText kNo{"&No", "아니오(&N)"};

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& title) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(Tr(kOk));
    box.exec();
}

}  // namespace

void ShowWarning(QWidget* parent, const QString& text, const QString& title) {
    Show(parent, QMessageBox::Warning, text, title);
}

void ShowInformation(QWidget* parent, const QString& text, const QString& title) {
    Show(parent, QMessageBox::Information, text, title);
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(Tr(kYes));
    box.button(QMessageBox::No)->setText(Tr(kNo));
    return box.exec() == QMessageBox::Yes;
}

}  // namespace km::ui
