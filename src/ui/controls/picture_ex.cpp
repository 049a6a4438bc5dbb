/*
 * Loads a picture from its bytes and shows it either as a still image or as a QMovie, sizing the
 * widget to the picture. The movie's frameChanged signal drives repaints. A left click released on
 * the widget opens the address when one is set.
 */
#include "ui/controls/picture_ex.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

#include "platform/regular_file.h"
#include "ui/ui_text.h"

namespace km::ui {

PictureEx::PictureEx(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureEx::Load(const QString& file) {
    // Read through the platform: a FIFO or a device in the picture's place must not block.
    const auto bytes = platform::ReadRegularFile(ToPath(file));
    if (!bytes) return false;
    const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    // This buffer only lets QImageReader detect the format and frame count; it ends with this
    // call.
    QBuffer probe;
    probe.setData(data);
    probe.open(QIODevice::ReadOnly);
    QImageReader reader(&probe);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return false;
    const QByteArray format = reader.format();
    // Only formats that animate and report more than one frame get a movie; a single-frame GIF is
    // read as a still.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto* buffer = new QBuffer(this);  // the movie reads its frames from it while it plays
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        auto* movie = new QMovie(buffer, format, this);
        // CacheAll keeps decoded frames, so later passes need not decode them again.
        movie->setCacheMode(QMovie::CacheAll);
        // jumpToFrame(0) decodes the first frame, whose size sizes the widget; on failure both
        // objects are freed.
        if (!movie->isValid() || !movie->jumpToFrame(0)) {
            delete movie;
            delete buffer;
            return false;
        }
        movie_ = movie;
        resize(movie_->currentImage().size());
        connect(movie_, &QMovie::frameChanged, this, [this] { update(); });
        movie_->start();
        return true;
    }
    // read() gives the first image; a null image means decoding failed.
    still_ = reader.read();
    if (still_.isNull()) return false;
    resize(still_.size());
    return true;
}

void PictureEx::Stop() {
    if (movie_) movie_->stop();
}

bool PictureEx::IsPlaying() const { return movie_ && movie_->state() == QMovie::Running; }

void PictureEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Each frameChanged repaint draws the movie's current frame.
    painter.drawImage(0, 0, movie_ ? movie_->currentImage() : still_);
}

void PictureEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && address_.isValid())
        QDesktopServices::openUrl(address_);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace km::ui
