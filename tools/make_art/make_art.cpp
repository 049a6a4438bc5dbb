// Draws the program's own pictures: the icon (PNG in several sizes) and the start-up banner
// (an animated GIF, saved under the name the program looks for). Everything is drawn here with
// QPainter from shapes and text; nothing is copied from elsewhere.
//
//   make_art RESOURCES_FOLDER   writes art/kelvamiron*.png and advs1.dat into it
#include <gif_lib.h>

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// A small photo: sky, sun and two hills, the motif the icon and the banner share.
void DrawLandscape(QPainter& p, const QRectF& r, QColor sky, QColor hill, QColor sun) {
    // Saving here and restoring at the end keeps the clip, pen and brush set below out of the
    // caller's painter state.
    p.save();
    p.setClipRect(r);
    QLinearGradient skyGradient(r.topLeft(), r.bottomLeft());
    skyGradient.setColorAt(0, sky.lighter(130));
    skyGradient.setColorAt(1, sky);
    p.fillRect(r, skyGradient);
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    // The sun's radius is 22% of the rectangle's height on both axes, so it stays round whatever
    // the rectangle's proportions.
    const double s = r.height() * 0.22;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.3), s, s);
    // The back hill is painted first and lighter, so the front hill painted after it covers its
    // lower part and reads as nearer.
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.cubicTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.35, r.left() + r.width() * 0.5,
                 r.top() + r.height() * 0.55, r.right(), r.top() + r.height() * 0.6);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.setBrush(hill.lighter(125));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.top() + r.height() * 0.8);
    front.cubicTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.6, r.left() + r.width() * 0.7,
                  r.top() + r.height() * 0.95, r.right(), r.top() + r.height() * 0.75);
    front.lineTo(r.right(), r.bottom());
    front.lineTo(r.left(), r.bottom());
    front.closeSubpath();
    p.setBrush(hill);
    p.drawPath(front);
    p.restore();
}

// A photo print: white border around the landscape, turned by angle degrees about its centre.
void DrawPrint(QPainter& p, QPointF centre, QSizeF size, double angle, QColor sky, QColor hill, QColor sun,
               double border) {
    p.save();
    // Translating to the centre before rotating turns the print about its own middle, and outer is
    // then centred on the origin.
    p.translate(centre);
    p.rotate(angle);
    const QRectF outer(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is the same rounded rectangle moved right by 0.4 and down by 0.6 of the border.
    // It is painted before the white card, so only its offset edge shows.
    p.drawRoundedRect(outer.translated(border * 0.4, border * 0.6), border * 0.5, border * 0.5);
    p.setBrush(QColor(250, 250, 247));
    p.drawRoundedRect(outer, border * 0.5, border * 0.5);
    // The photo is inset by one border on three sides and by 2.2 borders at the bottom. For border
    // 10 that leaves a 22-unit lower margin.
    DrawLandscape(p, outer.adjusted(border, border, -border, -border * 2.2), sky, hill, sun);
    p.restore();
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in a 256-unit design space. For size 16 the scale is 0.0625, so
    // the 240-unit tile becomes 15 pixels.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0, QColor(0x1b, 0x4f, 0x72));
    tile.setColorAt(1, QColor(0x13, 0x8d, 0x90));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    // A large print behind, a smaller converted one in front: many photos in, finished ones out.
    DrawPrint(p, {108, 112}, {150, 124}, -8, QColor(0x5d, 0xa9, 0xe9), QColor(0x2e, 0x7d, 0x32),
              QColor(0xff, 0xd5, 0x4f), 10);
    // Drawn second, this smaller print covers part of the larger one.
    DrawPrint(p, {160, 162}, {112, 92}, 7, QColor(0xf4, 0x8f, 0x6b), QColor(0x6a, 0x3d, 0x9a),
              QColor(0xff, 0xf1, 0x76), 8);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    // The arrow is a seven-point outline: a 20-unit shaft from x 40 to 86, then a head from 86 to
    // 112 whose tip sits at y 210, the shaft's middle.
    QPainterPath arrow;
    arrow.moveTo(40, 200);
    arrow.lineTo(86, 200);
    arrow.lineTo(86, 186);
    arrow.lineTo(112, 210);
    arrow.lineTo(86, 234);
    arrow.lineTo(86, 220);
    arrow.lineTo(40, 220);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

struct Palette {
    std::vector<QRgb> colours;
    std::map<QRgb, int> cache;
    // Returns the nearest entry by squared distance, weighting red, green and blue by 3, 4 and 2.
    // The result is memoised in cache, so each distinct colour is searched only once. The strict
    // comparison keeps the lowest index among equal distances. An empty colours list yields 0.
    int Index(QRgb c) {
        const auto found = cache.find(c);
        if (found != cache.end()) return found->second;
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
            const long dr = qRed(c) - qRed(colours[i]), dg = qGreen(c) - qGreen(colours[i]),
                       db = qBlue(c) - qBlue(colours[i]);
            const long distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = i;
        }
        cache[c] = best;
        return best;
    }
};

// The 256 most frequent colours (5 bits a channel) over every frame: the banner is mostly flat
// areas, so the rare edge colours map well to their nearest neighbour.
Palette MakePalette(const std::vector<QImage>& frames) {
    std::map<QRgb, long> counts;
    for (const QImage& frame : frames)
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb c = frame.pixel(x, y);
                // Counting keys drop the low three bits of each channel, so red 0x7B and 0x7F both
                // count under 0x78.
                ++counts[qRgb(qRed(c) & 0xF8, qGreen(c) & 0xF8, qBlue(c) & 0xF8)];
            }
    std::vector<std::pair<long, QRgb>> sorted;
    for (const auto& [colour, count] : counts) sorted.emplace_back(count, colour);
    // Reverse sorting puts the highest counts first. Among equal counts the larger colour value
    // comes first, so the choice is deterministic.
    std::sort(sorted.rbegin(), sorted.rend());
    Palette palette;
    for (std::size_t i = 0; i < sorted.size() && i < 256; ++i) {
        const QRgb c = sorted[i].second;
        // ORing in the top three bits spreads the 5-bit levels over the full range: 0xF8 becomes
        // 0xFF while 0x08 stays 0x08.
        palette.colours.push_back(qRgb(qRed(c) | qRed(c) >> 5, qGreen(c) | qGreen(c) >> 5, qBlue(c) | qBlue(c) >> 5));
    }
    while (palette.colours.size() < 256) palette.colours.push_back(qRgb(0, 0, 0));
    return palette;
}

