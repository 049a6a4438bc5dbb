#include "platform/graphics/text_render.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ui_language.h"

namespace km::platform {
namespace {

constexpr char kShippedFontFolder[] = "/usr/share/wine/fonts";
constexpr char kHangulFamily[] = "NanumGothic";
// 96 dots per inch in the unit QImage keeps its resolution in.
constexpr int kTextDotsPerMeter = 3780;

std::mutex& SetupMutex() {
    static std::mutex mutex;
    return mutex;
}

QtMessageHandler previousHandler = nullptr;

// A batch run has no session: Qt's note that it has no runtime folder is not for the user.
void QuietAboutRuntimeFolder(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    if (text.contains(QStringLiteral("XDG_RUNTIME_DIR"))) return;
    if (previousHandler) previousHandler(type, context, text);
}

void CreateGuiApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kelvamiron";
    static char* argv[] = {name, nullptr};
    previousHandler = qInstallMessageHandler(QuietAboutRuntimeFolder);
    // Kept to the end of the process: every later text call needs its font database.
    new QGuiApplication(argc, argv);
    qInstallMessageHandler(previousHandler);
}

void RegisterShippedFonts() {
    const QDir folder(QString::fromUtf8(kShippedFontFolder));
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(folder.filePath(name));
}

QImage MakeTextImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kTextDotsPerMeter);
    image.setDotsPerMeterY(kTextDotsPerMeter);
    return image;
}

// Faces that settings made on Windows name, and the installed faces drawn in their place:
// Nanum faces for the Korean system faces (the Myeongjo serif for the serif ones, the coding
// face for the fixed-pitch ones), the metric-compatible Liberation faces for Arial, Times
// New Roman and Courier New, and DejaVu Sans, wide and open like Verdana.
struct FaceStandIn {
    const char* windowsFace;
    const char* installedFace;
};
constexpr FaceStandIn kWindowsFaces[] = {
    {"굴림", "NanumGothic"},         {"Gulim", "NanumGothic"},
    {"굴림체", "NanumGothicCoding"}, {"GulimChe", "NanumGothicCoding"},
    {"돋움", "NanumGothic"},         {"Dotum", "NanumGothic"},
    {"돋움체", "NanumGothicCoding"}, {"DotumChe", "NanumGothicCoding"},
    {"바탕", "NanumMyeongjo"},       {"Batang", "NanumMyeongjo"},
    {"바탕체", "NanumMyeongjo"},     {"BatangChe", "NanumMyeongjo"},
    {"궁서", "NanumMyeongjo"},       {"Gungsuh", "NanumMyeongjo"},
    {"궁서체", "NanumMyeongjo"},     {"GungsuhChe", "NanumMyeongjo"},
    {"맑은 고딕", "NanumBarunGothic"}, {"Malgun Gothic", "NanumBarunGothic"},
    {"Arial", "Liberation Sans"},    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"}, {"Verdana", "DejaVu Sans"},
};

QStringList InstalledFamilies() {
    QStringList families = QFontDatabase::families();
    for (QString& family : families) {
        // Qt names a family offered by several foundries "Family [Foundry]".
        const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
        if (bracket > 0 && family.endsWith(QLatin1Char(']'))) family.truncate(bracket);
    }
    return families;
}

QString InstalledFamilyOf(const QString& face) {
    if (face.isEmpty()) return {};
    const QStringList families = InstalledFamilies();
    if (families.contains(face)) return face;
    // Qt knows a family's other names (fontconfig's localized ones) but finds them without
    // regard to case: a name that differs from a family's only in case does not count.
    if (!families.contains(face, Qt::CaseInsensitive) && QFontDatabase::hasFamily(face)) {
        const QString family = QFontInfo(QFont(face)).family();
        if (families.contains(family)) return family;
    }
    for (const FaceStandIn& standIn : kWindowsFaces) {
        if (face != QString::fromUtf8(standIn.windowsFace)) continue;
        const QString family = QString::fromUtf8(standIn.installedFace);
        return families.contains(family) ? family : QString();
    }
    return {};
}

