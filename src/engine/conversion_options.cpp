/*
 * Turns SignatureMark records into a fixed 688-byte storage layout and back, stores their source
 * and font texts in an ANSI code page or UTF-8 with the code page noted in the record, and fills,
 * resets and adjusts ConversionOptions. ToBytes and FromBytes go through the kMarkLayout table,
 * which the static_asserts check at compile time. The text setters all end in SetTexts, which
 * picks one code page for both texts and changes the mark only when both fit.
 * ParkPrintModeAfterLoad saves four user values before forcing them in print mode, and
 * RestorePrintModeBeforeSave puts them back only when they were parked.
 */
#include "engine/conversion_options.h"

#include <algorithm>
#include <string_view>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace km::engine {
namespace {

// The stored SignatureMark record, byte by byte. It is a storage format, so the layout is
// written down here rather than taken from the compiler's struct layout.
struct FieldSlot {
    std::size_t offset;
    std::size_t size;
};
// Indexes into kMarkLayout, in the same order as its entries; the offset check below fails if the
// two drift apart.
enum MarkField {
    kKind, kPosition, kOffsetX, kOffsetY, kSource, kTransparency, kTextClass, kFont,
    kColor, kShadow, kShadowColor, kCodePage, kMarkFieldCount
};
// Each field starts where the one before ends: the 520-byte source runs from 16 to 536, the
// 128-byte font from 544 to 672, and the last field ends at 684 + 4 = 688.
constexpr std::array<FieldSlot, kMarkFieldCount> kMarkLayout{{
    {0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, SignatureMark::kSourceBytes}, {536, 4}, {540, 4},
    {544, SignatureMark::kFontBytes}, {672, 4}, {676, 4}, {680, 4}, {684, 4},
}};

// Runs at compile time and rejects any gap or overlap between fields, and any total other than
// kRecordSize.
constexpr bool FieldsFollowEachOther() {
    std::size_t next = 0;
    for (const FieldSlot& slot : kMarkLayout) {
        if (slot.offset != next) return false;
        next = slot.offset + slot.size;
    }
    return next == SignatureMark::kRecordSize;
}
// Compares every table offset with the expected list, so that reordering the enum or the table
// cannot go unnoticed.
constexpr bool OffsetsAre(std::array<std::size_t, kMarkFieldCount> expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (kMarkLayout[i].offset != expected[i]) return false;
    return true;
}
static_assert(OffsetsAre({0, 4, 8, 12, 16, 536, 540, 544, 672, 676, 680, 684}));
static_assert(FieldsFollowEachOther(), "no gap or overlap, 688 bytes in all");
static_assert(kMarkLayout[kSource].size == 520 && kMarkLayout[kFont].size == 128);

// Little-endian, whatever the host's byte order: 0x01020304 at offset 4 becomes bytes 04 03 02 01
// at positions 4 to 7.
void PutU32(SignatureMark::Record& bytes, MarkField field, std::uint32_t value) {
    const std::size_t at = kMarkLayout[field].offset;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads the four bytes back in the order PutU32 wrote them, so a round trip gives the same value.
std::uint32_t GetU32(const SignatureMark::Record& bytes, MarkField field) {
    const std::size_t at = kMarkLayout[field].offset;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

template <std::size_t N>
void PutText(SignatureMark::Record& bytes, MarkField field, const std::array<char, N>& text) {
    static_assert(N > 0);
    // Copies the whole array, trailing NULs included, so the stored field holds nothing beyond the
    // text and its padding.
    std::copy(text.begin(), text.end(), bytes.begin() + kMarkLayout[field].offset);
}

template <std::size_t N>
void GetText(const SignatureMark::Record& bytes, MarkField field, std::array<char, N>& text) {
    // Always reads N bytes, whatever text length the stored bytes hold.
    const auto from = bytes.begin() + kMarkLayout[field].offset;
    std::copy(from, from + N, text.begin());
    // A field filled to its last byte loses that byte: a 128-byte font field keeps at most 127
    // characters.
    text.back() = '\0';  // a stored text without its NUL must not run into the next field
}

template <std::size_t N>
std::string TextUpToNul(const std::array<char, N>& text) {
    // Stops at the first NUL, or takes all N bytes if there is none.
    return std::string(text.data(), std::find(text.begin(), text.end(), '\0') - text.begin());
}

template <std::size_t N>
bool StoreText(std::array<char, N>& text, const std::string& ansi) {
    // On failure the array is left as it was; with N = 128, texts of up to 127 bytes are accepted.
    if (ansi.size() >= N) return false;  // the NUL needs a byte too
    // Clearing first removes the tail of a longer earlier text.
    text.fill('\0');
    std::copy(ansi.begin(), ansi.end(), text.begin());
    return true;
}

// Text marks pick their entry by i / 2, so marks 2 and 3 both take entry 1.
constexpr std::array<std::uint32_t, 4> kTextMarkColors{0x0000B0, 0xB00000, 0x00B000, 0xB0B000};
constexpr std::array<std::uint32_t, 4> kTextMarkShadowColors{0x000070, 0x700000, 0x007000,
                                                             0x707000};
constexpr std::string_view kDefaultFontEnglish = "Tahoma, 20, not Bold, not Italic";
constexpr std::string_view kDefaultFontKorean = "굴림, 20, not Bold, not Italic";

}  // namespace

SignatureMark::Record SignatureMark::ToBytes() const {
    // Starts from zeroed bytes, so no byte of the record is left unset.
    Record bytes{};
    PutU32(bytes, kKind, static_cast<std::uint32_t>(markKind));
    PutU32(bytes, kPosition, static_cast<std::uint32_t>(markPosition));
    // Signed values keep their two's-complement bits: -5 is stored as 0xFFFFFFFB and FromBytes
    // casts it back to -5.
    PutU32(bytes, kOffsetX, static_cast<std::uint32_t>(markOffsetX));
    PutU32(bytes, kOffsetY, static_cast<std::uint32_t>(markOffsetY));
    PutText(bytes, kSource, markSource);
    PutU32(bytes, kTransparency, static_cast<std::uint32_t>(markTransparency));
    PutU32(bytes, kTextClass, static_cast<std::uint32_t>(markTextClass));
    PutText(bytes, kFont, markFont);
    PutU32(bytes, kColor, markColor);
    PutU32(bytes, kShadow, static_cast<std::uint32_t>(markShadow));
    PutU32(bytes, kShadowColor, markShadowColor);
    PutU32(bytes, kCodePage, markCodePage);
    return bytes;
}

SignatureMark SignatureMark::FromBytes(const Record& bytes) {
    SignatureMark mark;
    mark.markKind = static_cast<std::int32_t>(GetU32(bytes, kKind));
    mark.markPosition = static_cast<std::int32_t>(GetU32(bytes, kPosition));
    mark.markOffsetX = static_cast<std::int32_t>(GetU32(bytes, kOffsetX));
    mark.markOffsetY = static_cast<std::int32_t>(GetU32(bytes, kOffsetY));
    GetText(bytes, kSource, mark.markSource);
    mark.markTransparency = static_cast<std::int32_t>(GetU32(bytes, kTransparency));
    mark.markTextClass = static_cast<std::int32_t>(GetU32(bytes, kTextClass));
    GetText(bytes, kFont, mark.markFont);
    mark.markColor = GetU32(bytes, kColor);
    mark.markShadow = static_cast<std::int32_t>(GetU32(bytes, kShadow));
    mark.markShadowColor = GetU32(bytes, kShadowColor);
    // Whatever else a record holds there (written as 0 before) names no code page.
    const std::uint32_t codePage = GetU32(bytes, kCodePage);
    // A number that names no known code page becomes 0, the value SetTexts stores for pure-ASCII
    // records.
    mark.markCodePage = platform::CodePageFromNumber(codePage) ? codePage : 0;
    return mark;
}

std::string SignatureMark::SourceAnsi() const { return TextUpToNul(markSource); }
std::string SignatureMark::FontAnsi() const { return TextUpToNul(markFont); }
bool SignatureMark::SetSourceAnsi(const std::string& ansi) { return StoreText(markSource, ansi); }
bool SignatureMark::SetFontAnsi(const std::string& ansi) { return StoreText(markFont, ansi); }

platform::CodePage SignatureMark::TextCodePage(platform::UiLanguage language) const {
    // Uses the code page named in the record, otherwise the ANSI code page of the given UI
    // language.
    return platform::CodePageFromNumber(markCodePage).value_or(platform::AnsiCodePage(language));
}

std::string SignatureMark::SourceText(platform::UiLanguage language) const {
    return platform::AnsiToUtf8(SourceAnsi(), TextCodePage(language));
}

std::string SignatureMark::FontText(platform::UiLanguage language) const {
    return platform::AnsiToUtf8(FontAnsi(), TextCodePage(language));
}

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void SignatureMark::NameCodePage(platform::UiLanguage language) {
    // Leaves the mark alone when it already names a code page, or when both texts are ASCII and
    // read the same in any code page.
    if (markCodePage != 0 || (IsAscii(SourceAnsi()) && IsAscii(FontAnsi()))) return;
    // From here on the bytes decode with this code page even under a different UI language.
    markCodePage = platform::CodePageNumber(platform::AnsiCodePage(language));
}

bool SignatureMark::SetTexts(std::string_view sourceUtf8, std::string_view fontUtf8, platform::UiLanguage language) {
    // The ANSI form where it holds both texts, so that older programs read them too.
    const platform::CodePage ansi = platform::AnsiCodePage(language);
    const platform::CodePage codePage =
        platform::AnsiCanHold(sourceUtf8, ansi) && platform::AnsiCanHold(fontUtf8, ansi) ? ansi : platform::CodePage::Utf8;
    // Works on a copy, so a text that does not fit leaves the whole mark unchanged.
    SignatureMark changed = *this;
    // If either text cannot be held by the language's ANSI code page, both are stored as UTF-8,
    // since the record names one code page for both.
    if (!changed.SetSourceAnsi(platform::Utf8ToAnsi(sourceUtf8, codePage)) ||
        !changed.SetFontAnsi(platform::Utf8ToAnsi(fontUtf8, codePage)))
        return false;
    // ASCII reads the same in every code page: such a record stays as older programs wrote it.
    changed.markCodePage = IsAscii(sourceUtf8) && IsAscii(fontUtf8) ? 0 : platform::CodePageNumber(codePage);
    *this = changed;
    return true;
}

bool SignatureMark::SetSourceText(std::string_view utf8, platform::UiLanguage language) {
    // The font text is decoded and re-encoded with the new source, because the two texts can
    // switch code page together.
    return SetTexts(utf8, FontText(language), language);
}

bool SignatureMark::SetFontText(std::string_view utf8, platform::UiLanguage language) {
    return SetTexts(SourceText(language), utf8, language);
}

void ApplyOptionDefaults(ConversionOptions& options) {
    ApplyOptionDefaults(options, platform::CurrentUiLanguage());
}

// Sets only the fields listed here; ResetOptions clears the record first when every other field
// must be zero too.
void ApplyOptionDefaults(ConversionOptions& options, platform::UiLanguage language) {
    options.resizeEnabled = 1;
    options.resizeLength = 640;
    options.resizeAlgorithm = 2;
    options.keepResizeValue = 1;
    options.resizeAxis = 0;
    options.verticalResizeEnabled = 0;
    options.verticalResizeAxis = 0;
    options.verticalResizeLength = 640;
    options.jpegQuality = 95;
    options.folderMode = 0;
    options.makeSubFolder = 1;
    options.fileType = 0;

    const std::string_view font = language == platform::UiLanguage::Korean ? kDefaultFontKorean : kDefaultFontEnglish;
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        SignatureMark& mark = options.marks[i];
        // Marks that are not text marks get kind 0; text marks get kind 1, the language's default
        // font and their pair's colours.
        if (!ConversionOptions::IsTextMark(i)) {
            mark.markKind = 0;
            continue;
        }
        mark.markKind = 1;
        mark.SetFontText(font, language);
        mark.markColor = kTextMarkColors[i / 2];
        mark.markShadowColor = kTextMarkShadowColors[i / 2];
    }
    options.imageMarkWidth.fill(100);
    options.imageMarkHeight.fill(100);

    options.fileNamePrefix = "work-";
    options.blurLevel = 1;
    options.sharpenLevel = 4;
    options.rotation = 90;
    options.htmlUrl = "http://";
    options.firstFileFolderName = "output";
    options.eachFileFolderName = "output";
    options.photoPrintMode = 0;
    options.printModeSavedValid = 0;
    options.brightnessEnabled = 0;
    options.contrastEnabled = 0;
    options.brightness = 0;
    options.contrast = 0;
}

void ResetOptions(ConversionOptions& options) { ResetOptions(options, platform::CurrentUiLanguage()); }

void ResetOptions(ConversionOptions& options, platform::UiLanguage language) {
    // A fresh record is the cleared one (every field without a default is zero or empty).
    options = ConversionOptions{};
    ApplyOptionDefaults(options, language);
    // The output folder defaults to the program's own folder.
    options.outputPath = platform::ProgramFolder().string();
}

void ApplyPrintModeForcing(ConversionOptions& options) {
    // Only print mode 1 forces values; in any other mode the options are left as they are.
    if (options.photoPrintMode != 1) return;
    options.resizeEnabled = 0;
    options.cropEnabled = 1;
    options.keepResizeValue = 1;
    options.squareFrame = 0;
}

void ParkPrintModeAfterLoad(ConversionOptions& options) {
    // Outside print mode the flag is cleared, so values parked earlier can never be put back
    // before a save.
    if (options.photoPrintMode != 1) {
        options.printModeSavedValid = 0;
        return;
    }
    // The user's values are parked before ApplyPrintModeForcing overwrites them.
    options.printModeSaved = {options.resizeEnabled, options.cropEnabled,
                              options.keepResizeValue, options.squareFrame};
    options.printModeSavedValid = 1;
    ApplyPrintModeForcing(options);
}

void RestorePrintModeBeforeSave(ConversionOptions& options) {
    // Without parked values there is nothing of the user's to put back.
    if (options.photoPrintMode != 1 || options.printModeSavedValid != 1) return;
    // The forced values are undone so that the stored options hold the user's own choices.
    options.resizeEnabled = options.printModeSaved.resizeEnabled;
    options.cropEnabled = options.printModeSaved.cropEnabled;
    options.keepResizeValue = options.printModeSaved.keepResizeValue;
    options.squareFrame = options.printModeSaved.squareFrame;
}

int ComputeStepsPerFile(const ConversionOptions& options) {
    // Base steps: 4 without resizing, 7 for a single-pass resize, 11 for a multi-pass one.
    // Example: resizing on in one pass, algorithm 2, grayscale on and nothing else gives 7 + 1
    // (sharpen) + 1 = 9.
    int steps = !options.resizeEnabled ? 4 : options.multiPassResize ? 11 : 7;
    // Bicubic resizing sharpens by itself, which is a step of its own.
    const bool sharpens = options.sharpenEnabled || options.resizeAlgorithm == 2;
    // Each option that is on adds one step; brightness and contrast count only when they are
    // enabled and their value is not zero.
    for (const bool step : {options.autoLevel != 0, options.autoContrast != 0,
                            options.blurEnabled != 0, options.embossEnabled != 0, sharpens,
                            options.grayscale != 0, options.negative != 0,
                            options.rotateEnabled != 0,
                            options.brightnessEnabled != 0 && options.brightness != 0,
                            options.contrastEnabled != 0 && options.contrast != 0})
        steps += step ? 1 : 0;
    return steps;
}

}  // namespace km::engine
