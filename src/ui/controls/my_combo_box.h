// A drop list whose list opens wide enough to show its longest item whole, however narrow
// the box itself is.
#pragma once
#include <QComboBox>

namespace km::ui {

class MyComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit MyComboBox(QWidget* parent = nullptr);

    /// The width the open list takes: the widest item text in the box's font, a vertical
    /// scroll bar and one "0" more.
    int DropDownWidth() const;

    void showPopup() override;
};

}  // namespace km::ui
