// A link: underlined blue text that opens its address in the desktop's browser when it is
// clicked (on release, after a press on it) or when Space is pressed while it has the focus.
// With Ctrl held it opens the maker's page instead. Its tooltip shows the address; it takes
// its text's size.
#pragma once
#include <QUrl>
#include <QWidget>

namespace km::ui {

class HyperLink : public QWidget {
    Q_OBJECT

public:
    /// The page a Ctrl+click opens.
    static const QUrl& MakerAddress();

    explicit HyperLink(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return text_; }
    /// Also the tooltip.
    void SetAddress(const QUrl& address);
    QUrl Address() const { return address_; }
    /// Where the text sits when the control is wider than it; an auto-sized link keeps this
    /// edge (left, right or centre) in place.
    void SetAlignment(Qt::Alignment alignment);
    /// An address was opened successfully.
    bool Visited() const { return visited_; }
    bool Hovered() const { return hovered_; }
    /// The colour the text is drawn in now: blue, whether visited or focused.
    QColor TextColor() const;
    /// Opens the address (or the maker's page); false when the desktop could not open it.
    bool Open(bool makerPage = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont LinkFont() const;
    void AutoSize();

    QString text_;
    QUrl address_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool visited_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    // Hovering only turns the text red when this is set; the program never sets it.
    bool highlightOnHover_ = false;
};

}  // namespace km::ui
