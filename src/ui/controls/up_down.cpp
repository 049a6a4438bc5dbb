/*
 * Builds a column of two auto-repeating arrow buttons for a line edit. Each click parses the
 * edit's number, adds or subtracts one, clamps the result to the range and writes it back. The
 * buddy's text is the main state; value_ only answers when the text is not a number.
 */
#include "ui/controls/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace km::ui {

namespace {
constexpr int kButtonWidthPx = 16;
}

UpDown::UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), value_(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each entry pairs an arrow with its step (+1 or -1) and an object name.
    for (const auto& [arrow, delta, name] : {std::tuple{Qt::UpArrow, 1, "up"}, {Qt::DownArrow, -1, "down"}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // The buttons take no focus, so the caret stays in the buddy edit while stepping.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(kButtonWidthPx);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(button);
    }
    setFixedWidth(kButtonWidthPx);
}

int UpDown::Value() const {
    bool ok = false;
    const int typed = buddy_.text().toInt(&ok);
    // Example: with range 0..100, the text "150" reads as 100, and "abc" falls back to the last
    // set value.
    return ok ? std::clamp(typed, minimum_, maximum_) : value_;
}

void UpDown::SetValue(int value) {
    value_ = std::clamp(value, minimum_, maximum_);
    buddy_.setText(QString::number(value_));
}

// Stepping at a limit clamps back to the same value but still rewrites the text.
void UpDown::Step(int delta) { SetValue(Value() + delta); }

}  // namespace km::ui
