/*
 * Fills a combo box from a skin catalogue and draws every item itself, in the opened list and in
 * the closed box. The delegate forwards painting to DrawItem and reports ItemHeight. Two item data
 * roles carry each skin's thumbnail path and transparency; thumbnails are decoded on first draw
 * and cached by path. When a list height is set, showPopup replaces the style's popup geometry
 * with one directly below the box, or above it near the screen's bottom.
 */
#include "ui/controls/skin_combo_box.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "engine/image_io.h"
#include "ui/qt_pictures.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// Thumbnail file path (empty for item 0) and whether the skin is not opaque.
constexpr int kThumbnailRole = Qt::UserRole;
constexpr int kTransparentRole = Qt::UserRole + 1;
const QColor kTransparentText(0, 0, 0xA0);

class SkinItemDelegate : public QAbstractItemDelegate {
public:
    explicit SkinItemDelegate(SkinComboBox& box) : QAbstractItemDelegate(&box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        box_.DrawItem(*painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row takes the box's width and the current ItemHeight, so SetItemHeight changes all
        // rows at once.
        return {box_.width(), box_.ItemHeight()};
    }

private:
    SkinComboBox& box_;
};

}  // namespace

SkinComboBox::SkinComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setItemDelegate(new SkinItemDelegate(*this));
}

void SkinComboBox::SetCatalogue(const skins::SkinCatalogue& catalogue, platform::UiLanguage language) {
    const std::vector<std::string> names = skins::SkinBoxItems(catalogue, language);
    QStringList texts, thumbnails;
    QList<bool> transparent;
    // Stops at the shorter list, so names and skins pair up by index.
    for (std::size_t i = 0; i < names.size() && i < catalogue.skins.size(); ++i) {
        const skins::FrameSkin& skin = catalogue.skins[i];
        texts << ToQString(names[i]);
        // Item 0 gets no thumbnail path; DrawItem also skips index 0.
        thumbnails << (i == 0 ? QString() : FromPath(skins::ThumbnailPath(skin.definitionPath)));
        transparent << (skin.type != skins::FrameType::Opaque);
    }
    // Refilling would lose the selection and the thumbnails already read.
    bool same = count() == texts.size();
    // Equal counts, texts and thumbnail paths keep the box untouched; the transparency role is not
    // compared.
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == texts[i] && itemData(i, kThumbnailRole).toString() == thumbnails[i];
    if (same) return;
    clear();
    // The cache is emptied with the items, so thumbnails are read again for the new list.
    thumbnails_.clear();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        addItem(texts[i]);
        setItemData(count() - 1, thumbnails[i], kThumbnailRole);
        setItemData(count() - 1, transparent[i], kTransparentRole);
    }
}

void SkinComboBox::SetItemHeight(int heightPx) {
    itemHeight_ = heightPx;
    // reset makes the view ask the delegate for row sizes again.
    view()->reset();
}

bool SkinComboBox::IsTransparentItem(int index) const { return itemData(index, kTransparentRole).toBool(); }

const QImage& SkinComboBox::Thumbnail(int index) const {
    const QString path = itemData(index, kThumbnailRole).toString();
    auto found = thumbnails_.find(path);
    if (found == thumbnails_.end()) {
        // A missing thumbnail is skipped quietly: the title still names the skin.
        found = thumbnails_.insert(path, path.isEmpty() ? QImage() : ToQImage(engine::LoadSourceBitmap(ToPath(path), true)));
    }
    return *found;
}

void SkinComboBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const {
    const QPalette& colours = palette();
    painter.fillRect(rect, colours.color(selected ? QPalette::Highlight : QPalette::Base));
    QColor text = IsTransparentItem(index) ? kTransparentText : colours.color(QPalette::Text);
    // Selected text is inverted: the dark blue 0,0,160 becomes 255,255,95.
    if (selected) text = QColor(255 - text.red(), 255 - text.green(), 255 - text.blue());
    // Rows of 40 px or more show a 38 px thumbnail centred vertically: in a 40 px row it sits 1 px
    // below the top.
    const bool tall = rect.height() >= kThumbnailItemHeightPx;
    if (tall && index > 0) {
        const QImage& thumbnail = Thumbnail(index);
        if (!thumbnail.isNull()) {
            const QRect target(rect.left(), rect.top() + (rect.height() - kThumbnailSidePx) / 2, kThumbnailSidePx,
                               kThumbnailSidePx);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, thumbnail);
            painter.restore();
        }
    }
    // Tall rows start the text at 52 px even when the thumbnail is missing, so titles stay
    // aligned.
    const int left = tall ? kTextLeftBesideThumbnailPx : kTextLeftPx;
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     itemText(index));
}

// Some styles open the list over the box with every item; this list opens below the box at
// its set height, as a drop list does.
void SkinComboBox::showPopup() {
    QComboBox::showPopup();
    // Without a list height, the style's placement stays.
    if (listHeight_ <= 0) return;
    QWidget* popup = view()->window();
    constexpr int kBorderPx = 2;
    // The list gets what remains of listHeight_ after the box, capped at the rows plus a 2 px
    // border: 300 total, a 22 px box and 5 rows of 40 give min(278, 202) = 202.
    const int height = std::min(listHeight_ - this->height(), count() * itemHeight_ + kBorderPx);
    QPoint below = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen* screen = this->screen(); screen && below.y() + height > screen->availableGeometry().bottom())
        below = mapToGlobal(QPoint(0, -height));
    popup->setGeometry(QRect(below, QSize(width(), height)));
    // Keeps the current item visible after the resize.
    view()->scrollTo(view()->currentIndex());
}

// The closed box draws its selection with the same rule at its own height.
void SkinComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and arrow without text; DrawItem then paints the item into the
    // edit field, highlighted while the box has the focus.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0) return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, field, currentIndex(), hasFocus());
}

}  // namespace km::ui
