/*
 * Turns a PhotoInfo into the labelled rows of the Exif information window and into the text copied
 * from it. FillExifList always emits the four file rows, then AddShootingRows adds one row per
 * value present, in a fixed order. Absence is judged per field: zero, empty text, a negative flag,
 * or a code missing from its table. Decimals go through to_chars, and snprintf only formats
 * integers.
 */
#include "metadata/exif_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "metadata/exif_text.h"
#include "platform/paths.h"

namespace km::metadata {
namespace {

using platform::UiLanguage;
using platform::UiText;

constexpr UiText kNumber{"Number", "번호"};
constexpr UiText kFileName{"File Name", "파일 이름"};
constexpr UiText kFileSize{"File Size", "파일 크기"};
constexpr UiText kFileDate{"File Date", "파일 날짜"};
constexpr UiText kCameraMake{"Camera Make", "카메라 제조사"};
constexpr UiText kCameraModel{"Camera Model", "카메라 모델명"};
constexpr UiText kSoftware{"Software", "소프트웨어"};
constexpr UiText kOwnerName{"Owner Name", "소유자"};
constexpr UiText kDateTime{"Date/Time", "촬영 날짜"};
constexpr UiText kResolution{"Resolution", "해상도"};
constexpr UiText kOrientation{"Orientation", "회전 정보"};
constexpr UiText kFocalLength{"Focal Length", "초점 거리"};
constexpr UiText kExposureTime{"Exposure Time", "셔터 속도"};
constexpr UiText kAperture{"Aperture", "조리개 값"};
constexpr UiText kIso{"ISO equiv.", "ISO 값"};
constexpr UiText kLens{"Lens Attached", "사용 렌즈"};
constexpr UiText kDistance{"Subject Distance", "거리"};
constexpr UiText kColorBw{"Color/BW", "컬러/흑백"};
constexpr UiText kFlash{"Flash used", "플래쉬 사용"};
constexpr UiText kExposureBias{"Exposure bias", "노출 보정"};
constexpr UiText kWhiteBalance{"White Balance", "화이트 밸런스"};
constexpr UiText kMeteringMode{"Metering Mode", "측광 모드"};
constexpr UiText kProgramMode{"Program Mode", "프로그램 모드"};
constexpr UiText kJpegQuality{"Jpeg Quality", "Jpeg 저장품질"};
constexpr UiText kSharpness{"Sharpness", "Sharpness"};
constexpr UiText kFocusMode{"Focus Mode", "Focus Mode"};
constexpr UiText kColorSpace{"Color Space", "Color Space"};
constexpr UiText kComment{"Comment", "코멘트"};

constexpr UiText kBlackAndWhite{"Block and White", "흑백"};
// Exif writes a negative subject distance for "infinity".
constexpr UiText kInfinity{"Infinity", "무한대"};

// Maps a numeric code to its display name; the names view string literals, so they stay valid for
// the whole program.
struct CodeName {
    int code;
    std::string_view name;
};

// Indexed directly by the Orientation value 1..8; index 0 is a placeholder, and AddShootingRows
// checks the range before indexing.
constexpr std::string_view kOrientationNames[] = {"",           "Normal",        "flip horizontal",
                                                  "rotate 180", "flip vertical", "transpose",
                                                  "rotate 90",  "transverse",    "rotate 270"};

constexpr CodeName kCanonWhiteBalance[] = {{50, "Auto"},     {51, "Sunny"},       {52, "Cloudy"},
                                           {53, "Tungsten"}, {54, "Fluorescent"}, {55, "Flash"},
                                           {56, "Custom"}};
constexpr CodeName kExifWhiteBalance[] = {{1, "Daylight"}, {2, "Fluorescent"}, {3, "Tungsten"}};

// Several codes share a name, e.g. 2 and 12 both read "Center-weighted"; no code appears twice.
constexpr CodeName kMeteringModes[] = {
    {1, "Average"},    {2, "Center-weighted"}, {12, "Center-weighted"}, {3, "Spot"},   {11, "Spot"},
    {4, "Multi-spot"}, {5, "Evaluative"},      {10, "Evaluative"},      {6, "Partial"}};

constexpr CodeName kProgramModes[] = {
    {1, "Manual"},         {14, "Manual"},      {2, "Program"},     {11, "Program"},
    {3, "Av-priority"},    {13, "Av-priority"}, {4, "Tv-priority"}, {12, "Tv-priority"},
    {10, "Easy Shooting"}, {15, "A-DEP"}};

constexpr CodeName kQualities[] = {{1, "Basic"}, {2, "Normal"}, {4, "Fine"}};

// Linear search over a small fixed table. An unknown code gives an empty view, which addIf treats
// as absent, so the row is dropped.
template <std::size_t N>
std::string_view NameFor(const CodeName (&table)[N], int code) {
    for (const CodeName& entry : table)
        if (entry.code == code) return entry.name;
    return {};
}

// Fixed decimals through to_chars: printf would follow a locale that Qt may have switched
// to one with a decimal comma.
std::string Fixed(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A value too long for 64 characters in fixed notation makes to_chars fail, and the caller
    // gets an empty string.
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length it wanted, not what fit. Clamping to 127 keeps the copy inside
    // the buffer when the text was cut. A negative or zero result gives an empty string.
    return length > 0 ? std::string(buffer, std::min<std::size_t>(length, sizeof buffer - 1))
                      : std::string();
}

std::string LocalTimeText(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    char buffer[32];
    // Colon-separated like Exif DateTime text; strftime returns 0 when the text does not fit,
    // giving an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y:%m:%d %H:%M:%S", &local);
    return std::string(buffer, length);
}

std::string ExposureText(const PhotoInfo& info) {
    // A stored denominator wins: exposureDenominator 250 gives "1/250s" without looking at
    // exposureTime.
    if (info.exposureDenominator != 0) return Format("1/%ds", info.exposureDenominator);
    const double t = info.exposureTime;
    // Below a hundredth of a second the value prints as decimals: 0.004 gives "0.004s".
    if (t < 0.01) return Fixed(t, 3) + "s";
    if (t > 0.5) {
        const double whole = std::floor(t);
        // Long exposures within 0.01 of a whole second print as integers: 2.004 gives "2s", while
        // 1.3 gives "1.3s".
        if (t - whole < 0.01) return Format("%ds", static_cast<int>(whole));
        return Fixed(t, 1) + "s";
    }
    // Between 0.01 and 0.5 the reciprocal is rounded: 0.0125 gives 80 + 0.5 = 80.5, truncated to
    // 80, so "1/80s".
    return Format("1/%ds", static_cast<int>(1.0 / t + 0.5));
}

std::string LensText(const PhotoInfo& info) {
    if (!info.lensText.empty()) return info.lensText;
    // Equal ends print one focal length: 50 and 50 give "50mm". Otherwise 18 and 55 give
    // "18-55mm".
    if (info.lensMinFocal == info.lensMaxFocal) return Format("%dmm", info.lensMinFocal);
    return Format("%d-%dmm", info.lensMinFocal, info.lensMaxFocal);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view WhiteBalanceText(const PhotoInfo& info) {
    if (!info.nikonWhiteBalance.empty()) return info.nikonWhiteBalance;
    if (info.lightSource == 0) return {};
    // Make "CANON" matches ignoring case, so LightSource 51 gives "Sunny". With any other make, 51
    // is not in the Exif table and no row is added.
    return EqualsIgnoringCase(info.cameraMake, "Canon")
               ? NameFor(kCanonWhiteBalance, info.lightSource)
               : NameFor(kExifWhiteBalance, info.lightSource);
}

std::string_view QualityText(const PhotoInfo& info) {
    if (info.compressionLevel == 0) return info.nikonQuality;
    return NameFor(kQualities, info.compressionLevel);
}

// The file rows come first and always: they hold what the reader takes before the Exif block.
void AddFileRows(std::vector<ExifRow>& rows, const PhotoInfo& info, int fileIndex, int fileCount,
                 UiLanguage language) {
    const auto add = [&](const UiText& label, std::string value) {
        rows.push_back({std::string(label.In(language)), std::move(value)});
    };
    // The 0-based fileIndex is shown 1-based: index 0 of 12 files gives "1/ 12".
    add(kNumber, Format("%d/ %d", fileIndex + 1, fileCount));
    const platform::PathParts parts = platform::SplitPath(info.fileName);
    add(kFileName, parts.name + parts.extension);
    add(kFileSize, Format("%u bytes", static_cast<unsigned>(info.fileSize)));
    add(kFileDate, LocalTimeText(info.fileTime));
}

void AddShootingRows(std::vector<ExifRow>& rows, const PhotoInfo& info, UiLanguage language) {
    const auto add = [&](const UiText& label, std::string_view value) {
        rows.push_back({std::string(label.In(language)), std::string(value)});
    };
    const auto addIf = [&](const UiText& label, std::string_view value) {
        if (!value.empty()) add(label, value);
    };
    addIf(kCameraMake, info.cameraMake);
    addIf(kCameraModel, info.cameraModel);
    addIf(kSoftware, info.software);
    addIf(kOwnerName, info.ownerName);
    addIf(kDateTime, info.dateTime);
    // Both dimensions must be positive. The Color/BW row below also depends on this, so a photo
    // without a frame header shows neither row.
    const bool hasFrame = info.width > 0 && info.height > 0;
    if (hasFrame) add(kResolution, Format("%d x %d", info.width, info.height));
    if (info.orientation > 0 && info.orientation <= 8)
        add(kOrientation, kOrientationNames[info.orientation]);
    if (info.focalLength != 0) add(kFocalLength, Fixed(info.focalLength, 1) + "mm");
    if (info.exposureDenominator != 0 || info.exposureTime != 0)
        add(kExposureTime, ExposureText(info));
    if (info.apertureFNumber != 0) add(kAperture, Fixed(info.apertureFNumber, 1));
    // Values below 1 other than 0 read as "Auto"; %2d pads single digits to width two.
    if (info.isoEquivalent != 0)
        add(kIso, info.isoEquivalent < 1 ? std::string("Auto") : Format("%2d", info.isoEquivalent));
    if (!info.lensText.empty() || (info.lensMinFocal != 0 && info.lensMaxFocal != 0))
        add(kLens, LensText(info));
    // The sign picks the row: positive gives metres with two decimals, negative gives Infinity,
    // and 0 gives no row.
    if (info.distance > 0) add(kDistance, Fixed(info.distance, 2) + "m");
    if (info.distance < 0) add(kDistance, kInfinity.In(language));
    // Only a known frame with isColor 0 gets this row; colour images get none.
    if (hasFrame && info.isColor == 0) add(kColorBw, kBlackAndWhite.In(language));
    if (info.flashUsed >= 0) add(kFlash, info.flashUsed != 0 ? "Yes" : "No");
    // Values at or below -500 give no row; otherwise 0.3 prints as "EV0.3" and -1 as "EV-1.0".
    if (info.exposureBias > -500) add(kExposureBias, "EV" + Fixed(info.exposureBias, 1));
    addIf(kWhiteBalance, WhiteBalanceText(info));
    addIf(kMeteringMode, NameFor(kMeteringModes, info.meteringMode));
    addIf(kProgramMode, NameFor(kProgramModes, info.exposureProgram));
    addIf(kJpegQuality, QualityText(info));
    addIf(kSharpness, info.nikonSharpness);
    addIf(kFocusMode, info.nikonFocusMode);
    addIf(kColorSpace, info.nikonColorMode);
    std::string comment;
    // Line feeds are removed so the comment fits one row. The text is then cut to 2000 UTF-16
    // units without splitting a surrogate pair.
    for (char c : info.comments)
        if (c != '\n') comment += c;
    addIf(kComment, LimitUtf16Units(std::move(comment), 2000));
}

}  // namespace

std::vector<ExifRow> FillExifList(const PhotoInfo& info, int fileIndex, int fileCount,
                                  UiLanguage language) {
    std::vector<ExifRow> rows;
    AddFileRows(rows, info, fileIndex, fileCount, language);
    AddShootingRows(rows, info, language);
    return rows;
}

std::string ExifRowsAsText(const std::vector<ExifRow>& rows) {
    std::string text;
    for (const ExifRow& row : rows) text += row.label + " : " + row.value + "\n";
    return text;
}

}  // namespace km::metadata
