// A one-line label for a path: when the path is too long it keeps the file name and cuts the
// folder part in the middle ("/home/…/file.jpg"), or cuts the end when that is asked for.
#pragma once
#include <QWidget>

class QFontMetrics;

namespace km::ui {

/// The text drawn for path in width pixels: the whole path when it fits; else as much of the
/// folders as fits, "...", and the last "/name" whole; "..." and the end-cut name when even
/// the name alone does not fit.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

class PathLabel : public QWidget {
public:
    explicit PathLabel(bool pathEllipsis = true, QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return text_; }
    /// What is drawn at the current width.
    QString ShownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool pathEllipsis_;
};

}  // namespace km::ui
