/*
 * Asks what to do about an existing result file. Yes, No and Next Number record a choice in
 * choice_ and accept the dialog; Cancel rejects it. A check box extends the answer to every later
 * file. Ask runs the dialog modally and maps choice and check box to one engine decision. On the
 * first showing, showEvent moves the dialog beside the window that owns it.
 */
#include "ui/dialogs/duplicate_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/engine_texts.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr int kGapPx = 8;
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
    // Auto-default is off on every button, so only Yes, made default below, answers Enter.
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
    // Next Number stays disabled when the naming has no sequence number to advance.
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
    // Only the first showing is placed; later showings keep wherever the dialog was moved.
    if (moved_) return;
    moved_ = true;
    // Beside the progress window, never over it: its Cancel must stay in reach. Below it when
    // there is room, else above it, else at the top of the screen (the Cancel button is at
    // the progress window's bottom).
    const QScreen* screen = this->screen();
    // Without a screen, a large area makes the clamping below have no effect.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 10000, 10000);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect frame = frameGeometry();
    // Without an owner, a zero-height rectangle at the dialog's own top-left stands in for it, so
    // "below" means the dialog's current top plus the gap.
    const QRect over = owner ? owner->frameGeometry() : QRect(frame.topLeft(), QSize(frame.width(), 0));
    // Centred on the owner, then clamped to the screen. Example: area 0..1919, dialog 400 wide,
    // owner centre 1800 gives 1600, clamped to 1520.
    const int x = std::max(area.left(), std::min(over.center().x() - frame.width() / 2, area.right() + 1 - frame.width()));
    int y = area.top();
    // QRect's bottom() and right() are one less than the edge, hence the +1s.
    if (over.bottom() + 1 + kGapPx + frame.height() <= area.bottom() + 1)
        y = over.bottom() + 1 + kGapPx;
    else if (over.top() - kGapPx - frame.height() >= area.top())
        y = over.top() - kGapPx - frame.height();
    move(x, y);
}

engine::DuplicateDecision DuplicateDialog::Ask() {
    using engine::DuplicateDecision;
    // Escape, the title bar close and Cancel all reject, which gives Cancel.
    if (exec() != QDialog::Accepted) return DuplicateDecision::Cancel;
    const bool all = applyAll_->isChecked();
    switch (choice_) {
    case kYes: return all ? DuplicateDecision::YesAll : DuplicateDecision::Yes;
    case kNo: return all ? DuplicateDecision::NoAll : DuplicateDecision::No;
    case kNextNumber: return all ? DuplicateDecision::NextNumberAll : DuplicateDecision::NextNumber;
    // choice_ starts at -1, and any value outside the three choices maps to Cancel.
    default: return DuplicateDecision::Cancel;
    }
}

}  // namespace km::ui
