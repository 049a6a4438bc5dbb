// Profile ("ini") files read the way Windows' private-profile functions read them: sections in
// brackets, "key=value" lines, names compared without regard to case, the first match wins,
// values trimmed and cut to a fixed buffer. The file is parsed once; lookups never fail.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_language.h"

namespace km::platform {

/// The value buffer of the profile functions: 260 characters less the terminating NUL.
inline constexpr std::size_t kProfileValueUnits = 259;
/// Bytes read from a profile file at most; the rest of a larger file is ignored.
inline constexpr std::size_t kProfileFileMaxBytes = 1024 * 1024;  // definitions are a few kilobytes

class ProfileFile {
public:
    /// An empty profile: every lookup gives its default.
    ProfileFile() = default;

    /// Reads the file at path. UTF-16 (LE or BE) and UTF-8 with a BOM are taken as marked; text
    /// without a BOM is UTF-8 when it is valid UTF-8, otherwise the ANSI code page of
    /// ansiLanguage. A file that cannot be read (missing, a folder, no access) gives an empty
    /// profile.
    static ProfileFile Load(const std::filesystem::path& path, UiLanguage ansiLanguage);
    /// The same in the code page of CurrentUiLanguage().
    static ProfileFile Load(const std::filesystem::path& path);
    /// Parses file bytes; any bytes are accepted (NULs end a line's text, an odd last byte of
    /// UTF-16 is dropped).
    static ProfileFile Parse(std::span<const std::uint8_t> bytes, UiLanguage ansiLanguage);

    /// True when the file was read (even if it holds no section).
    bool IsLoaded() const { return loaded_; }

    /// The value of key in the first section named section (both compared without regard to
    /// case, surrounding blanks ignored); blanks around the value and one pair of matching
    /// surrounding quotes ('…' or "…") removed; cut to maxUnits UTF-16 units. A missing section
    /// or key gives defaultValue less its trailing blanks, cut the same way. UTF-8.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue = {},
                          std::size_t maxUnits = kProfileValueUnits) const;
    /// The same in UTF-16.
    std::u16string GetString16(std::u16string_view section, std::u16string_view key,
                               std::u16string_view defaultValue = {},
                               std::size_t maxUnits = kProfileValueUnits) const;

private:
    struct Entry {
        std::u16string foldedKey;
        std::u16string value;
    };
    struct Section {
        std::u16string foldedName;
        std::vector<Entry> entries;
    };
    static ProfileFile ParseText(std::u16string_view text);

    std::vector<Section> sections_;
    bool loaded_ = false;
};

/// One value read from the file at path, as ProfileFile::GetString; for a single lookup.
std::string GetProfileString(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue = {},
                             std::size_t maxUnits = kProfileValueUnits);

}  // namespace km::platform
