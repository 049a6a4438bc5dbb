#include "metadata/exif_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "metadata/exif_parser.h"
#include "metadata/photo_info.h"
#include "platform/codepage.h"

namespace km::metadata {
namespace {

constexpr std::size_t kMaxUserCommentChars = 199;
constexpr std::size_t kMaxCommentSectionBytes = 2000;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool IsBlank(std::uint8_t byte) { return byte == 0 || byte == ' '; }

// Code units from offset up to a zero unit, little-endian whatever the block's order.
std::string Utf16LeText(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::u16string units;
    for (std::size_t i = offset; i + 1 < bytes.size() && units.size() < kMaxUserCommentChars;
         i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return platform::Utf16ToUtf8(units);
}

}  // namespace

std::string LimitUtf16Units(const std::string& utf8, std::size_t maxChars) {
    std::u16string wide = platform::Utf8ToUtf16(utf8);
    if (wide.size() <= maxChars) return utf8;
    std::size_t keep = maxChars;
    // A high surrogate as the last kept unit would be half a character.
    if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
    wide.resize(keep);
    return platform::Utf16ToUtf8(wide);
}

std::string ExifAnsiText(std::span<const std::uint8_t> bytes, std::size_t maxChars) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view ansi(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(end - bytes.begin()));
    return LimitUtf16Units(platform::AnsiToUtf8(ansi), maxChars);
}

std::string DecodeUserComment(std::span<const std::uint8_t> value) {
    if (StartsWith(value, "ASCII")) {
        // The code is "ASCII" and three zeros; writers pad the text's start differently.
        std::size_t start = 5;
        while (start < 10 && start < value.size() && IsBlank(value[start])) ++start;
        if (start >= value.size()) return {};
        return ExifAnsiText(value.subspan(start), kMaxUserCommentChars);
    }
    if (StartsWith(value, "UNICODE")) {
        // The text starts at byte 8; a leading zero or space unit is skipped whole, so a
        // first character whose low byte is zero (U+AC00) keeps its alignment.
        std::size_t start = 8;
        if (start + 1 < value.size() && IsBlank(value[start]) && value[start + 1] == 0) start += 2;
        return Utf16LeText(value, start);
    }
    return ExifAnsiText(value, kMaxUserCommentChars);
}

void ReadCommentSection(std::span<const std::uint8_t> section, PhotoInfo& info) {
    if (!info.comments.empty()) return;  // a UserComment wins
    const std::size_t end = std::min(section.size(), kMaxCommentSectionBytes);
    std::string text;
    for (std::size_t i = 2; i < end; ++i) {
        const std::uint8_t c = section[i];
        // Printable ASCII, line feeds and tabs; a CR before LF is dropped with the rest.
        if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') text.push_back(static_cast<char>(c));
    }
    info.comments = std::move(text);
}

void ReadFrameHeader(std::span<const std::uint8_t> sof, int marker, PhotoInfo& info) {
    if (sof.size() < 8) return;
    info.height = sof[3] << 8 | sof[4];
    info.width = sof[5] << 8 | sof[6];
    info.isColor = sof[7] == 3 ? 1 : 0;
    info.process = marker;
}

}  // namespace km::metadata