bool WriteGif(const QString& path, const std::vector<QImage>& frames, int delayCentiseconds) {
    // Precondition: frames is not empty, and no frame is smaller than the first, whose size sets
    // the screen and every image descriptor. One palette built over all frames serves as the
    // single global colour map.
    Palette palette = MakePalette(frames);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) return false;
    // Passing true asks giflib for GIF89, which the application and graphics control extensions
    // below need.
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> colours;
    for (const QRgb c : palette.colours)
        colours.push_back({static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                           static_cast<GifByteType>(qBlue(c))});
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    const int width = frames.front().width(), height = frames.front().height();
    // From here ok is chained with &&, so nothing more is written after the first failed call. The
    // map is still freed and the file still closed at the end.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // Loop for ever (the NETSCAPE2.0 application extension).
    const unsigned char netscape[] = "NETSCAPE2.0";
    const unsigned char loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    for (const QImage& frame : frames) {
        // The delay is stored low byte first, so 8 centiseconds becomes the bytes 8 and 0.
        const unsigned char control[4] = {0x04, static_cast<unsigned char>(delayCentiseconds & 0xFF),
                                          static_cast<unsigned char>(delayCentiseconds >> 8), 0};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(width);
        // A failed line stops the rows of this frame, and the && chain then skips the remaining
        // frames.
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x) line[x] = static_cast<GifPixelType>(palette.Index(frame.pixel(x, y)));
            ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing is evaluated before ok, so the file is closed even when an earlier call failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The 24 frames at the 8-centisecond delay main passes make one loop last 1.92 seconds.
constexpr int kBannerWidth = 500, kBannerHeight = 60, kBannerFrames = 24;

