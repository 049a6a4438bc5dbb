/*
 * Draws the frame preview anew as a QImage on every paint. Render loads the selected photo's
 * thumbnail, or the sample photo from the program folder when in compact mode or when the
 * thumbnail cannot be loaded. It then places a photo rectangle centred in a white square with a
 * margin, and composes the chosen skin with the photo scaled into the skin's opening. Opaque skins
 * are drawn before the photo; other skins are drawn after it, over the photo. Only frame bitmaps
 * persist between paints, in frames_. Loading the sample photo overwrites the host's selected
 * photo size, which SourceRect then reads back.
 */
#include "ui/controls/static_frame_view.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>
#include <fstream>

#include "engine/image_io.h"
#include "platform/graphics/draw_scaled.h"
#include "ui/page_host.h"
#include "ui/qt_pictures.h"

namespace km::ui {

namespace {

constexpr int kMarginPx = 6;
constexpr char kSamplePhoto[] = "kelvaMIRON.jpg";

// Opening the file is the only check, so a missing or unreadable thumbnail leaves the picture
// empty and the sample photo is used.
bool CanOpen(const std::filesystem::path& path) { return std::ifstream(path, std::ios::binary).is_open(); }

// The photo fills the longer side; the shorter one is at most 1.1 times its share, so very
// long photos are cut rather than shown as a thin strip.
platform::RectI PhotoRect(int side, int width, int height) {
    int w = side, h = side;
    if (width > 0 && height > 0) {
        // Example: side 130 and a 400x200 photo give 0.5 × 1.1 = 0.55, so h = 71 and w = 130. A
        // square photo takes the else branch, where the factor 1.1 is capped at 1.0. A zero size
        // keeps the full square.
        if (height < width)
            h = static_cast<int>(side * std::min(static_cast<double>(height) / width * 1.1, 1.0));
        else
            w = static_cast<int>(side * std::min(static_cast<double>(width) / height * 1.1, 1.0));
    }
    // Centres the rectangle in the side square, then shifts it by the margin. For h = 71 this
    // gives y = 29 + 6 = 35.
    return {(side - w) / 2 + kMarginPx, (side - h) / 2 + kMarginPx, w, h};
}

// The part of the picture shown: 2 pixels off every edge, and the excess over the true photo's
// proportions (an Exif thumbnail may be wider than its photo) trimmed evenly.
platform::RectI SourceRect(int w, int h, int trueWidth, int trueHeight) {
    int trimW = 0, trimH = 0;
    if (trueWidth > 0 && trueHeight > 0) {
        const double trueRatio = static_cast<double>(trueHeight) / trueWidth;
        // Example: a 160x120 thumbnail of a 4000x2000 photo has trueRatio 0.5 and h/w 0.75 > 0.55,
        // so trimH = 120 - 80 = 40 and the result is {2, 22, 156, 76}. A missing true size (zero)
        // trims nothing.
        if (trueHeight < trueWidth && static_cast<double>(h) / w > 1.1 * trueRatio)
            trimH = static_cast<int>(h - w * trueRatio);
        else if (trueHeight >= trueWidth && static_cast<double>(w) / h > 1.1 / trueRatio)
            trimW = static_cast<int>(w - h / trueRatio);
    }
    // For pictures of 4 pixels or less on a side, the width or height comes out zero or negative,
    // and Render then skips drawing the photo.
    return {trimW / 2 + 2, trimH / 2 + 2, w - trimW - 4, h - trimH - 4};
}

}  // namespace

StaticFrameView::StaticFrameView(PageHost& host, const QComboBox& skinList, bool compact, QWidget* parent)
    : QWidget(parent), host_(host), skinList_(skinList), compact_(compact) {
    // The size is fixed from sizeHint, so the box never resizes with its layout.
    setFixedSize(sizeHint());
}

QSize StaticFrameView::sizeHint() const {
    // The photo side plus the margin on both edges, for example 130 + 12 = 142.
    const int side = (compact_ ? kCompactSidePx : kSidePx) + 2 * kMarginPx;
    return {side, side};
}

QImage StaticFrameView::Render() {
    const int side = compact_ ? kCompactSidePx : kSidePx;
    platform::Bitmap picture;
    const std::filesystem::path& thumbnail = host_.SelectedPhotoThumbnail();
    // The compact box never reads the thumbnail.
    if (!compact_ && CanOpen(thumbnail)) picture = engine::LoadSourceBitmap(thumbnail, true);
    if (picture.IsEmpty()) {
        picture = engine::LoadSourceBitmap(host_.ProgramFolder() / kSamplePhoto, true);
        // The selected size now equals the sample's own size, so SourceRect finds matching
        // proportions and trims only the 2-pixel edge.
        host_.SetSelectedPhotoSize(picture.Width(), picture.Height());
    }
    const int w = picture.Width(), h = picture.Height();

    imaging::PhotoBuffer canvas(side + 2 * kMarginPx, side + 2 * kMarginPx);
    canvas.Fill(255, 255, 255);
    const platform::RectI photo = PhotoRect(side, w, h);
    const std::vector<skins::FrameSkin>& skins = host_.Catalogue().skins;
    // With an empty skin list or catalogue, the image is just the white square and outline,
    // without the photo.
    if (skinList_.count() > 0 && !skins.empty()) {
        // currentIndex is -1 when nothing is chosen, which is treated as entry 0. An index past
        // the catalogue falls back to its last skin.
        const int selected = std::max(skinList_.currentIndex(), 0);
        skins::FrameSkin skin = skins[std::min<std::size_t>(selected, skins.size() - 1)];
        // Square photos count as horizontal.
        const auto orientation = w < h ? skins::FrameOrientation::Vertical : skins::FrameOrientation::Horizontal;
        const skins::FrameDrawing drawing{photo.x, photo.y, photo.width, photo.height, orientation};
        // Entry 0 draws no frame, but the photo is still placed in skin 0's opening.
        const bool framed = selected > 0;
        const bool overPhoto = skin.type != skins::FrameType::Opaque;
        if (framed && !overPhoto) skins::DrawFrame(canvas, skin, drawing, frames_);

        skins::FrameSkin fitted = skin;
        // Fitting works on a copy, so DrawFrame gets the skin as loaded. Only the scale factors
        // are used here.
        const skins::FrameFit fit = skins::FitFramePieces(fitted, orientation, photo.width, photo.height);
        const skins::FramePieces& pieces = skins::PiecesFor(skin, orientation);
        const auto scaled = [](int value, float scale) { return static_cast<int>(static_cast<float>(value) * scale); };
        // The opening is the photo rectangle moved in by the scaled draw point and shrunk by the
        // scaled extra space. Each scaled value is truncated toward zero.
        const platform::RectF opening{
            static_cast<float>(photo.x + scaled(pieces.picDrawPoint.x, fit.scaleX)),
            static_cast<float>(photo.y + scaled(pieces.picDrawPoint.y, fit.scaleY)),
            static_cast<float>(photo.width - scaled(pieces.extraSpace.x, fit.scaleX)),
            static_cast<float>(photo.height - scaled(pieces.extraSpace.y, fit.scaleY))};
        const platform::RectI source = SourceRect(w, h, host_.SelectedPhotoWidth(), host_.SelectedPhotoHeight());
        if (opening.width > 0 && opening.height > 0 && source.width > 0 && source.height > 0)
            platform::DrawScaled(picture.View(), source, canvas.View(), opening, platform::Interpolation::HighQualityBicubic);

        if (framed && overPhoto) skins::DrawFrame(canvas, skin, drawing, frames_);
    }
    QImage image = ToQImage(canvas);
    // A one-pixel black border on the outermost pixels; -1 keeps the right and bottom lines inside
    // the image.
    QPainter outline(&image);
    outline.setPen(Qt::black);
    outline.drawRect(0, 0, image.width() - 1, image.height() - 1);
    return image;
}

void StaticFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

}  // namespace km::ui
