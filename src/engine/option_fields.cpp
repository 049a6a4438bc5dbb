/*
 * Describes every conversion option in one constexpr table. Each entry names its member through a
 * variant of member pointers, its allowed range or code list, and a bilingual meaning. Access goes
 * through a FieldRef, which pairs a table entry with an instance index. FieldName spells each
 * instance, FindOptionField scans for a spelling, and the slot helpers turn the member pointer
 * into the int, colour or text to read or write. ValidateOptions walks the same table, replaces
 * each disallowed value with its default, and returns entries that DescribeReplacement turns into
 * messages. The rest gives range texts, folder-name rules and example output names.
 */
#include "engine/option_fields.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine_texts.h"
#include "engine/image_io.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace km::engine {
namespace {

using platform::UiLanguage;
using O = ConversionOptions;
using M = SignatureMark;

// The base builder; the wrappers below only fix some of its arguments. A non-empty codes list
// takes the place of the minimum-maximum check in IsAllowedNumber.
constexpr OptionField Field(std::string_view name, FieldMember member, long long minimum, long long maximum,
                            UiText meaning, std::span<const UiText> items = {}, std::span<const int> codes = {}) {
    OptionField field;
    field.name = name;
    field.member = member;
    field.minimum = minimum;
    field.maximum = maximum;
    field.meaning = meaning;
    field.items = items;
    field.codes = codes;
    return field;
}
constexpr OptionField Number(std::string_view name, FieldMember member, long long minimum, long long maximum,
                             UiText meaning, std::span<const UiText> items = {}) {
    return Field(name, member, minimum, maximum, meaning, items);
}
// Flags are numbers limited to 0 and 1.
constexpr OptionField Flag(std::string_view name, FieldMember member, UiText meaning) {
    return Number(name, member, 0, 1, meaning);
}
// For a text, maximum is the length limit and minimum stays 0.
constexpr OptionField Text(std::string_view name, FieldMember member, long long maxChars, UiText meaning) {
    return Field(name, member, 0, maxChars, meaning);
}
constexpr OptionField FolderName(std::string_view name, FieldMember member, UiText meaning) {
    // Folder names also get the character and dot rules of IsAllowedText, with a limit of 128
    // characters.
    OptionField field = Text(name, member, 128, meaning);
    field.folderName = true;
    return field;
}
constexpr OptionField Internal(OptionField field) {
    // FindOptionField skips such fields, so they cannot be set by name, yet ValidateOptions still
    // checks them.
    field.commandLine = false;
    return field;
}

// Codes and texts are taken from kRotationItems in the same order, so the nth text describes the
// nth code.
constexpr std::array<int, 5> kRotationCodes{kRotationItems[0].code, kRotationItems[1].code, kRotationItems[2].code,
                                            kRotationItems[3].code, kRotationItems[4].code};
constexpr std::array<UiText, 5> kRotationTexts{kRotationItems[0].text, kRotationItems[1].text,
                                               kRotationItems[2].text, kRotationItems[3].text,
                                               kRotationItems[4].text};
// markKind 0 is the image mark, and 1 and 2 are the two text mark kinds.
constexpr std::array<UiText, 3> kMarkKindNames{{
    {"image mark", "이미지 마크"}, kTextMarkKindNames[0], kTextMarkKindNames[1]}};
// Indexed by folderMode 0-2.
constexpr std::array<UiText, 3> kFolderModeNames{{
    {"a folder named firstFileFolderName under the first file's folder",
     "첫번째 파일이 속한 폴더 밑의 firstFileFolderName 폴더"},
    {"a folder named eachFileFolderName under each file's own folder",
     "각 파일이 속한 폴더 밑의 eachFileFolderName 폴더"},
    {"the folder outputPath", "outputPath 폴더"},
}};

// Ranges as the option pages allow them: the length edits hold four digits, the offset
// edits five characters, the level up-downs 1-3 and 1-9, the trackbars -30..30 and 1..100.
constexpr OptionField kFields[] = {
    // Resize page
    Flag("resizeEnabled", &O::resizeEnabled, {"resize the photo", "사진 크기 변경"}),
    Number("resizeAxis", &O::resizeAxis, 0, 1, {"axis whose length resizeLength sets", "resizeLength 로 길이를 정하는 축"},
           kResizeAxisNames),
    Number("resizeLength", &O::resizeLength, 0, 9999,
           {"length of that axis in pixels; the other axis keeps the proportions",
            "그 축의 길이(픽셀); 다른 축은 비율에 따라 정해짐"}),
    Flag("verticalResizeEnabled", &O::verticalResizeEnabled,
         {"vertical (portrait) photos use their own axis and length", "세로 사진은 따로 축과 길이를 씀"}),
    Number("verticalResizeAxis", &O::verticalResizeAxis, 0, 1, {"axis for vertical photos", "세로 사진의 축"},
           kResizeAxisNames),
    Number("verticalResizeLength", &O::verticalResizeLength, 0, 9999,
           {"length in pixels for vertical photos", "세로 사진의 길이(픽셀)"}),
    Flag("multiPassResize", &O::multiPassResize,
         {"resize in several passes (against aliasing)", "다단계 Resize (Aliasing 방지)"}),
    Number("resizeAlgorithm", &O::resizeAlgorithm, 0, 3, {"resize algorithm", "Resize 알고리즘"},
           kResizeAlgorithmNames),
    Flag("cropEnabled", &O::cropEnabled, {"crop the photo to cropRatio", "cropRatio 비율로 자르기"}),
    Number("cropRatio", &O::cropRatio, 0, 14, {"crop ratio", "Crop 비율"}, kCropRatioNames),
    Number("cropArea", &O::cropArea, 0, 4, {"the side that is cut", "Crop 영역"}, kCropAreaNames),
    // Frame page
    Text("frameFile", &O::frameFile, 519,
         {"frame skin: its name or definition file; empty for no frame",
          "액자 스킨: 이름 또는 정의 파일; 비우면 액자 없음"}),
    Flag("squareFrame", &O::squareFrame, {"Fixing frame to regular square", "액자를 정사각형으로 고정"}),
    Flag("keepResizeValue", &O::keepResizeValue,
         {"Always keep the resizing value: the length includes the frame",
          "Resize 크기를 항상 준수함: 길이에 액자 포함"}),
    // Effect page
    Flag("blurEnabled", &O::blurEnabled, {"blur", "Blur 효과"}),
    Number("blurLevel", &O::blurLevel, 1, 3, {"blur strength", "Blur 강도"}),
    Flag("sharpenEnabled", &O::sharpenEnabled, {"sharpen (unsharp mask)", "Sharpen 효과 (Unsharp Mask)"}),
    Number("sharpenLevel", &O::sharpenLevel, 1, 9, {"sharpening strength", "Sharpen 강도"}),
    Flag("embossEnabled", &O::embossEnabled, {"emboss", "Emboss 효과"}),
    Flag("autoLevel", &O::autoLevel, {"auto level", "Auto Level 효과"}),
    Flag("autoContrast", &O::autoContrast, {"auto contrast", "Auto Contrast 효과"}),
    Flag("negative", &O::negative, {"invert the colours", "Negative 효과 (Invert)"}),
    Flag("grayscale", &O::grayscale, {"greyscale (black and white)", "Grayscale 변환 (흑백)"}),
    Flag("brightnessEnabled", &O::brightnessEnabled, {"apply brightness", "brightness 적용"}),
    Number("brightness", &O::brightness, -30, 30, {"brightness change", "밝기 변화"}),
    Flag("contrastEnabled", &O::contrastEnabled, {"apply contrast", "contrast 적용"}),
    Number("contrast", &O::contrast, -30, 30, {"contrast change", "대비 변화"}),
    Flag("rotateEnabled", &O::rotateEnabled, {"apply rotation", "rotation 적용"}),
    Field("rotation", &O::rotation, 1, 270, {"turn, mirror or flip", "회전, 좌우 Mirror 또는 상하 Flip"},
          kRotationTexts, kRotationCodes),
    Flag("noAutoRotate", &O::noAutoRotate,
         {"Do not use Auto Rotate (the turn by the Exif orientation)", "자동회전 기능 끔 (Exif 방향에 따른 회전)"}),
    // Signature page: N is the mark, even N image mark N/2+1, odd N text mark (N+1)/2
    Flag("markEnabled", &O::markEnabled, {"mark N is drawn", "마크 N 사용"}),
    Number("markKind", &M::markKind, 0, 2, {"how the mark is drawn", "마크 그리기 방식"}, kMarkKindNames),
    Number("markPosition", &M::markPosition, 0, 8,
           {"anchor of the mark (number or name)", "마크 위치 (번호 또는 이름)"}, kMarkPositionTexts),
    Number("markOffsetX", &M::markOffsetX, -99999, 99999,
           {"horizontal offset from the anchor in pixels", "기준 위치에서 가로 이동(픽셀)"}),
    Number("markOffsetY", &M::markOffsetY, -99999, 99999,
           {"vertical offset from the anchor in pixels", "기준 위치에서 세로 이동(픽셀)"}),
    Field("markSource", &M::markSource, 0, SignatureMark::kSourceBytes - 1,
          {"image mark: picture file; text mark: text with placeholders (kelvamiron-cli placeholders)",
           "이미지 마크: 그림 파일; 텍스트 마크: 치환자를 넣을 수 있는 글 (kelvamiron-cli placeholders)"}),
    Number("markTransparency", &M::markTransparency, 0, 100, {"transparency in percent", "투명도(%)"}),
    Number("markTextClass", &M::markTextClass, 0, 4,
           {"text mark: custom text or a predefined Exif text", "텍스트 종류: 사용자 정의 또는 미리 정한 Exif 글"},
           kMarkTextClassNames),
    Field("markFont", &M::markFont, 0, SignatureMark::kFontBytes - 1,
          {"text mark font: face, size, Bold or not Bold, Italic or not Italic",
           "글꼴: 이름, 크기, Bold 또는 not Bold, Italic 또는 not Italic"}),
    Field("markColor", &M::markColor, 0, 0xFFFFFF, {"text colour", "글자 색"}),
    Flag("markShadow", &M::markShadow, {"draw a shadow", "그림자"}),
    Field("markShadowColor", &M::markShadowColor, 0, 0xFFFFFF, {"shadow colour", "그림자 색"}),
    Number("imageMarkWidth", &O::imageMarkWidth, 0, 9999,
           {"horizontal size of image mark N+1 in percent", "이미지 마크 N+1 의 가로 크기(%)"}),
    Number("imageMarkHeight", &O::imageMarkHeight, 0, 9999,
           {"vertical size of image mark N+1 in percent", "이미지 마크 N+1 의 세로 크기(%)"}),
    Internal(Number("imageMarkTab", &O::imageMarkTab, 0, 3,
                    {"image mark shown on the signature page", "서명 페이지에 보이는 이미지 마크"})),
    Internal(Number("textMarkTab", &O::textMarkTab, 0, 3,
                    {"text mark shown on the signature page", "서명 페이지에 보이는 텍스트 마크"})),
    // Output page
    Number("jpegQuality", &O::jpegQuality, 1, 100, {"JPEG quality", "JPEG 저장품질"}),
    Number("folderMode", &O::folderMode, 0, 2, {"where the results go", "저장 폴더"}, kFolderModeNames),
    FolderName("firstFileFolderName", &O::firstFileFolderName, {"folder name of folderMode 0", "folderMode 0 의 폴더 이름"}),
    FolderName("eachFileFolderName", &O::eachFileFolderName, {"folder name of folderMode 1", "folderMode 1 의 폴더 이름"}),
    Text("outputPath", &O::outputPath, 519, {"folder of folderMode 2", "folderMode 2 의 폴더"}),
    Flag("makeSubFolder", &O::makeSubFolder,
         {"with folderMode 2: save under a sub-folder named like the source's folder",
          "folderMode 2 에서 원본 폴더 이름의 서브폴더를 만들어 저장"}),
    Flag("renameFiles", &O::renameFiles,
         {"File name conversion: names from fileNamePrefix, namingScheme, fileNamePostfix",
          "파일명 일괄 변경: fileNamePrefix, namingScheme, fileNamePostfix 로 이름 짓기"}),
    Text("fileNamePrefix", &O::fileNamePrefix, 63, {"text before the generated name", "생성된 이름 앞의 글 (접두사)"}),
    Number("namingScheme", &O::namingScheme, 0, kNamingSchemeCount - 1, {"naming scheme", "파일명 규칙"},
           kNamingSchemeNames),
    Text("fileNamePostfix", &O::fileNamePostfix, 63, {"text after the generated name", "생성된 이름 뒤의 글 (접미사)"}),
    Flag("generateHtml", &O::generateHtml,
         {"write the HTML page kelvaMIRON.html beside the results", "결과 옆에 HTML 페이지 kelvaMIRON.html 생성"}),
    Text("htmlUrl", &O::htmlUrl, 259,
         {"URL path written before each picture name in the HTML page", "HTML 페이지에서 그림 이름 앞에 붙는 URL 경로"}),
    Number("fileType", &O::fileType, 0, kLastFileType, {"file type of the results", "파일형식"}, kFileTypeNames),
    Flag("noExif", &O::noExif, {"Do not save Exif Information", "Exif 정보 저장하지 않기"}),
    Flag("removeLocation", &O::removeLocation, kTextRemoveLocation),
    Flag("setDpi", &O::setDpi, {"write the resolution dpiChoice", "dpiChoice 의 해상도 기록"}),
    Number("dpiChoice", &O::dpiChoice, 0, 4, {"resolution in dots per inch", "해상도(DPI)"}, kDpiChoiceNames),
    Internal(Flag("photoPrintMode", &O::photoPrintMode,
                  {"photo-print mode, only from a stored configuration", "사진 인화 모드 (저장된 설정에서만)"})),
};

// Merges the lambdas in IntSlot into one visitor, so std::visit picks an overload by the member
// pointer's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for clang before 17, which does not deduce aggregate templates (the fuzz build).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The int a Number field's instance lives in; nullptr for colours and texts.
int* IntSlot(ConversionOptions& options, FieldRef ref) {
    // The generic lambda catches colour, text and mark-text members, so only int-backed members
    // give a slot. For array members and SignatureMark members, ref.index picks the element or the
    // mark.
    return std::visit(Overloaded{
                          [&](int O::*m) -> int* { return &(options.*m); },
                          [&](std::array<int, O::kMarkCount> O::*m) -> int* { return &(options.*m)[ref.index]; },
                          [&](std::array<int, 4> O::*m) -> int* { return &(options.*m)[ref.index]; },
                          [&](std::int32_t M::*m) -> int* { return &(options.marks[ref.index].*m); },
                          [](auto) -> int* { return nullptr; },
                      },
                      ref.field->member);
}

std::uint32_t* ColorSlot(ConversionOptions& options, FieldRef ref) {
    // Only uint32 SignatureMark members are colours; every other member gives nullptr.
    const auto* member = std::get_if<std::uint32_t M::*>(&ref.field->member);
    return member ? &(options.marks[ref.index].**member) : nullptr;
}

// Read-only access through the same slots.
ConversionOptions& Unconst(const ConversionOptions& options) { return const_cast<ConversionOptions&>(options); }

// Rejects the nine characters backslash, slash, colon, star, question mark, quote, less-than,
// greater-than and bar.
bool IsFolderNameCharacter(char c) { return std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos; }

std::string ColorText(long long value) {
    char text[24];
    const auto c = static_cast<std::uint32_t>(value);
    // Negative values are converted to unsigned and, like values above 0xFFFFFF, shown with all
    // eight hex digits.
    if (value < 0 || value > 0xFFFFFF) {
        std::snprintf(text, sizeof text, "COLORREF 0x%08X", c);  // not a colour: shown as stored
    } else {
        // Swaps the lowest and third bytes for display: a stored 0x0000FF is shown as 0xFF0000.
        std::snprintf(text, sizeof text, "0x%06X", (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    }
    return text;
}

// Long texts are shortened for messages; the character count tells how long they were.
std::string ShortText(const std::string& text) {
    // Counted in UTF-16 units, the same units IsAllowedText limits texts by.
    constexpr std::size_t kShown = 40;
    const std::u16string wide = platform::Utf8ToUtf16(text);
    if (wide.size() <= kShown) return "\"" + text + "\"";
    // For example, a text of 50 units shows its first 40 units, then ..." and (50).
    return "\"" + platform::Utf16ToUtf8(wide.substr(0, kShown)) + "...\" (" + std::to_string(wide.size()) + ")";
}

}  // namespace

// The span views the static table and stays valid for the whole program.
std::span<const OptionField> OptionFields() { return kFields; }

FieldKind KindOf(const OptionField& field) {
    // Flags and every int member fall through to Number.
    if (std::holds_alternative<std::uint32_t M::*>(field.member)) return FieldKind::Color;
    if (std::holds_alternative<std::string O::*>(field.member)) return FieldKind::Text;
    if (std::holds_alternative<std::array<char, M::kSourceBytes> M::*>(field.member) ||
        std::holds_alternative<std::array<char, M::kFontBytes> M::*>(field.member))
        return FieldKind::MarkText;
    return FieldKind::Number;
}

// Mark members and the per-mark int arrays both have kMarkCount instances.
int InstanceCount(const OptionField& field) {
    if (std::holds_alternative<int O::*>(field.member) || std::holds_alternative<std::string O::*>(field.member))
        return 1;
    if (std::holds_alternative<std::array<int, 4> O::*>(field.member)) return 4;
    return O::kMarkCount;
}

namespace {

bool IsInMark(const OptionField& field) {
    // True for SignatureMark members, which live in options.marks rather than in an array of
    // ConversionOptions itself.
    return InstanceCount(field) == O::kMarkCount &&
           !std::holds_alternative<std::array<int, O::kMarkCount> O::*>(field.member);
}

}  // namespace

// N stands for the instance number, giving "name", "marks.N.name" or "name.N".
std::string FieldPattern(const OptionField& field) {
    if (InstanceCount(field) == 1) return std::string(field.name);
    if (IsInMark(field)) return "marks.N." + std::string(field.name);
    return std::string(field.name) + ".N";
}

// For example, markPosition at index 3 gives "marks.3.markPosition", and imageMarkWidth at index 2
// gives "imageMarkWidth.2".
std::string FieldName(FieldRef ref) {
    const OptionField& field = *ref.field;
    if (InstanceCount(field) == 1) return std::string(field.name);
    if (IsInMark(field)) return "marks." + std::to_string(ref.index) + "." + std::string(field.name);
    return std::string(field.name) + "." + std::to_string(ref.index);
}

// Builds every instance's name and compares it, so the first match in table order wins. Internal
// fields are skipped, and an unknown name gives nullopt.
std::optional<FieldRef> FindOptionField(std::string_view fullName) {
    for (const OptionField& field : kFields) {
        if (!field.commandLine) continue;
        for (int i = 0; i < InstanceCount(field); ++i) {
            if (FieldName({&field, i}) == fullName) return FieldRef{&field, i};
        }
    }
    return std::nullopt;
}

long long NumberOf(const ConversionOptions& options, FieldRef ref) {
    // Ints are tried first, then colours; text fields give 0.
    if (const int* slot = IntSlot(Unconst(options), ref)) return *slot;
    if (const std::uint32_t* slot = ColorSlot(Unconst(options), ref)) return *slot;
    return 0;
}

void SetNumber(ConversionOptions& options, FieldRef ref, long long value) {
    // Nothing is range-checked here, and the casts narrow the value. Ranges are checked by
    // IsAllowedNumber.
    if (int* slot = IntSlot(options, ref)) *slot = static_cast<int>(value);
    if (std::uint32_t* slot = ColorSlot(options, ref)) *slot = static_cast<std::uint32_t>(value);
}

std::string TextOf(const ConversionOptions& options, FieldRef ref) {
    const OptionField& field = *ref.field;
    // A ConversionOptions string comes back as stored. Mark texts go through SourceText or
    // FontText with the current UI language.
    if (const auto* m = std::get_if<std::string O::*>(&field.member)) return options.**m;
    const SignatureMark& mark = options.marks[ref.index];
    const UiLanguage language = platform::CurrentUiLanguage();
    if (std::holds_alternative<std::array<char, M::kSourceBytes> M::*>(field.member)) return mark.SourceText(language);
    if (std::holds_alternative<std::array<char, M::kFontBytes> M::*>(field.member)) return mark.FontText(language);
    return {};
}

bool SetText(ConversionOptions& options, FieldRef ref, const std::string& text) {
    const OptionField& field = *ref.field;
    // Returns false for non-text fields. For mark texts, whatever the mark's setter returns is
    // passed on.
    if (const auto* m = std::get_if<std::string O::*>(&field.member)) {
        options.**m = text;
        return true;
    }
    SignatureMark& mark = options.marks[ref.index];
    const UiLanguage language = platform::CurrentUiLanguage();
    if (std::holds_alternative<std::array<char, M::kSourceBytes> M::*>(field.member)) return mark.SetSourceText(text, language);
    if (std::holds_alternative<std::array<char, M::kFontBytes> M::*>(field.member)) return mark.SetFontText(text, language);
    return false;
}

bool IsAllowedNumber(const OptionField& field, long long value) {
    // With codes present, the range is ignored: rotation's 1..270 admits only the listed codes,
    // not every number between.
    if (!field.codes.empty()) return std::ranges::find(field.codes, value) != field.codes.end();
    return value >= field.minimum && value <= field.maximum;
}

bool IsAllowedText(const OptionField& field, std::string_view text) {
    // Mark texts are bounded in bytes, up to their record size less one. Other texts are bounded
    // in UTF-16 units.
    if (KindOf(field) == FieldKind::MarkText) return static_cast<long long>(text.size()) <= field.maximum;
    if (static_cast<long long>(platform::Utf8ToUtf16(text).size()) > field.maximum) return false;
    if (!field.folderName) return true;
    // The name of one new folder: anything else would put results somewhere else.
    return !text.empty() && text != "." && text != ".." && std::ranges::all_of(text, IsFolderNameCharacter);
}

std::string ValueText(const ConversionOptions& options, FieldRef ref) {
    // Texts are returned unquoted and in full; ValidateOptions shortens them itself.
    switch (KindOf(*ref.field)) {
        case FieldKind::Number: return std::to_string(NumberOf(options, ref));
        case FieldKind::Color: return ColorText(NumberOf(options, ref));
        case FieldKind::Text: return TextOf(options, ref);
        case FieldKind::MarkText: return TextOf(options, ref);
    }
    return {};
}

std::string RangeText(const OptionField& field, UiLanguage language) {
    const bool korean = language == UiLanguage::Korean;
    switch (KindOf(field)) {
        case FieldKind::Number: {
            // "-30..30" reads better than "-30-30".
            const std::string_view to = field.minimum < 0 ? ".." : "-";
            // Gives "0-9999" for resizeLength and "-30..30" for brightness.
            if (field.codes.empty()) return std::to_string(field.minimum) + std::string(to) + std::to_string(field.maximum);
            std::string text;
            // Code lists are shown comma-separated instead of a range.
            for (const int code : field.codes) text += (text.empty() ? "" : ", ") + std::to_string(code);
            return text;
        }
        case FieldKind::Color: return "0x000000-0xFFFFFF";
        case FieldKind::Text: {
            const std::string count = std::to_string(field.maximum);
            if (field.folderName) {
                return korean ? "최대 " + count + "자, 비우지 않고 . .. \\ / : * ? \" < > | 없이"
                              : "at most " + count + " characters, not empty, not . or .., none of \\ / : * ? \" < > |";
            }
            return korean ? "최대 " + count + "자" : "at most " + count + " characters";
        }
        case FieldKind::MarkText: {
            const std::string count = std::to_string(field.maximum);
            // Mark texts are limited in bytes of the current language's ANSI code page, so that
            // page is named.
            return korean ? "최대 " + count + "바이트 (" + std::string(platform::AnsiCodePageName(language)) + ")"
                          : "at most " + count + " bytes in " + std::string(platform::AnsiCodePageName(language));
        }
    }
    return {};
}

std::string DescribeReplacement(const ReplacedValue& replaced, UiLanguage language) {
    // The range is worded in the chosen language. Value and replacement arrive already formatted
    // by ValidateOptions.
    const std::string range = RangeText(*replaced.field, language);
    if (language == UiLanguage::Korean) {
        return replaced.name + ": " + replaced.value + " 은(는) 허용되지 않는 값입니다 (" + range + "). 기본값 " +
               replaced.replacement + " 을(를) 대신 씁니다.";
    }
    return replaced.name + ": " + replaced.value + " is not allowed (" + range + "); the default " +
           replaced.replacement + " is used instead.";
}

ConversionOptions DefaultOptions(UiLanguage language, const std::filesystem::path& programFolder) {
    ConversionOptions defaults;
    // ResetOptions fills every default; only outputPath depends on where the program lives.
    ResetOptions(defaults, language);
    defaults.outputPath = programFolder.string();
    return defaults;
}

// Checks every instance of every field except mark texts, replaces each disallowed value with the
// same instance's value from defaults, and returns one entry per replacement in table order.
std::vector<ReplacedValue> ValidateOptions(ConversionOptions& options, const ConversionOptions& defaults) {
    std::vector<ReplacedValue> replaced;
    for (const OptionField& field : kFields) {
        const FieldKind kind = KindOf(field);
        if (kind == FieldKind::MarkText) continue;  // a record text always fits its record
        for (int i = 0; i < InstanceCount(field); ++i) {
            const FieldRef ref{&field, i};
            const bool text = kind == FieldKind::Text;
            // Text fields go through IsAllowedText; numbers, flags and colours through
            // IsAllowedNumber.
            if (text ? IsAllowedText(field, TextOf(options, ref)) : IsAllowedNumber(field, NumberOf(options, ref)))
                continue;
            // The name and both value texts are taken before the value is changed, so the entry
            // shows the rejected value.
            ReplacedValue entry{&field, FieldName(ref), ValueText(options, ref), ValueText(defaults, ref)};
            if (text) {
                entry.value = ShortText(entry.value);
                entry.replacement = ShortText(entry.replacement);
                SetText(options, ref, TextOf(defaults, ref));
            } else {
                // For example, a brightness of 50 is outside -30..30 and takes the brightness from
                // defaults.
                SetNumber(options, ref, NumberOf(defaults, ref));
            }
            replaced.push_back(std::move(entry));
        }
    }
    return replaced;
}

std::optional<int> MarkPositionFromName(std::string_view name) {
    // Only ASCII letters are folded, on both sides of the comparison. The result is the name's
    // index in kMarkPositionNames.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < kMarkPositionNames.size(); ++i) {
        if (std::ranges::equal(name, kMarkPositionNames[i], {}, lower)) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string NamingSchemeExample(int scheme, const LocalDate& today) {
    ConversionOptions options;
    // A default-constructed ConversionOptions with renaming switched on, so every other naming
    // setting keeps its constructed value.
    options.renameFiles = 1;
    options.namingScheme = scheme;
    return ExampleOutputName(options, today);
}

std::string ExampleOutputName(const ConversionOptions& options, const LocalDate& today) {
    // A fixed sample path and shot time make the example depend only on the options and today.
    // Only the file name part is returned.
    const std::filesystem::path photo = "/photos/IMG_0042.JPG";
    const auto shot = [](const std::filesystem::path&) { return std::string("2018:03:01 22:12:30"); };
    return BuildOutputPath(options, photo, photo, 0, today, shot).filename().string();
}

std::string CleanFolderName(std::string_view name) {
    // Strips leading spaces only. For a name of spaces alone, find_first_not_of gives npos and the
    // whole name is dropped.
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    std::string clean;
    for (const char c : name)
        if (IsFolderNameCharacter(c)) clean += c;
    // "." and ".." would name the folder itself or its parent, not a folder of their own.
    if (clean.empty() || clean == "." || clean == "..") return "output";
    return clean;
}

}  // namespace km::engine
