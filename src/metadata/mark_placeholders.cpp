#include "metadata/mark_placeholders.h"

#include <algorithm>

#include "platform/codepage.h"

namespace km::metadata {
namespace {

// East Asian wide ranges that occur in our texts: Hangul, CJK, full-width forms.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

std::string PadTo(std::string text, std::size_t columns) {
    const std::size_t width = DisplayWidth(text);
    if (width < columns) text.append(columns - width, ' ');
    return text;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // the second half of a pair adds nothing
        width += IsWide(unit) ? 2 : 1;
    }
    return width;
}

std::vector<std::string> PlaceholderHelpLines(platform::UiLanguage language) {
    std::size_t tokenWidth = 0, meaningWidth = 0;
    for (const Placeholder& p : kPlaceholders) {
        tokenWidth = std::max(tokenWidth, p.text.size());
        // A note is as long as it is; it must not push the examples of every line out.
        if (p.token != MarkToken::Note) meaningWidth = std::max(meaningWidth, DisplayWidth(p.meaning.In(language)));
    }
    const std::string_view exampleWord = language == platform::UiLanguage::Korean ? "예. " : "Ex. ";
    std::vector<std::string> lines;
    for (const Placeholder& p : kPlaceholders) {
        std::string line(6, ' ');
        line += p.token == MarkToken::Note ? std::string(tokenWidth + 2, ' ') : PadTo(std::string(p.text), tokenWidth) + ": ";
        const std::string_view meaning = p.meaning.In(language);
        const std::string_view example = p.example.In(language);
        if (example.empty()) {
            line += meaning;
        } else {
            line += PadTo(std::string(meaning), meaningWidth) + " (" + std::string(exampleWord) + std::string(example) + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace km::metadata