QImage DrawBannerFrame(int frame) {
    QImage image(kBannerWidth, kBannerHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient background(0, 0, kBannerWidth, 0);
    background.setColorAt(0, QColor(0x12, 0x39, 0x5b));
    background.setColorAt(1, QColor(0x14, 0x6c, 0x7c));
    p.fillRect(image.rect(), background);

    // A strip of prints sliding left; one card step per loop keeps the loop seamless.
    struct Look { QColor sky, hill, sun; };
    const Look looks[4] = {{QColor(0x5d, 0xa9, 0xe9), QColor(0x2e, 0x7d, 0x32), QColor(0xff, 0xd5, 0x4f)},
                           {QColor(0xf4, 0x8f, 0x6b), QColor(0x6a, 0x3d, 0x9a), QColor(0xff, 0xf1, 0x76)},
                           {QColor(0x90, 0xca, 0xf9), QColor(0x55, 0x8b, 0x2f), QColor(0xff, 0xff, 0xff)},
                           {QColor(0x26, 0x32, 0x38), QColor(0x37, 0x47, 0x4f), QColor(0xe0, 0xe0, 0xe0)}};
    constexpr double kStep = 62;
    // Each frame moves the strip a fraction of one 62-pixel step: frame 12 shifts it 31 pixels,
    // frame 23 about 59.4.
    const double shift = kStep * frame / kBannerFrames;
    p.save();
    // Prints are clipped to the right of x 262, so they never run under the title on the left.
    p.setClipRect(QRect(262, 0, kBannerWidth - 262, kBannerHeight));
    // Six prints, i from -1 to 4, cover the strip. With no shift, print -1 centres at 252 and
    // spans about 229 to 275, so it enters the clip only partly. Print 4 centres at 562, beyond
    // the 500-pixel edge.
    for (int i = -1; i < 5; ++i) {
        const double x = 290 + i * kStep - shift;
        // Adding 8 keeps the modulo non-negative for i equal to -1, which takes looks[3].
        const Look& look = looks[(i + 8) % 4];
        // In C++ -1 % 2 is -1, so print -1 gets the 4-degree tilt like the odd ones.
        DrawPrint(p, {x + 24, 30}, {46, 40}, (i % 2 == 0 ? -5 : 4), look.sky, look.hill, look.sun, 3);
    }
    p.restore();
    // Over the first 30 clipped pixels the prints fade from the band's colour to transparent,
    // which hides where they are cut.
    QLinearGradient fade(262, 0, 292, 0);
    fade.setColorAt(0, QColor(0x13, 0x50, 0x69));
    fade.setColorAt(1, QColor(0x13, 0x50, 0x69, 0));
    p.fillRect(QRect(262, 0, 30, kBannerHeight), fade);

    // main registers the Tahoma files before this runs but ignores whether that succeeded, so the
    // face actually used depends on the fonts available.
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xff, 0xff, 0xff));
    p.drawText(QPoint(14, 30), QStringLiteral("kelva"));
    // The second word starts where the first word's advance ends, so the two colours read as one
    // name.
    const int kelvaWidth = QFontMetrics(title).horizontalAdvance(QStringLiteral("kelva"));
    p.setPen(QColor(0xff, 0xc1, 0x07));
    p.drawText(QPoint(14 + kelvaWidth, 30), QStringLiteral("MIRON"));
    QFont line(QStringLiteral("NanumGothic"));
    line.setPixelSize(12);
    p.setFont(line);
    p.setPen(QColor(0xd6, 0xea, 0xf0));
    p.drawText(QPoint(16, 48), QStringLiteral("Batch photo converter  \u00b7  \uc0ac\uc9c4 \uc77c\uad04 \ubcc0\ud658"));
    return image;
}


// The preview window's cursors (32 x 32, hot spot in the middle): an open hand for panning and
// crossed arrows for moving a mark, white with a black outline so they show on any photo.
QImage DrawCursor(bool hand) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (hand) {
        path.addRoundedRect(QRectF(9, 14, 15, 13), 4, 4);
        // Four finger bars sit 3.6 units apart; the first and last start 3 units lower, making the
        // outer fingers shorter.
        for (int i = 0; i < 4; ++i) path.addRoundedRect(QRectF(9.5 + i * 3.6, 5 + (i == 0 || i == 3 ? 3 : 0), 3.4, 13), 1.7, 1.7);
        path.addRoundedRect(QRectF(4, 15, 7, 3.4), 1.7, 1.7);  // the thumb
        // simplified merges the overlapping palm, fingers and thumb into one outline. The black
        // pen then strokes only the hand's outer edge, not the seams between the shapes.
        path = path.simplified();
    } else {
        const QPointF c(16, 16);
        path.addRect(QRectF(14.5, 6, 3, 20));
        path.addRect(QRectF(6, 14.5, 20, 3));
        for (int quarter = 0; quarter < 4; ++quarter) {
            QTransform turn;
            turn.translate(c.x(), c.y());
            // Each quarter turns the upward head about the centre. Its tip at (0, -14) lands at
            // (16, 2), then (30, 16), (16, 30) and (2, 16).
            turn.rotate(90 * quarter);
            QPolygonF head({QPointF(0, -14), QPointF(-5, -8), QPointF(5, -8)});
            path.addPolygon(turn.map(head));
        }
        path = path.simplified();
    }
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(path);
    return image;
}

