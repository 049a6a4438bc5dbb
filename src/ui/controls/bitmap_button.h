// A push button drawn with pictures instead of a face and text: raised, pressed, focused and
// disabled. The owner sizes it. A double click counts as a second click, so clicking fast
// (turning a picture step by step) loses no click.
#pragma once
#include <QAbstractButton>
#include <QPixmap>

namespace km::ui {

class BitmapButton : public QAbstractButton {
public:
    /// Pictures that are null fall back to the raised one (the disabled one drawn greyed).
    explicit BitmapButton(QPixmap raised, QPixmap pressed = {}, QPixmap focused = {}, QPixmap disabled = {},
                          QWidget* parent = nullptr);

    /// The picture drawn in the button's present state.
    const QPixmap& Shown() const;

    QSize sizeHint() const override { return raised_.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap raised_, pressed_, focused_, disabled_;
};

}  // namespace km::ui
