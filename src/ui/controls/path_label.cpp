/*
 * Draws a path on one line, shortened either by ElidePath, which keeps the file name, or by a
 * plain end cut, as chosen at construction.
 */
#include "ui/controls/path_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace km::ui {

namespace {
const QString kEllipsis = QStringLiteral("...");
}

// Example: "/home/user/pics/file.jpg" too wide: name is "/file.jpg", folders "/home/user/pics";
// characters are dropped from the folders' end until they, "..." and the name fit, giving e.g.
// "/home/us.../file.jpg". At keep 0 only "..." and the name remain.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? path.mid(slash) : path;
    const QString folders = slash >= 0 ? path.left(slash) : QString();
    const int nameWidth = metrics.horizontalAdvance(kEllipsis + name);
    if (nameWidth > width) {
        // The width left for the name is clamped at zero for very narrow labels.
        return kEllipsis + metrics.elidedText(name, Qt::ElideRight, std::max(0, width - metrics.horizontalAdvance(kEllipsis)));
    }
    // The longest start of the folders that still leaves room for the name.
    qsizetype keep = folders.size();
    while (keep > 0 && metrics.horizontalAdvance(folders.left(keep)) + nameWidth > width) --keep;
    return folders.left(keep) + kEllipsis + name;
}

PathLabel::PathLabel(bool pathEllipsis, QWidget* parent) : QWidget(parent), pathEllipsis_(pathEllipsis) {
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PathLabel::SetText(const QString& text) {
    text_ = text;
    update();
}

QString PathLabel::ShownText() const {
    const QFontMetrics metrics(font());
    return pathEllipsis_ ? ElidePath(text_, metrics, width())
                         : metrics.elidedText(text_, Qt::ElideRight, width());
}

QSize PathLabel::sizeHint() const { return {200, QFontMetrics(font()).height() + 4}; }

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

}  // namespace km::ui
