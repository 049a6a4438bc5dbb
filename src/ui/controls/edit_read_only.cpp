/*
 * A read-only line edit whose keys and mouse buttons are narrowed to moving the cursor, selecting
 * and copying.
 */
#include "ui/controls/edit_read_only.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace km::ui {

EditReadOnly::EditReadOnly(QWidget* parent) : QLineEdit(parent) {
    // Read-only also keeps out input methods and dropped text; the keys are narrowed below.
    setReadOnly(true);
}

void EditReadOnly::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool walk = key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Right;
    // Only Home, End, Left, Right and the Copy shortcut reach QLineEdit; every other key is
    // accepted and dropped.
    if (walk || event->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void EditReadOnly::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void EditReadOnly::mousePressEvent(QMouseEvent* event) {
    // Right and middle clicks are swallowed; left clicks still place the cursor and select.
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

}  // namespace km::ui
