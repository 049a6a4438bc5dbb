/*
 * Converts between stored 0x00BBGGRR values and QColor, and paints a widget filled with one such
 * colour.
 */
#include "ui/controls/static_color.h"

#include <QPainter>

namespace km::ui {

QColor FromColorRef(std::uint32_t colorRef) {
    // Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

std::uint32_t ToColorRef(const QColor& color) {
    // toRgb converts colours held in other specs, such as HSV, before the channels are read.
    const QColor rgb = color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8 |
           static_cast<std::uint32_t>(rgb.blue()) << 16;
}

StaticColor::StaticColor(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void StaticColor::SetColor(std::uint32_t colorRef) {
    // The top byte is masked off, so Color returns only the 24 colour bits.
    color_ = colorRef & 0xFFFFFF;
    update();
}

void StaticColor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(color_));
}

}  // namespace km::ui