QFont MakeFont(const TextStyle& style) {
    const QString family = InstalledFamilyOf(QString::fromStdString(style.face));
    QFont font;
    // Hangul that the face lacks always comes from the Korean family, never as empty boxes.
    const std::string& standIn = style.standIn.empty() ? DefaultFontFamily() : style.standIn;
    font.setFamilies({family.isEmpty() ? QString::fromStdString(standIn) : family,
                      QString::fromLatin1(kHangulFamily)});
    // Text images are kTextDpi, so points convert back to exactly this many pixels.
    font.setPointSizeF(style.pixelSize * 72.0 / kTextDpi);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setStyleStrategy(style.antiAliased ? QFont::StyleStrategy(QFont::PreferAntialias |
                                                                   QFont::NoSubpixelAntialias)
                                            : QFont::NoAntialias);
    return font;
}

// Integer metrics, as the layout of whole pixels needs them.
struct LineMetrics {
    int ascent = 0, height = 0, step = 0;
    std::vector<QString> lines;
    std::vector<int> advances;
    int Width() const {
        return advances.empty() ? 0 : *std::max_element(advances.begin(), advances.end());
    }
    int BlockHeight() const {
        return lines.empty() ? 0 : static_cast<int>(lines.size() - 1) * step + height;
    }
};

LineMetrics MeasureLines(std::string_view textUtf8, const QFont& font, QPaintDevice* device) {
    const QFontMetrics metrics(font, device);
    LineMetrics m;
    m.ascent = metrics.ascent();
    m.height = metrics.height();
    m.step = metrics.lineSpacing();
    if (textUtf8.empty()) return m;
    const QString text =
        QString::fromUtf8(textUtf8.data(), static_cast<qsizetype>(textUtf8.size()));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        m.lines.push_back(line);
        m.advances.push_back(metrics.horizontalAdvance(line));
    }
    return m;
}

bool IsUsable(const TextStyle& style) {
    return std::isfinite(style.pixelSize) && style.pixelSize > 0 && style.pixelSize < 100000;
}

// Colour over the picture by coverage (the mask's alpha) times alpha.
void BlendMask(const QImage& mask, const RasterView& picture, int left, int top,
               const std::uint8_t bgr[3], int alpha) {
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* src = mask.constScanLine(y);
        std::uint8_t* dst = picture.Row(top + y) + static_cast<std::ptrdiff_t>(left) * 3;
        for (int x = 0; x < mask.width(); ++x, dst += 3) {
            const int coverage = src[x * 4 + 3];  // premultiplied white: alpha is the coverage
            if (coverage == 0) continue;
            const int weight = (coverage * alpha + 127) / 255;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<std::uint8_t>(
                    (dst[c] * (255 - weight) + bgr[c] * weight + 127) / 255);
        }
    }
}

}  // namespace

bool PrepareTextRendering() {
    const std::lock_guard lock(SetupMutex());
    static QPointer<QCoreApplication> registeredFor;
    if (!QCoreApplication::instance()) CreateGuiApplication();
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return false;
    if (registeredFor != app) {  // a new application starts with a fresh font database
        RegisterShippedFonts();
        registeredFor = app;
    }
    return true;
}

std::string InstalledFamily(std::string_view faceUtf8) {
    if (!PrepareTextRendering()) return {};
    return InstalledFamilyOf(
               QString::fromUtf8(faceUtf8.data(), static_cast<qsizetype>(faceUtf8.size())))
        .toStdString();
}

bool IsFontInstalled(std::string_view faceUtf8) { return !InstalledFamily(faceUtf8).empty(); }

std::string DefaultFontFamily(UiLanguage language) {
    return language == UiLanguage::Korean ? kHangulFamily : "Tahoma";
}

std::string DefaultFontFamily() { return DefaultFontFamily(CurrentUiLanguage()); }

TextExtent MeasureText(std::string_view textUtf8, const TextStyle& style) {
    if (textUtf8.empty() || !IsUsable(style) || !PrepareTextRendering()) return {};
    QImage device = MakeTextImage(1, 1);
    const LineMetrics m = MeasureLines(textUtf8, MakeFont(style), &device);
    return {m.Width(), m.BlockHeight()};
}

