/*
 * Reads the metadata of one photo into a PhotoInfo and, if asked, writes its Exif thumbnail to a
 * file. ReadPhotoMetadata runs the steps in order: StartRecord resets the record, the JPEG section
 * loader fills it (or the platform decoder's Exif block does for HEIF or WebP), and Exif sections
 * are scanned for location data. The sections are then cleared, so every pointer into them is
 * reset first. Only after that, when enabled, Exiv2 supplies lens texts, the colour profile and
 * more location keys. Lens texts from several keys gather in LensCandidates, which picks one by
 * priority; DescribeLens cleans it and parses its focal range.
 */
#include "metadata/photo_metadata_reader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <mutex>
#include <vector>

#include "metadata/exif_location.h"
#include "metadata/exif_text.h"
#include "metadata/jpeg_sections.h"
#include "platform/codepage.h"
#include "platform/graphics/color_management.h"
#include "platform/graphics/image_decode.h"
#include "platform/regular_file.h"

namespace km::metadata {
namespace {

// The 64-unit capacity of lensText minus its terminating zero.
constexpr std::size_t kLensTextUnits = 63;
constexpr std::size_t kColorSpaceUnits = 31;
constexpr std::size_t kTiffStart = 8;  // [length 2]["Exif" 0 0][TIFF header]

// ASCII only: bytes of other code pages pass unchanged, so case-insensitive comparison here never
// folds accented or double-byte characters.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The search resumes after the inserted text, so a replacement that contains the searched text
// ("mm F" to "mm f/") cannot loop forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "%d/%d" the way sscanf reads it: a value that is not there stays 0.
void ReadRational(std::string_view token, int& numerator, int& denominator) {
    // from_chars rejects a leading '+' and any leading blank, so the '+' is skipped by hand; on
    // failure out is left as it was, which keeps the caller's 0.
    const auto readInt = [](std::string_view& rest, int& out) {
        std::size_t skip = !rest.empty() && rest.front() == '+' ? 1 : 0;
        int value = 0;
        const auto [end, error] =
            std::from_chars(rest.data() + skip, rest.data() + rest.size(), value);
        if (error != std::errc()) return false;
        out = value;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        return true;
    };
    // A numerator that does not parse leaves the denominator unread as well: "abc" leaves both at
    // 0.
    if (!readInt(token, numerator)) return;
    if (token.empty() || token.front() != '/') return;
    token.remove_prefix(1);
    readInt(token, denominator);
}

// Blanks are the six C-locale whitespace characters; text after maxTokens tokens is ignored.
std::vector<std::string_view> SplitBlanks(std::string_view text, std::size_t maxTokens) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (tokens.size() < maxTokens) {
        at = text.find_first_not_of(" \t\n\r\f\v", at);
        if (at == std::string_view::npos) break;
        // The last token has no blank after it; find_first_of then gives npos, which min clamps to
        // the end.
        const std::size_t end = std::min(text.find_first_of(" \t\n\r\f\v", at), text.size());
        tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// Whole millimetres of a run of digits, blanks and dots, the way atoi reads it.
int WholeNumber(std::string_view text) {
    // Stops at the first byte that is not a digit, so "18.5" gives 18 and "  35" gives 35; the
    // bound ends reading once the value reaches a million, so an int cannot overflow. All blanks
    // or empty give 0.
    std::size_t at = text.find_first_not_of(' ');
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]) && value < 1000000; ++at)
        value = value * 10 + (text[at] - '0');
    return static_cast<int>(value);
}

// "18-55" from 0 ends at 2, on the '-'.
std::size_t NumberRunEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && (IsDigit(text[at]) || text[at] == ' ' || text[at] == '.')) ++at;
    return at;
}

// Where the range starts: the match is "mm" after a digit or space, else "/F", else "/f".
std::optional<std::size_t> FindRangeAnchor(std::string_view text) {
    for (std::size_t at = text.find("mm"); at != std::string_view::npos;
         at = text.find("mm", at + 1))
        if (at > 0 && (IsDigit(text[at - 1]) || text[at - 1] == ' ')) return at;
    for (std::string_view mark : {"/F", "/f"})
        if (const std::size_t at = text.find(mark); at != std::string_view::npos) return at;
    return std::nullopt;
}

}  // namespace

