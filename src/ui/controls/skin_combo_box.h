// The frame page's skin list: items drawn by the list itself, a thumbnail of the skin beside
// the title in items tall enough for it, transparent skins in dark blue.
#pragma once
#include <QComboBox>
#include <QHash>
#include <QImage>

#include "platform/ui_language.h"
#include "skins/skin_catalogue.h"

namespace km::ui {

class SkinComboBox : public QComboBox {
public:
    /// Items lower than this show no thumbnail and start their text closer to the edge.
    static constexpr int kThumbnailItemHeightPx = 40;
    static constexpr int kMeasuredItemHeightPx = 20;
    static constexpr int kThumbnailSidePx = 38;
    static constexpr int kTextLeftPx = 7;
    static constexpr int kTextLeftBesideThumbnailPx = 52;

    explicit SkinComboBox(QWidget* parent = nullptr);

    /// The catalogue's items in the language ("No Frame", then titles or file names), each
    /// remembering its thumbnail and whether the skin is transparent. A list that already shows
    /// them stays as it is.
    void SetCatalogue(const skins::SkinCatalogue& catalogue, platform::UiLanguage language);
    /// The height of the items of the opened list (the box itself keeps its own).
    void SetItemHeight(int heightPx);
    int ItemHeight() const { return itemHeight_; }
    /// The height of the box and its opened list together; the list opens below the box.
    void SetListHeight(int heightPx) { listHeight_ = heightPx; }
    bool IsTransparentItem(int index) const;

    /// Draws one item as the list and the box show it: background, thumbnail when the item is
    /// tall enough and not "No Frame", and the text.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& Thumbnail(int index) const;

    int itemHeight_ = kMeasuredItemHeightPx;
    int listHeight_ = 0;  // 0: the style decides
    mutable QHash<QString, QImage> thumbnails_;  // read once per file, empty when unreadable
};

}  // namespace km::ui
