#include "ui/dialogs/duplicate_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/engine_texts.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr int kMoveDownPx = 150, kMoveUpPx = 200;
}

DuplicateDialog::DuplicateDialog(QWidget* parent, const QString& message, bool nextNumberAllowed)
    : QDialog(parent) {
    setObjectName(QStringLiteral("130"));
    setWindowTitle(Tr(engine::kTextDuplicateCaption));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(message, this);
    question->setObjectName(QStringLiteral("1012"));
    question->setWordWrap(true);
    question->setMinimumWidth(360);
    layout->addWidget(question);
    layout->addWidget(new QLabel(Tr(engine::kTextReplaceExistingFile), this));
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    const auto add = [&](const char* id, const platform::UiText& text, auto onClick) {
        auto* button = new QPushButton(Tr(text), this);
        button->setObjectName(QString::fromLatin1(id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, onClick);
        buttons->addWidget(button);
        return button;
    };
    QPushButton* yes = add("1010", engine::kTextYesButton, [this] { choice_ = kYes; accept(); });
    add("1011", engine::kTextNoButton, [this] { choice_ = kNo; accept(); });
    QPushButton* next = add("1013", engine::kTextNextNumberButton, [this] { choice_ = kNextNumber; accept(); });
    next->setEnabled(nextNumberAllowed);
    add("2", engine::kTextCancelButton, [this] { reject(); });
    yes->setDefault(true);
    layout->addLayout(buttons);
    applyAll_ = new QCheckBox(Tr(engine::kTextApplyAllCheck), this);
    applyAll_->setObjectName(QStringLiteral("1009"));
    layout->addWidget(applyAll_);
}

void DuplicateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (moved_) return;
    moved_ = true;
    // Out of the way of the progress window: lower when there is room, else higher.
    const QScreen* screen = this->screen();
    const int bottom = screen ? screen->availableGeometry().bottom() : 10000;
    const QRect frame = frameGeometry();
    move(frame.x(), frame.bottom() + kMoveDownPx < bottom ? frame.y() + kMoveDownPx : frame.y() - kMoveUpPx);
}

engine::DuplicateDecision DuplicateDialog::Ask() {
    using engine::DuplicateDecision;
    if (exec() != QDialog::Accepted) return DuplicateDecision::Cancel;
    const bool all = applyAll_->isChecked();
    switch (choice_) {
    case kYes: return all ? DuplicateDecision::YesAll : DuplicateDecision::Yes;
    case kNo: return all ? DuplicateDecision::NoAll : DuplicateDecision::No;
    case kNextNumber: return all ? DuplicateDecision::NextNumberAll : DuplicateDecision::NextNumber;
    default: return DuplicateDecision::Cancel;
    }
}

}  // namespace km::ui