// "180/10 550/10 35/10 56/10" gives minFocal 18, maxFocal 55, f-numbers 3.5 and 5.6, hence
// "18-55mm f/3.5-5.6". Fewer than four tokens, a token without '/', or a focal length that is not
// positive gives nullopt; tokens after the fourth are ignored.
std::optional<std::string> FormatLensRange(std::string_view fourRationals) {
    const std::vector<std::string_view> tokens = SplitBlanks(fourRationals, 4);
    if (tokens.size() < 4) return std::nullopt;
    for (std::string_view token : tokens)
        if (token.find('/') == std::string_view::npos) return std::nullopt;
    int values[8] = {};
    for (int i = 0; i < 4; ++i) ReadRational(tokens[i], values[2 * i], values[2 * i + 1]);

    // Integer division truncates: 245/10 is 24 mm. A zero denominator gives 0, which the next line
    // rejects.
    const auto whole = [](int n, int d) { return d > 0 ? n / d : 0; };
    const int minFocal = whole(values[0], values[1]);
    const int maxFocal = whole(values[2], values[3]);
    if (minFocal <= 0 || maxFocal <= 0) return std::nullopt;
    const auto real = [](int n, int d) { return d > 0 ? static_cast<double>(n) / d : 0.0; };
    const double f1 = real(values[4], values[5]), f2 = real(values[6], values[7]);
    // Decided from the rational itself: 40/10 has no remainder and prints "4", 56/10 prints "5.6".
    const bool fractional1 = values[5] > 0 && values[4] % values[5] != 0;
    const bool fractional2 = values[7] > 0 && values[6] % values[7] != 0;

    char buffer[96];
    int length = minFocal == maxFocal
                     ? std::snprintf(buffer, sizeof buffer, "%dmm", minFocal)
                     : std::snprintf(buffer, sizeof buffer, "%d-%dmm", minFocal, maxFocal);
    std::string text(buffer, static_cast<std::size_t>(length));
    // With either aperture 0 (for example "0/0") only the focal range is written.
    if (f1 > 0 && f2 > 0) {
        // The decimals show only where the f-number has a fraction: f/4 but f/5.6.
        const auto fixed = [](double value, bool fractional) {
            char number[32];
            const auto result = std::to_chars(number, number + sizeof number, value,
                                              std::chars_format::fixed, fractional ? 1 : 0);
            return std::string(number, result.ptr);
        };
        text += " f/" + fixed(f1, fractional1);
        // Equal f-numbers print once: "50mm f/1.8".
        if (f1 != f2) text += "-" + fixed(f2, fractional2);
    }
    return text;
}

// Suffixes are compared without regard to case. Only Exif gives ColorSpace, LensType, LensID and
// the Nikon tag; only XMP gives LensInfo; ".Lens" and ".LensModel" come from both.
LensKey ClassifyLensKey(std::string_view key, bool isXmp) {
    if (!isXmp && key == "Exif.Photo.ColorSpace") return LensKey::ColorSpace;
    if (EndsWithIgnoringCase(key, ".Lens")) return LensKey::Lens;
    if (EndsWithIgnoringCase(key, ".LensModel")) return LensKey::LensModel;
    if (isXmp) return EndsWithIgnoringCase(key, ".LensInfo") ? LensKey::XmpLensInfo : LensKey::None;
    if (EndsWithIgnoringCase(key, ".LensType")) return LensKey::LensType;
    if (EndsWithIgnoringCase(key, ".LensID")) return LensKey::LensId;
    if (EndsWithIgnoringCase(key, ".Nikon1.0x0084")) return LensKey::NikonLensInfo;
    return LensKey::None;
}

// A later key of the same kind overwrites an earlier one.
void LensCandidates::Store(LensKey kind, bool isXmp, std::string value) {
    switch (kind) {
        case LensKey::Lens:
            // Nikon prints "18-70mm F3.5-4.5"; the rest of the program writes f-numbers as f/.
            if (!isXmp) ReplaceAll(value, "mm F", "mm f/");
            lens = std::move(value);
            break;
        case LensKey::LensModel: lensModel = std::move(value); break;
        case LensKey::LensType: lensType = std::move(value); break;
        case LensKey::LensId: lensId = std::move(value); break;
        // A value that is not four rationals is kept as it was read.
        case LensKey::NikonLensInfo: nikonLensInfo = FormatLensRange(value).value_or(value); break;
        case LensKey::XmpLensInfo: xmpLensInfo = FormatLensRange(value).value_or(value); break;
        case LensKey::ColorSpace:
            colorSpace = LimitUtf16Units(std::move(value), kColorSpaceUnits);
            break;
        case LensKey::None: break;
    }
}

