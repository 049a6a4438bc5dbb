// "About kelvaMIRON": the icon, the name and version, and OK.
#pragma once
#include <QDialog>

namespace km::ui {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace km::ui
