// The tooltips of the main window and its pages: a registered control shows its text when the
// pointer rests on it (after the style's 500 ms) and hides it after 10 seconds or when the
// pointer leaves.
#pragma once
#include <QObject>
#include <QHash>
#include <QPointer>

class QWidget;

namespace km::ui {

class ToolTip : public QObject {
public:
    static constexpr int kShowMs = 10000;

    explicit ToolTip(QObject* parent = nullptr) : QObject(parent) {}

    void AddTool(QWidget* control, const QString& text);
    void RemoveTool(QWidget* control);
    /// The registered text of the control, empty when none.
    QString TextOf(const QWidget* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, QString> texts_;
};

}  // namespace km::ui
