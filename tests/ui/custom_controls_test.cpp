/*
 * Checks two custom controls by driving them as a user would and looking at what they paint.
 * StaticColor is tested through its conversion helpers and a swatch whose whole grabbed picture
 * must be one colour. BitmapButton is tested with raw mouse events from Send, counting its clicked
 * signals, and by sampling one pixel of its grabbed picture in each state. Plain makes solid
 * pixmaps, so each state's picture can be told apart by its colour alone.
 */
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/controls/bitmap_button.h"
#include "ui/controls/static_color.h"

namespace km::ui::test {
namespace {

TEST(StaticColor, StoredColoursAreBlueGreenRedFromTheTopByte) {
    // Each case pairs a stored value, whose low byte is red, next byte green and third byte blue,
    // with its QColor; for example, 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    const struct { std::uint32_t colorRef; QColor color; } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},     {0x00FF00, QColor(0, 255, 0)}, {0xFF0000, QColor(0, 0, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)}, {0xFFFFFF, QColor(255, 255, 255)}, {0, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Both directions are checked for every case, and the value is streamed in hex so a
        // failure names its case.
        EXPECT_EQ(FromColorRef(c.colorRef), c.color) << std::hex << c.colorRef;
        EXPECT_EQ(ToColorRef(c.color), c.colorRef) << std::hex << c.colorRef;
    }
    // In 0xAB000080 the byte 0xAB is ignored, and only the low byte 0x80 lands in red.
    EXPECT_EQ(FromColorRef(0xAB000080), QColor(0x80, 0, 0)) << "the top byte is no colour";
}

// Every pixel of the swatch's picture, as a set of colours.
QSet<QRgb> PaintedColours(QWidget& widget) {
    // grab renders the widget at its current size, so callers resize it first to get a non-empty
    // picture.
    const QImage image = widget.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

TEST(StaticColor, PaintsItsWholeAreaWhiteUntilGivenAColour) {
    StaticColor swatch;
    swatch.resize(30, 16);
    EXPECT_EQ(swatch.Color(), 0xFFFFFFu);
    EXPECT_EQ(PaintedColours(swatch), QSet<QRgb>{0xFFFFFF});
    swatch.SetColor(0x3366CC);
    EXPECT_EQ(swatch.Color(), 0x3366CCu);
    // Stored 0x3366CC means red 0xCC, green 0x66 and blue 0x33, so the painted pixels must be
    // qRgb(0xCC, 0x66, 0x33).
    EXPECT_EQ(PaintedColours(swatch), QSet<QRgb>{qRgb(0xCC, 0x66, 0x33) & 0xFFFFFF});
}

QPixmap Plain(QColor color) {
    // 20x20 matches the size the buttons are given, so the sampled pixel (5, 5) lies inside the
    // picture.
    QPixmap pixmap(20, 20);
    pixmap.fill(color);
    return pixmap;
}

void Send(QWidget& widget, QEvent::Type type) {
    const QPointF at(10, 10);
    // A release carries no held buttons, while a press or double click holds the left one; (10,
    // 10) is the centre of the 20x20 button, so the release lands inside and completes a click.
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the spy's count is final as soon as the loop ends.
    QApplication::sendEvent(&widget, &event);
}

// A double click arrives either as press, release, double click, release, or with the second
// press before the double click; both are two clicks.
TEST(BitmapButton, ADoubleClickActsAsTwoClicks) {
    using T = QEvent::Type;
    const std::vector<std::vector<T>> sequences{
        {T::MouseButtonPress, T::MouseButtonRelease, T::MouseButtonDblClick, T::MouseButtonRelease},
        {T::MouseButtonPress, T::MouseButtonRelease, T::MouseButtonPress, T::MouseButtonDblClick,
         T::MouseButtonRelease},
    };
    for (const auto& sequence : sequences) {
        // A fresh button and spy per sequence keep clicks from one sequence out of the next one's
        // count.
        BitmapButton button(Plain(Qt::red), Plain(Qt::blue));
        button.resize(20, 20);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        for (const T type : sequence) Send(button, type);
        EXPECT_EQ(clicks.count(), 2) << sequence.size() << " events";
        // Both sequences end with a release, so the button must not be left pressed.
        EXPECT_FALSE(button.isDown());
    }
}

TEST(BitmapButton, DrawsThePictureOfItsState) {
    // The test expects red when raised, blue when down and black when disabled; it never expects
    // the green picture.
    BitmapButton button(Plain(Qt::red), Plain(Qt::blue), Plain(Qt::green), Plain(Qt::black));
    button.resize(20, 20);
    const auto shown = [&] { return button.grab().toImage().pixelColor(5, 5); };
    EXPECT_EQ(shown(), QColor(Qt::red));
    button.setDown(true);
    EXPECT_EQ(shown(), QColor(Qt::blue));
    // The down state is cleared first, so only the disabled state decides the picture.
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(shown(), QColor(Qt::black));
    // The size hint follows the 20x20 pictures.
    EXPECT_EQ(button.sizeHint(), QSize(20, 20));

    // Without a disabled picture the raised one is drawn greyed.
    BitmapButton plain(Plain(Qt::red));
    plain.resize(20, 20);
    plain.setEnabled(false);
    const QColor greyed = plain.grab().toImage().pixelColor(5, 5);
    EXPECT_NE(greyed, QColor(Qt::red));
    // Red was 255 and green 0 in the raised picture, so equal red and green show that the colour
    // was turned grey rather than tinted.
    EXPECT_EQ(greyed.red(), greyed.green());
}

}  // namespace
}  // namespace km::ui::test
