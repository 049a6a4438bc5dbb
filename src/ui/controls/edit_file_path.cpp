#include "ui/controls/edit_file_path.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace km::ui {

namespace {
const QString kRefusedCharacters = QStringLiteral("\\/?|*:\"<>");
}

EditFilePath::EditFilePath(QWidget* parent) : QLineEdit(parent) {}

bool EditFilePath::IsRefusedKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
    case Qt::Key_Slash:
    case Qt::Key_Question:
    case Qt::Key_Asterisk:
    case Qt::Key_Colon:
    case Qt::Key_QuoteDbl:
    case Qt::Key_Less:
    case Qt::Key_Greater: return true;
    default: break;
    }
    // The key code names the symbol of the active layout; the text catches a layout that
    // gives one of these characters on another key.
    const QString text = event.text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return kRefusedCharacters.contains(c); });
}

void EditFilePath::keyPressEvent(QKeyEvent* event) {
    if (IsRefusedKey(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditFilePath::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void EditFilePath::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

}  // namespace km::ui
