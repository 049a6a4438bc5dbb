#include "ui/controls/picture_ex.h"

#include <QDesktopServices>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

namespace km::ui {

PictureEx::PictureEx(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureEx::Load(const QString& file) {
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return false;
    const QByteArray format = reader.format();
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto* movie = new QMovie(file, format, this);
        movie->setCacheMode(QMovie::CacheAll);
        if (!movie->isValid() || !movie->jumpToFrame(0)) {
            delete movie;
            return false;
        }
        movie_ = movie;
        resize(movie_->currentImage().size());
        connect(movie_, &QMovie::frameChanged, this, [this] { update(); });
        movie_->start();
        return true;
    }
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
    painter.drawImage(0, 0, movie_ ? movie_->currentImage() : still_);
}

void PictureEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && address_.isValid())
        QDesktopServices::openUrl(address_);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace km::ui