namespace {
// Exiv2 prints a code it has no name for as the number in brackets, "(0)": no lens name.
bool IsUnnamedValue(std::string_view text) {
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    return std::all_of(text.begin() + 1, text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// The first candidate in this priority order that is non-empty, named and has a plausible range
// wins, cut to 63 UTF-16 units; empty when none qualifies.
std::string LensCandidates::Choose() const {
    for (const std::string* text :
         {&lensModel, &lens, &lensType, &xmpLensInfo, &lensId, &nikonLensInfo})
        if (!text->empty() && !IsUnnamedValue(*text) && HasPossibleFocalRange(*text))
            return LimitUtf16Units(*text, kLensTextUnits);
    return {};
}

// A text with no recognisable range still passes; only a range with a zero minimum or a maximum
// below the minimum ("70-18mm") is refused.
bool HasPossibleFocalRange(std::string_view lensText) {
    const std::optional<LensRange> range = FindLensRange(CleanLensText(lensText));
    return !range || (range->minFocal > 0 && range->maxFocal >= range->minFocal);
}

// "18.0-55.0 mm" becomes "18-55 mm" and then "18-55mm"; texts of one byte or none are returned
// unchanged.
std::string CleanLensText(std::string_view lensText) {
    if (lensText.size() <= 1) return std::string(lensText);
    std::string text;
    for (std::size_t i = 0; i < lensText.size(); ++i) {
        if (lensText[i] == '.' && i + 1 < lensText.size() && lensText[i + 1] == '0') {
            ++i;  // "18.0" is 18: the ".0" says nothing
            continue;
        }
        text += lensText[i];
    }
    if (text.size() > 2) {
        ReplaceAll(text, " mm", "mm");
        ReplaceAll(text, " - ", "-");
    }
    return text;
}

// "EF-S18-55mm f/3.5-5.6 IS": the anchor is the "mm", the walk back stops at 'S', the range is cut
// at the space after "f/" and reads "18-55mm f/3.5-5.6", with minFocal 18 and maxFocal 55.
std::optional<LensRange> FindLensRange(std::string_view lensText) {
    const std::optional<std::size_t> anchor = FindRangeAnchor(lensText);
    if (!anchor) return std::nullopt;
    // Back over the numbers before the match: "EF-S18-55mm" starts its range at "18".
    std::size_t start = *anchor;
    while (start > 0) {
        const char c = lensText[start - 1];
        if (!IsDigit(c) && c != ' ' && c != '-' && c != '.') break;
        --start;
    }
    // A range found as " 50mm" or ".50mm" starts at the digit.
    if (start < *anchor && (lensText[start] == '.' || lensText[start] == ' ')) ++start;

    std::string_view range = lensText.substr(start);
    // The first 'f' or 'F' followed by '/' or a digit marks the f-number; the range ends at the
    // next space after it, or at the end of the text when none follows.
    for (std::size_t i = 0; i + 1 < range.size(); ++i) {
        const bool fNumber =
            (range[i] == 'f' || range[i] == 'F') && (range[i + 1] == '/' || IsDigit(range[i + 1]));
        if (!fNumber) continue;
        if (const std::size_t space = range.find(' ', i); space != std::string_view::npos)
            range = range.substr(0, space);
        break;
    }

    LensRange result;
    result.text = std::string(range);
    // Without a '-' after the first number the lens is a prime: maxFocal equals minFocal.
    const std::size_t firstEnd = NumberRunEnd(range, 0);
    result.minFocal = WholeNumber(range.substr(0, firstEnd));
    result.maxFocal = result.minFocal;
    if (firstEnd < range.size() && range[firstEnd] == '-') {
        const std::size_t secondEnd = NumberRunEnd(range, firstEnd + 1);
        result.maxFocal = WholeNumber(range.substr(firstEnd + 1, secondEnd - firstEnd - 1));
    }
    return result;
}

// Without a profile, an unstated colour space or one whose text contains "sRGB" counts as sRGB;
// with a profile the colour-space text is not consulted.
bool IsSrgbColorSpace(std::span<const std::uint8_t> iccProfile, std::string_view colorSpace) {
    if (iccProfile.empty())
        return colorSpace.empty() || colorSpace.find("sRGB") != std::string_view::npos;
    // A version 4 profile keeps its description in UTF-16, so ask lcms2 as well as the bytes.
    constexpr std::string_view kName = "sRGB";
    const bool bytesNameIt = std::search(iccProfile.begin(), iccProfile.end(), kName.begin(),
                                         kName.end()) != iccProfile.end();
    return bytesNameIt || platform::IccProfileNamesSrgb(iccProfile);
}

namespace {

// call_once keeps the setup to one run even when several threads read photos at once.
void SetUpExiv2Once() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);  // a broken photo is not worth a console line
        Exiv2::XmpParser::initialize();
    });
}

