// "Conversion was finished successfully." with an OK button.
#pragma once
#include <QDialog>

namespace km::ui {

class DoneDialog : public QDialog {
public:
    explicit DoneDialog(QWidget* parent = nullptr);
};

}  // namespace km::ui
