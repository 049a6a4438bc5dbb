// The question asked when a result file exists already: Yes, No, Next Number or Cancel, each
// optionally for every later file.
#pragma once
#include <QDialog>

#include "engine/convert_result.h"

class QCheckBox;

namespace km::ui {

class DuplicateDialog : public QDialog {
public:
    /// nextNumberAllowed: the naming puts a sequence number into the name.
    DuplicateDialog(QWidget* parent, const QString& message, bool nextNumberAllowed);

    /// Shows the dialog and turns the answer into the engine's decision.
    engine::DuplicateDecision Ask();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Choice { kYes = 0, kNo = 1, kNextNumber = 2 };
    QCheckBox* applyAll_;
    int choice_ = -1;
    bool moved_ = false;
};

}  // namespace km::ui
