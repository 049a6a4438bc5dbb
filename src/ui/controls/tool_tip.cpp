/*
 * Keeps a map from each registered control to its text and shows that text through QToolTip from
 * an event filter installed on the control. AddTool installs the filter and a destroyed hook only
 * the first time a control is registered; later calls just replace the text. RemoveTool takes the
 * filter off, and a destroyed control leaves the map by itself.
 */
#include "ui/controls/tool_tip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace km::ui {

void ToolTip::AddTool(QWidget* control, const QString& text) {
    if (!control) return;
    if (!texts_.contains(control)) {
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, [this](QObject* gone) { texts_.remove(gone); });
    }
    texts_.insert(control, text);
}

void ToolTip::RemoveTool(QWidget* control) {
    // A control that was never registered is left untouched.
    if (!control || !texts_.remove(control)) return;
    control->removeEventFilter(this);
}

QString ToolTip::TextOf(const QWidget* control) const { return texts_.value(control); }

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return false;
    const auto found = texts_.constFind(watched);
    // Unregistered objects return false, so their normal tooltip handling still runs.
    if (found == texts_.constEnd()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const auto* help = static_cast<QHelpEvent*>(event);
    // Passing the widget's rect hides the tip when the pointer leaves the control. kShowMs bounds
    // how long it stays.
    QToolTip::showText(help->globalPos(), *found, widget, widget->rect(), kShowMs);
    return true;
}

}  // namespace km::ui