// The rotate buttons of the preview (31 x 25): a raised or pressed face with a round arrow,
// clockwise or counter-clockwise a quarter, or half a turn.
QImage DrawRotateButton(int degrees, bool clockwise, bool pressed) {
    QImage image(31, 25, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient face(0, 0, 0, 25);
    face.setColorAt(0, pressed ? QColor(200, 204, 210) : QColor(246, 247, 249));
    face.setColorAt(1, pressed ? QColor(222, 225, 230) : QColor(214, 218, 224));
    p.fillRect(image.rect(), face);
    // Light top and left edges with dark bottom and right ones make the face look raised. Pressed
    // swaps the two colours so the face looks sunk.
    p.setPen(pressed ? QColor(110, 114, 120) : Qt::white);
    p.drawLine(0, 0, 30, 0);
    p.drawLine(0, 0, 0, 24);
    p.setPen(pressed ? Qt::white : QColor(110, 114, 120));
    p.drawLine(0, 24, 30, 24);
    p.drawLine(30, 0, 30, 24);
    // Antialiasing is switched on only after the bevel lines, so those stay one crisp pixel wide.
    p.setRenderHint(QPainter::Antialiasing);
    // The pressed arrow sits one pixel down and right, following the sunk face.
    const QPointF c(15.5 + (pressed ? 1 : 0), 12.5 + (pressed ? 1 : 0));
    const double r = 7;
    // Any value other than 180 draws three quarters of a circle, so a 90-degree button shows a
    // 270-degree arc.
    const int span = degrees == 180 ? 180 : 270;
    // Qt's angles run counter-clockwise from three o'clock.
    const double start = 90;
    // Starting at twelve o'clock, a clockwise button sweeps negative. cw90 runs through three and
    // six and ends at nine, while ccw90 ends at three.
    const double sweep = clockwise ? -span : span;
    QPainterPath arc;
    // arcMoveTo sets the start point without a line from the origin, so the path holds only the
    // arc.
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), start);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), start, sweep);
    p.setPen(QPen(QColor(30, 90, 160), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    const QPointF end = arc.currentPosition();
    const double tangent = arc.angleAtPercent(1);  // degrees, counter-clockwise
    QTransform at;
    at.translate(end.x(), end.y());
    // The path's angle counts counter-clockwise, while rotate turns clockwise on screen, hence the
    // negation. The triangle's tip at (4, 0) then points the way the arc ends.
    at.rotate(-tangent);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawPolygon(at.map(QPolygonF({QPointF(4, 0), QPointF(-2.5, -4), QPointF(-2.5, 4)})));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 marks wrong usage, 1 any failed write, 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art RESOURCES_FOLDER\n");
        return 2;
    }
    for (const char* face : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result of mkpath is ignored; a folder that cannot be made shows up as failed saves.
    out.mkpath(QStringLiteral("art"));
    bool ok = true;
    for (const int size : {256, 48, 32, 16}) {
        const QString name = size == 256 ? QStringLiteral("art/kelvamiron.png")
                                         : QStringLiteral("art/kelvamiron-%1.png").arg(size);
        // ok stays on the right of &&, so every later save still runs after one fails.
        ok = DrawIcon(size).save(out.filePath(name)) && ok;
    }
    ok = DrawCursor(true).save(out.filePath(QStringLiteral("art/cursor-hand.png"))) && ok;
    ok = DrawCursor(false).save(out.filePath(QStringLiteral("art/cursor-move.png"))) && ok;
    struct Turn {
        const char* name;
        int degrees;
        bool clockwise;
    };
    // Three turns, each with a raised and a pressed face, make six buttons, named for example
    // art/rotate-cw90-down.png.
    for (const Turn& turn : {Turn{"cw90", 90, true}, Turn{"ccw90", 90, false}, Turn{"180", 180, true}}) {
        for (const bool pressed : {false, true}) {
            const QString name = QStringLiteral("art/rotate-%1-%2.png").arg(QString::fromLatin1(turn.name),
                                                                           pressed ? QStringLiteral("down") : QStringLiteral("up"));
            ok = DrawRotateButton(turn.degrees, turn.clockwise, pressed).save(out.filePath(name)) && ok;
        }
    }
    std::vector<QImage> frames;
    // All frames are drawn before writing because WriteGif builds its one palette from every
    // frame.
    for (int i = 0; i < kBannerFrames; ++i) frames.push_back(DrawBannerFrame(i));
    ok = WriteGif(out.filePath(QStringLiteral("advs1.dat")), frames, 8) && ok;
    return ok ? 0 : 1;
}
