// An edit for a folder or file name: the keys that would type a character no file name may
// hold do nothing, and it offers no context menu. Text that arrives otherwise (pasted, typed
// on another layout) is cleaned by the page that reads the field.
#pragma once
#include <QLineEdit>

namespace km::ui {

class EditFilePath : public QLineEdit {
    Q_OBJECT

public:
    explicit EditFilePath(QWidget* parent = nullptr);

    /// True for a key press that would type \ / ? | * : " < or >.
    static bool IsRefusedKey(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace km::ui