// Exif texts come in the camera's 8-bit code page; XMP is UTF-8 by definition.
std::string FromMetadataText(const std::string& text, bool isXmp) {
    return isXmp ? text : platform::AnsiToUtf8(text);
}

template <typename Container>
void WalkLensKeys(const Container& data, const Exiv2::ExifData& exifData, bool isXmp,
                  LensCandidates& candidates) {
    // Keys are handled in container order, so with duplicate kinds the last one stored wins.
    for (const auto& datum : data) {
        const LensKey kind = ClassifyLensKey(datum.key(), isXmp);
        if (kind == LensKey::None) continue;
        // LensModel is taken raw; the others as Exiv2 interprets them (lens tables, rationals).
        const std::string value =
            kind == LensKey::LensModel ? datum.toString() : datum.print(&exifData);
        candidates.Store(kind, isXmp, FromMetadataText(value, isXmp));
    }
}

struct Exiv2Findings {
    LensCandidates candidates;
    std::vector<std::uint8_t> iccProfile;
    int locationKinds = 0;  // from the keys Exiv2 decoded: maker notes, XMP and IPTC included
};

template <typename Container>
int LocationKindsOf(const Container& data) {
    int kinds = 0;
    for (const auto& datum : data) {
        if (const int kind = LocationKindOfKey(datum.key()); kind != 0 && datum.size() > 0) {
            const std::string value = datum.toString();
            if (value.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos) kinds |= kind;
        }
    }
    return kinds;
}

// Everything Exiv2 tells about the lens and the colours. An exception ends the walk; what
// was found before it still counts.
Exiv2Findings ReadWithExiv2(const std::filesystem::path& path) {
    SetUpExiv2Once();
    Exiv2Findings found;
    // Exiv2 opens the file itself; anything but a regular file could block it.
    if (!platform::CanReadRegularFile(path)) return found;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.string());
        if (image.get() == nullptr) return found;
        image->readMetadata();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            if (icc->pData_ != nullptr && icc->size_ > 0)
                found.iccProfile.assign(icc->pData_, icc->pData_ + icc->size_);
        }
        const Exiv2::ExifData& exifData = image->exifData();
        WalkLensKeys(exifData, exifData, false, found.candidates);
        WalkLensKeys(image->xmpData(), exifData, true, found.candidates);
        found.locationKinds = LocationKindsOf(exifData) | LocationKindsOf(image->xmpData()) |
                              LocationKindsOf(image->iptcData());
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return found;
}

