// The window that renames a preset slot: the new title in one edit (at most 32 characters),
// OK and Cancel. OK hands the title to the owner's check; a refusal is shown and the window
// stays open.
#pragma once
#include <QDialog>

#include <functional>

class QLineEdit;

namespace km::ui {

class PresetTitleDialog : public QDialog {
public:
    enum ControlId : int { kTitleEdit = 1088 };

    /// accept returns the warning to show for a title it refuses, or an empty text when the
    /// title was taken.
    PresetTitleDialog(QWidget* parent, const QString& title, std::function<QString(const QString&)> accept);

    QString Title() const;

    void accept() override;

private:
    QLineEdit* edit_;
    std::function<QString(const QString&)> accept_;
};

}  // namespace km::ui
