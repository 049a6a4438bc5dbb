// A picture that plays itself when it is an animated GIF, takes the picture's own size, shows
// the hand cursor and opens its address in the desktop's browser when it is clicked.
#pragma once
#include <QImage>
#include <QUrl>
#include <QWidget>

class QMovie;

namespace km::ui {

class PictureEx : public QWidget {
public:
    explicit PictureEx(QWidget* parent = nullptr);

    /// Loads the picture (its kind told by its bytes, whatever the file is called), resizes the
    /// control to it and starts an animation; false when the file holds no readable picture.
    bool Load(const QString& file);
    /// Stops the animation; the last frame stays.
    void Stop();
    bool IsAnimated() const { return movie_ != nullptr; }
    bool IsPlaying() const;
    void SetAddress(const QUrl& address) { address_ = address; }
    QUrl Address() const { return address_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage still_;
    QMovie* movie_ = nullptr;
    QUrl address_;
};

}  // namespace km::ui
