// A colour swatch: the whole control painted in one colour. Colours are kept as the options
// store them, 0x00BBGGRR.
#pragma once
#include <QColor>
#include <QWidget>

#include <cstdint>

namespace km::ui {

/// The colour of a stored 0x00BBGGRR value (the top byte is ignored).
QColor FromColorRef(std::uint32_t colorRef);
/// The stored 0x00BBGGRR value of a colour (alpha dropped).
std::uint32_t ToColorRef(const QColor& color);

class StaticColor : public QWidget {
public:
    explicit StaticColor(QWidget* parent = nullptr);

    /// Stores the colour and repaints.
    void SetColor(std::uint32_t colorRef);
    std::uint32_t Color() const { return color_; }

    QSize sizeHint() const override { return {28, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0xFFFFFF;  // white until the first fill
};

}  // namespace km::ui
