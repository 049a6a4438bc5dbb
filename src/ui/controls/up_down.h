// Two small arrow buttons that step a number within a range and write it into their buddy
// edit, as the level edits of the effect page are changed.
#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace km::ui {

class UpDown : public QWidget {
public:
    UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    /// The position, taken from the buddy's text (clamped to the range) when it holds a number.
    int Value() const;
    /// Moves to value, clamped to the range, and writes it into the buddy.
    void SetValue(int value);

private:
    void Step(int delta);

    QLineEdit& buddy_;
    int minimum_, maximum_;
    int value_;
};

}  // namespace km::ui
