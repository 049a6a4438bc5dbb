/*
 * Reads Windows-style profile files: bytes become UTF-16 by their byte-order mark, as UTF-8 when
 * they convert back unchanged, else from a language's ANSI code page, and ParseText turns lines
 * into sections of entries whose names and keys are stored case-folded. Lookups fold the asked
 * names the same way, strip one pair of matching quotes and cut the answer to a count of UTF-16
 * units.
 */
#include "platform/profile_file.h"

#include <QChar>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/regular_file.h"

namespace km::platform {
namespace {

// The blanks Windows trims around names and values; 0x1A is the old end-of-file mark.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
           c == 0x1A;
}

std::u16string_view TrimLeft(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::u16string_view Trim(std::u16string_view text) { return TrimRight(TrimLeft(text)); }

// Names match without regard to case, so they are kept and looked up case-folded.
std::u16string Fold(std::u16string_view name) {
    std::u16string folded(Trim(name));
    for (char16_t& c : folded) {
        // Surrogate units are skipped, so characters outside the basic plane keep their case.
        if (c < 0xD800 || c > 0xDFFF) c = static_cast<char16_t>(QChar::toCaseFolded(char32_t{c}));
    }
    return folded;
}

// The buffer holds maxUnits units; a surrogate pair split by the cut loses its first half too.
std::u16string CutToUnits(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return std::u16string(text);
    std::size_t length = maxUnits;
    // With maxUnits 3, "ab" followed by a surrogate pair keeps only "ab", since the third unit is
    // the pair's high half.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    return std::u16string(text.substr(0, length));
}

std::u16string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');  // an odd last byte is dropped
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned first = bytes[2 * i], second = bytes[2 * i + 1];
        // Little-endian puts the low byte first: bytes 0x41 0x00 give u'A'.
        text[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return text;
}

std::u16string DecodeFileText(std::span<const std::uint8_t> bytes, UiLanguage ansiLanguage) {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (startsWith({0xFF, 0xFE})) return DecodeUtf16(bytes.subspan(2), false);
    if (startsWith({0xFE, 0xFF})) return DecodeUtf16(bytes.subspan(2), true);
    const bool utf8Marked = startsWith({0xEF, 0xBB, 0xBF});
    if (utf8Marked) bytes = bytes.subspan(3);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::u16string text = Utf8ToUtf16(raw);
    // A marked file stays UTF-8 even when malformed; unmarked bytes count as UTF-8 only when
    // converting back yields exactly the same bytes.
    if (utf8Marked || Utf16ToUtf8(text) == raw) return text;
    // Not valid UTF-8 (the round trip put U+FFFD somewhere): the ANSI code page's text.
    return Utf8ToUtf16(AnsiToUtf8(raw, ansiLanguage));
}

}  // namespace

ProfileFile ProfileFile::ParseText(std::u16string_view text) {
    ProfileFile profile;
    profile.loaded_ = true;
    Section* current = nullptr;  // lines before the first section belong to none
    while (!text.empty()) {
        // Both '\r' and '\n' end a line, so "\r\n" leaves an empty line between them that the
        // empty check below skips.
        const std::size_t end = std::min(text.find_first_of(u"\r\n"), text.size());
        std::u16string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line = Trim(line.substr(0, line.find(u'\0')));  // the C string ends at a NUL
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            // The last ']' closes the name, so "[a]b]" names section "a]b"; a '[' line without ']'
            // is read as a key line instead.
            const std::size_t close = line.rfind(u']');
            if (close != std::u16string_view::npos) {
                // Every header, even one that repeats a name, starts a new section that receives
                // the entries after it.
                current = &profile.sections_.emplace_back();
                current->foldedName = Fold(line.substr(1, close - 1));
                continue;
            }
        }
        const std::size_t equals = line.find(u'=');
        if (current == nullptr || equals == std::u16string_view::npos) continue;
        // The line is already trimmed on the right, so only the value's left needs trimming: "
        // Key = v " gives key "key" and value "v".
        current->entries.push_back(
            {Fold(line.substr(0, equals)), std::u16string(TrimLeft(line.substr(equals + 1)))});
    }
    return profile;
}

ProfileFile ProfileFile::Parse(std::span<const std::uint8_t> bytes, UiLanguage ansiLanguage) {
    return ParseText(DecodeFileText(bytes, ansiLanguage));
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path, UiLanguage ansiLanguage) {
    // A folder or a pipe is no profile; opening a pipe could wait forever.
    const auto bytes = ReadRegularFile(path, kProfileFileMaxBytes);
    // A failed read returns a default-constructed profile, while ParseText sets loaded_ for any
    // text, empty text included.
    if (!bytes) return {};
    return Parse(*bytes, ansiLanguage);
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path) {
    return Load(path, CurrentUiLanguage());
}

std::u16string ProfileFile::GetString16(std::u16string_view section, std::u16string_view key,
                                        std::u16string_view defaultValue,
                                        std::size_t maxUnits) const {
    const std::u16string foldedSection = Fold(section);
    const auto found = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) {
        return s.foldedName == foldedSection;
    });
    // Only the first section of a name is searched, as Windows does.
    if (found != sections_.end()) {
        const std::u16string foldedKey = Fold(key);
        for (const Entry& entry : found->entries) {
            // The first entry with the key wins; later duplicates in the section are never
            // returned.
            if (entry.foldedKey != foldedKey) continue;
            std::u16string_view value = entry.value;
            // A value 'x' or "x" gives x; a lone quote character, or ends that differ, is kept as
            // it is.
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return CutToUnits(value, maxUnits);
        }
    }
    // A missing section or key gives the default, trimmed on the right and cut like a found value.
    return CutToUnits(TrimRight(defaultValue), maxUnits);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t maxUnits) const {
    // maxUnits counts UTF-16 units, so a Hangul syllable takes one unit but a character outside
    // the basic plane takes two.
    return Utf16ToUtf8(GetString16(Utf8ToUtf16(section), Utf8ToUtf16(key),
                                   Utf8ToUtf16(defaultValue), maxUnits));
}

std::string GetProfileString(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t maxUnits) {
    // The file is read and parsed again on every call; one that cannot be read gives the default.
    return ProfileFile::Load(path).GetString(section, key, defaultValue, maxUnits);
}

}  // namespace km::platform
