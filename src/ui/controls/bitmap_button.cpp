#include "ui/controls/bitmap_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace km::ui {

BitmapButton::BitmapButton(QPixmap raised, QPixmap pressed, QPixmap focused, QPixmap disabled, QWidget* parent)
    : QAbstractButton(parent),
      raised_(std::move(raised)),
      pressed_(pressed.isNull() ? raised_ : std::move(pressed)),
      focused_(focused.isNull() ? raised_ : std::move(focused)) {
    if (disabled.isNull()) {
        QStyleOption option;
        option.initFrom(this);
        disabled_ = style()->generatedIconPixmap(QIcon::Disabled, raised_, &option);
    } else {
        disabled_ = std::move(disabled);
    }
    setFocusPolicy(Qt::StrongFocus);
}

const QPixmap& BitmapButton::Shown() const {
    if (!isEnabled()) return disabled_;
    if (isDown()) return pressed_;
    if (hasFocus()) return focused_;
    return raised_;
}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), Shown());
}

void BitmapButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Some platforms send the second press of a double click only as a double click: it
    // presses the button again. Where the press came first it is already down.
    if (event->button() != Qt::LeftButton) return QAbstractButton::mouseDoubleClickEvent(event);
    if (isDown()) return event->accept();
    mousePressEvent(event);
}

}  // namespace km::ui