void DrawText(const RasterView& picture, std::string_view textUtf8, const TextStyle& style,
              TextBox box, HorizontalAlign horizontal, VerticalAlign vertical,
              std::uint8_t red, std::uint8_t green, std::uint8_t blue, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0 || textUtf8.empty() || !picture.topRow || !IsUsable(style)) return;
    // Only the part of the box on the picture is painted: boxes may be thousands of pixels wide.
    const int left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int right = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.left) + box.width, picture.width));
    const int bottom = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.top) + box.height, picture.height));
    if (left >= right || top >= bottom || !PrepareTextRendering()) return;

    QImage mask = MakeTextImage(right - left, bottom - top);
    mask.fill(Qt::transparent);
    const QFont font = MakeFont(style);
    const LineMetrics m = MeasureLines(textUtf8, font, &mask);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing, style.antiAliased);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.translate(-left, -top);
        const int spare = box.height - m.BlockHeight();
        const int blockTop = box.top + (vertical == VerticalAlign::Center   ? spare / 2
                                        : vertical == VerticalAlign::Bottom ? spare
                                                                            : 0);
        for (std::size_t i = 0; i < m.lines.size(); ++i) {
            const int room = box.width - m.advances[i];
            const int x = box.left + (horizontal == HorizontalAlign::Center  ? room / 2
                                      : horizontal == HorizontalAlign::Right ? room
                                                                             : 0);
            const int baseline = blockTop + static_cast<int>(i) * m.step + m.ascent;
            painter.drawText(QPoint(x, baseline), m.lines[i]);
        }
    }
    const std::uint8_t bgr[3] = {blue, green, red};
    BlendMask(mask, picture, left, top, bgr, alpha);
}

InkBox ScanInkBox(std::string_view textUtf8, const TextStyle& style, int alpha, TextExtent extent) {
    if (extent.width <= 0 || extent.height <= 0) return {};
    const int w = extent.width, h = extent.height;
    // A huge font or text is refused by the picture budget, not by an allocation that cannot succeed.
    if (!AdmitPicture(2 * std::int64_t{w}, 2 * std::int64_t{h})) throw std::bad_alloc();
    const int width = 2 * w, height = 2 * h;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 255);
    const RasterView view{pixels.data(), width, height, stride};
    DrawText(view, textUtf8, style, {0, 0, width, height}, HorizontalAlign::Left,
             VerticalAlign::Top, 0, 0, 0, alpha);
    const auto inked = [&](int x, int y) {
        const std::uint8_t* p = view.Row(y) + static_cast<std::ptrdiff_t>(x) * 3;
        return p[0] != 255 || p[1] != 255 || p[2] != 255;
    };
    const auto anyInRows = [&](int x, int lastRow) {
        for (int y = 0; y <= lastRow; ++y)
            if (inked(x, y)) return true;
        return false;
    };
    const auto anyInColumns = [&](int y, int lastColumn) {
        for (int x = 0; x <= lastColumn; ++x)
            if (inked(x, y)) return true;
        return false;
    };
    InkBox ink;
    int lastColumn = 0, lastRow = 0;
    const int columnRows = std::min(h + h / 10 - 1, height - 1);
    for (int x = std::min(w + w / 3, width - 1); x >= 1 && lastColumn == 0; --x)
        if (anyInRows(x, columnRows)) lastColumn = x;
    const int rowColumns = std::min(w + w / 10 - 1, width - 1);
    for (int y = std::min(h + h / 10, height - 1); y >= 1 && lastRow == 0; --y)
        if (anyInColumns(y, rowColumns)) lastRow = y;
    ink.width = lastColumn + 1;
    ink.height = lastRow + 1;
    for (int x = 0; x < width; ++x)
        if (anyInRows(x, height - 1)) {
            ink.leftBearing = x;
            break;
        }
    return ink;
}

}  // namespace km::platform