// The same for an Exif block that came out of a HEIF or WebP container, with its profile.
Exiv2Findings ReadExifBlockWithExiv2(std::span<const std::uint8_t> tiff, std::vector<std::uint8_t> iccProfile) {
    SetUpExiv2Once();
    Exiv2Findings found;
    found.iccProfile = std::move(iccProfile);
    if (tiff.empty()) return found;
    try {
        Exiv2::ExifData exifData;
        Exiv2::ExifParser::decode(exifData, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        WalkLensKeys(exifData, exifData, false, found.candidates);
        found.locationKinds = LocationKindsOf(exifData);
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    return found;
}

// 0 when the time cannot be read; file_clock is converted to the system clock so the count is
// seconds since 1970.
std::int64_t FileTimeSeconds(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// 0 when the size cannot be read.
std::uint32_t FileSize(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint32_t>(size);
}

// Starts a fresh record for path; the lens fields of an earlier read of the same file stay,
// because the carry-over re-reads under the same name and must not lose Exiv2's findings.
void StartRecord(PhotoInfo& info, const std::filesystem::path& path) {
    PhotoInfo kept;
    if (EqualsIgnoringCase(info.fileName, path.string())) {
        kept.lensText = std::move(info.lensText);
        kept.lensRangeText = std::move(info.lensRangeText);
        kept.lensMinFocal = info.lensMinFocal;
        kept.lensMaxFocal = info.lensMaxFocal;
    }
    info = std::move(kept);
    info.exposureBias = -900;
    info.flashUsed = -1;
    info.meteringMode = -1;
    info.fileSize = FileSize(path);
    info.fileTime = FileTimeSeconds(path);
    info.fileName = path.string();
}

// Must run while the sections live, since thumbnailLocation points into them; false when there is
// no thumbnail or the write fails.
bool WriteThumbnail(const PhotoInfo& info, const std::filesystem::path& out) {
    if (info.thumbnailLocation == nullptr || info.thumbnailSize <= 0) return false;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(info.thumbnailLocation), info.thumbnailSize);
    return static_cast<bool>(file);
}

// A chosen candidate replaces lensText only when non-empty; otherwise the text already there (from
// the sections or kept by StartRecord) is cleaned and parsed. The range fields change only when a
// range is found.
void DescribeLens(PhotoInfo& info, const LensCandidates& candidates) {
    if (std::string chosen = candidates.Choose(); !chosen.empty())
        info.lensText = std::move(chosen);
    info.lensText = CleanLensText(info.lensText);
    if (const std::optional<LensRange> range = FindLensRange(info.lensText)) {
        info.lensRangeText = range->text;
        info.lensMinFocal = range->minFocal;
        info.lensMaxFocal = range->maxFocal;
    }
}

}  // namespace

std::string Exiv2Version() { return Exiv2::versionString(); }

bool ReadPhotoMetadata(const std::filesystem::path& path, bool extractThumbnail,
                       const std::filesystem::path& thumbnailOut, bool useExiv2, PhotoInfo& info) {
    // This shortcut compares names exactly, while StartRecord ignores case when keeping lens
    // fields.
    if (!extractThumbnail && info.metadataComplete && info.fileName == path.string()) return true;
    StartRecord(info, path);

    JpegSections sections;
    SectionSinks sinks;
    sinks.info = &info;
    // Fails for a file that is not a JPEG; the platform decoder is tried next.
    bool ok = sections.LoadFile(path, WantMetadata, sinks);
    std::optional<platform::EmbeddedMetadata> embedded;
    if (!ok && (embedded = platform::ReadEmbeddedMetadata(path))) {
        // A HEIF or WebP has no frame header: its size is the picture's as shown.
        info.width = embedded->width;
        info.height = embedded->height;
        info.isColor = 1;
        sections.AddExifBlock(embedded->exif, sinks);
        ok = true;
    }
    // Only the first Exif section is scanned; its result replaces locationKinds. Without one, the
    // 0 from StartRecord stays.
    for (const JpegSection& section : sections.Sections()) {
        if (!IsExifSection(section)) continue;
        info.locationKinds = FindLocationInExif(std::span(section.data).subspan(kTiffStart));
        break;
    }
    info.hasLocation = info.locationKinds != 0 ? 1 : 0;
    // A thumbnail that cannot be written makes the whole read report failure.
    if (ok && extractThumbnail) ok = WriteThumbnail(info, thumbnailOut);
    // Both point into the sections, which end here.
    info.thumbnailLocation = nullptr;
    info.dateTimeLocation = nullptr;
    sections.Clear();
    // On failure, when extracting a thumbnail or with Exiv2 off, metadataComplete stays 0, so the
    // next call reads the file again.
    if (!ok || extractThumbnail || !useExiv2) return ok;

    const Exiv2Findings found = embedded ? ReadExifBlockWithExiv2(embedded->exif, embedded->iccProfile)
                                         : ReadWithExiv2(path);
    info.isSrgb = IsSrgbColorSpace(found.iccProfile, found.candidates.colorSpace) ? 1 : 0;
    // Or-ed, so Exiv2's keys add to what the section scan found and never remove it.
    info.locationKinds |= found.locationKinds;
    info.hasLocation = info.locationKinds != 0 ? 1 : 0;
    DescribeLens(info, found.candidates);
    info.metadataComplete = 1;
    return true;
}

}  // namespace km::metadata
