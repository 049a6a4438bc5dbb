/*
 * Draws a one-line underlined link and opens an address through the desktop when it is activated.
 * A left press and release on the widget or Space triggers it, and Ctrl decides which address Open
 * gets. Open records a visit only on success. Hover and focus events set the flags that TextColor
 * and paintEvent read, then request a repaint. SetText refits the widget through AutoSize whenever
 * no layout owns it.
 */
#include "ui/controls/hyper_link.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace km::ui {

namespace {
constexpr QColor kLinkColor{0, 0, 255};
constexpr QColor kHighlightColor{255, 0, 0};
// Room for the focus rectangle around the text.
constexpr int kMarginPx = 1;
}  // namespace

const QUrl& HyperLink::MakerAddress() {
    static const QUrl address(QStringLiteral("https://kelvamiron.example/"));
    return address;
}

HyperLink::HyperLink(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a left press gives it the focus itself (not any other button).
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HyperLink::SetText(const QString& text) {
    text_ = text;
    AutoSize();
    update();
}

void HyperLink::SetAddress(const QUrl& address) {
    address_ = address;
    setToolTip(address.toString());
}

void HyperLink::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QColor HyperLink::TextColor() const { return hovered_ && highlightOnHover_ ? kHighlightColor : kLinkColor; }

QFont HyperLink::LinkFont() const {
    QFont link = font();
    link.setUnderline(true);
    return link;
}

// Text width and line height in the underlined font, plus one margin on each side: a 60 by 16
// pixel text gives 62 by 18.
QSize HyperLink::sizeHint() const {
    const QFontMetrics metrics(LinkFont());
    return {metrics.horizontalAdvance(text_) + 2 * kMarginPx, metrics.height() + 2 * kMarginPx};
}

// Resized to its text, keeping the edge its alignment names; a layout does this by itself.
void HyperLink::AutoSize() {
    // updateGeometry tells any layout that the hint changed; a widget inside its parent's layout
    // is sized there, so the manual resize below is skipped.
    updateGeometry();
    if (parentWidget() && parentWidget()->layout() && parentWidget()->layout()->indexOf(this) >= 0) return;
    const QRect old = geometry();
    // Example: old left 100 and width 100 (right edge 199), right-aligned, new width 62:
    // moveRight(199) puts the left edge at 138. Left alignment keeps the top-left corner.
    QRect now(old.topLeft(), sizeHint());
    if (alignment_ & Qt::AlignRight) now.moveRight(old.right());
    else if (alignment_ & Qt::AlignHCenter) now.moveLeft(old.center().x() - now.width() / 2);
    if (alignment_ & Qt::AlignVCenter) now.moveTop(old.center().y() - now.height() / 2);
    setGeometry(now);
}

bool HyperLink::Open(bool makerPage) {
    // visited_ is set only when the desktop reports success, so a failed open leaves the link
    // unvisited.
    const bool opened = QDesktopServices::openUrl(makerPage ? MakerAddress() : address_);
    if (opened) {
        visited_ = true;
        update();
    }
    return opened;
}

void HyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(LinkFont());
    painter.setPen(TextColor());
    const QRect area = rect().adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx);
    painter.drawText(area, static_cast<int>(alignment_) | Qt::TextSingleLine, text_);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void HyperLink::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms the click; other buttons neither take the focus nor open anything.
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    setFocus(Qt::MouseFocusReason);
}

void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // pressed_ is cleared on every left release, so a release without a press on the widget, or
    // one dragged outside its rect, opens nothing.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && rect().contains(event->position().toPoint()))
        Open(event->modifiers().testFlag(Qt::ControlModifier));
}

void HyperLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        Open(event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    // Keys other than Space go to QWidget, so Tab navigation keeps working.
    QWidget::keyPressEvent(event);
}

void HyperLink::enterEvent(QEnterEvent* event) {
    // TextColor reads hovered_, so each change is followed by a repaint.
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void HyperLink::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void HyperLink::focusInEvent(QFocusEvent* event) {
    // Repaint so the focus rectangle is drawn.
    update();
    QWidget::focusInEvent(event);
}

void HyperLink::focusOutEvent(QFocusEvent* event) {
    hovered_ = false;
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace km::ui
