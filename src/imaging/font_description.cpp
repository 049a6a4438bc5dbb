/*
 * Reads and writes font descriptions of the form "face, size, Bold|not Bold weight, Italic|not
 * Italic". Parsing splits the text at commas into a fixed number of fields, trims leading blanks
 * from all but the face, and cuts each field to the code page's byte limit. It then reads the size
 * as a clamped integer, bold and italic as exact case-blind words, and the weight as the number
 * after a blank. Building goes the other way: it converts a UTF-8 face to the code page and
 * rejects any face the parser could not read back whole.
 */
#include "imaging/font_description.h"

#include <array>
#include <climits>
#include <cstdio>

#include "platform/codepage.h"

namespace km::imaging {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII A-Z is lowered; every other byte, including multibyte ones, must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// atoi without its undefined overflow: optional sign, digits, stop at anything else;
// leading blanks are skipped as atoi does.
int ReadInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

using Fields = std::array<std::string_view, kFontFieldCount>;

Fields SplitFields(std::string_view text, platform::CodePage codePage) {
    Fields fields{};
    std::size_t start = 0;
    // Missing fields stay empty: "Arial, 10" leaves fields 2 and 3 empty, giving bold false,
    // weight 0 and italic false. A trailing comma gives an empty last field.
    for (int index = 0; index < kFontFieldCount && start <= text.size(); ++index) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view field = text.substr(start, end - start);
        // A CP949 trail byte is never a comma or a blank, so byte searches are safe here.
        if (index > 0) field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
        fields[index] = field.substr(0, platform::AnsiPrefixLength(field, kFontFieldMaxBytes, codePage));
        start = end + 1;
    }
    return fields;
}

// The weight follows the first blank, or the second when "not" comes first ("not Bold 400").
int ReadWeight(std::string_view field) {
    std::size_t blank = field.find(' ');
    if (blank == std::string_view::npos) return 0;
    // "not Bold 400": the first blank is at 3 and is followed by 'B', so the blank at 8 is used
    // and 400 is read. In "Bold 700" the digit follows the first blank.
    if (blank + 1 >= field.size() || !IsDigit(field[blank + 1]))
        blank = field.find(' ', blank + 1);
    if (blank == std::string_view::npos || blank + 1 >= field.size()) return 0;
    return ReadInteger(field.substr(blank + 1));
}

// ", -2147483648, not Bold -2147483648, not Italic" is the longest tail, so any face the
// parser keeps whole also fits the stored field.
constexpr std::size_t kLongestTail = 47;
static_assert(kFontFieldMaxBytes + kLongestTail <= kFontDescriptionMaxBytes);

}  // namespace

FontDescription ParseFontDescription(std::string_view ansi, platform::UiLanguage language) {
    return ParseFontDescription(ansi, platform::AnsiCodePage(language));
}

FontDescription ParseFontDescription(std::string_view text, platform::CodePage codePage) {
    const Fields fields = SplitFields(text, codePage);
    FontDescription font;
    font.face = std::string(fields[0]);
    font.sizePoints = ReadInteger(fields[1]);
    // This needs the whole field to be "Bold", so the formatted "Bold 700" parses as bold false
    // with weight 700. DrawsBold still holds through the weight test.
    font.bold = EqualsNoCase(fields[2], "Bold");
    font.weight = ReadWeight(fields[2]);
    font.italic = EqualsNoCase(fields[3], "Italic");
    return font;
}

int EffectiveWeight(const FontDescription& font) {
    // A weight of 0 means none was read.
    if (font.weight != 0) return font.weight;
    return font.bold ? 700 : 400;
}

bool DrawsBold(const FontDescription& font) { return font.bold || font.weight >= 600; }

std::string FormatFontDescription(std::string_view face, int sizePoints, int weight,
                                  bool italic) {
    char tail[64];
    // The word "Bold" is written only for exactly 700; 800 comes out as "not Bold 800".
    std::snprintf(tail, sizeof tail, ", %d, %s %d, %s", sizePoints,
                  weight == 700 ? "Bold" : "not Bold", weight,
                  italic ? "Italic" : "not Italic");
    return std::string(face) + tail;
}

std::string FormatFontDescription(const FontDescription& font) {
    return FormatFontDescription(font.face, font.sizePoints, EffectiveWeight(font), font.italic);
}

std::optional<std::string> BuildFontDescriptionAnsi(std::string_view faceUtf8, int sizePoints,
                                                    int weight, bool italic,
                                                    platform::UiLanguage language) {
    return BuildFontDescriptionAnsi(faceUtf8, sizePoints, weight, italic, platform::AnsiCodePage(language));
}

std::optional<std::string> BuildFontDescriptionAnsi(std::string_view faceUtf8, int sizePoints, int weight,
                                                    bool italic, platform::CodePage codePage) {
    const std::string face = platform::Utf8ToAnsi(faceUtf8, codePage);
    // A comma would split the face into extra fields when parsed. The size cap keeps the face
    // within one field, and with the static_assert above, the whole description within its limit.
    if (face.size() > kFontFieldMaxBytes || face.find(',') != std::string::npos)
        return std::nullopt;
    return FormatFontDescription(face, sizePoints, weight, italic);
}

}  // namespace km::imaging
