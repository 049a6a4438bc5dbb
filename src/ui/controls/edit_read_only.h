// An edit whose value only the program changes (through its up-down control or trackbar):
// it takes no typing, pasting or context menu, but its text can still be walked and copied.
#pragma once
#include <QLineEdit>

namespace km::ui {

class EditReadOnly : public QLineEdit {
public:
    explicit EditReadOnly(QWidget* parent = nullptr);

protected:
    /// Of all keys only End, Home, Left, Right and Ctrl+C do anything.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// Right-button presses are swallowed, and so is the middle button that would paste.
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace km::ui
