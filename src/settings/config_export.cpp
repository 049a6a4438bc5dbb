/*
 * Writes the settings store out as an XML key file and reads such a file back into the store.
 * Export reads the whole tree under kStoreParentKey into an ExportedKey inside one read
 * transaction; WriteKeyFile then opens one k element per path component, walks the keys depth
 * first and polls stopRequested every 50 keys, in the ANSI code page when every name and text fits
 * it, else in UTF-8. Import first checks the whole file for well-formed UTF-8 to choose the
 * decoding, then ReadKeyFile scans it line by line, tracking the most recent k name as the current
 * key and handing each value under a store key to a callback. ImportConfiguration's callback
 * writes those values in one transaction opened at the first value and committed only when every
 * write succeeded; lines of unknown form or under other keys are counted, machine-local values
 * dropped silently.
 */
#include "settings/config_export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/text_format.h"
#include "platform/codepage.h"
#include "platform/regular_file.h"
#include "settings/settings_store.h"
#include "settings/xml_writer.h"

namespace km::settings {
namespace {

// The export reads kStoreParentKey as a whole, so the base key must be its direct child for the
// application values to reach the file; the build fails otherwise.
static_assert(kBaseKey.substr(0, kBaseKey.rfind('\\')) == kStoreParentKey,
              "the file carries the parent of the base key");

// Case-insensitive comparison by way of platform::FoldName on both sides; used for the file
// extension, value names and key names alike.
bool EqualNoCase(std::string_view a, std::string_view b) { return platform::FoldName(a) == platform::FoldName(b); }

// Little-endian byte pairs become UTF-16 units and an odd last byte is dropped, so {0x41, 0x00,
// 0x42} gives u"A". NULs are kept; callers cut at them themselves.
std::u16string Utf16Units(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    units.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    return units;
}

// Two lowercase digits per byte, separated by single blanks with none at either end: {0x0a, 0xff}
// gives "0a ff", no bytes give an empty text. DecodeHexPairs reads this layout back.
std::string HexPairs(const std::vector<std::uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 3);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) text += ' ';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// The first `count` bytes as one number; little-endian unless bigEndian, missing bytes 0.
std::uint64_t Number(const std::vector<std::uint8_t>& data, std::size_t count, bool bigEndian) {
    // Trace: bytes 34 12 with count 4, little-endian, visit positions 3, 2, 1, 0; the two missing
    // positions add zero bytes, giving 0x00001234. Big-endian visits 0..3 and gives 0x34120000.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = bigEndian ? i : count - 1 - i;
        value = value << 8 | (at < data.size() ? data[at] : 0);
    }
    return value;
}

// REG_MULTI_SZ: the NUL-separated strings joined by CRLF, stopping at the first empty string,
// which ends the list. "a", NUL, "b", NUL, NUL gives "a", CRLF, "b"; data that starts with a NUL
// gives an empty text.
std::string MultiText(const std::vector<std::uint8_t>& data) {
    const std::u16string units = Utf16Units(data);
    std::string text;
    std::size_t start = 0;
    while (start < units.size() && units[start] != 0) {
        std::size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos) end = units.size();
        if (!text.empty()) text += "\r\n";
        text += platform::Utf16ToUtf8(std::u16string_view(units).substr(start, end - start));
        // Steps over the NUL; when the last string had no terminator, start passes the end and the
        // loop stops.
        start = end + 1;
    }
    return text;
}

// State shared by the recursive ExportKey calls: keyCount counts every key visited across the
// whole tree, so the stop poll is spaced by keys, not by depth.
struct ExportRun {
    XmlWriter& writer;
    const std::function<bool()>& stopRequested;
    long keyCount = 0;
};

void WriteValue(XmlWriter& writer, const platform::RegistryValue& value) {
    const std::string text = ExportedValueText(value);
    // An unnamed value with no data (an unset default value) is left out of the file.
    if (value.name.empty() && value.data.empty()) return;
    const std::string name = value.name.empty() ? "(Default)" : value.name;
    XmlElement element("v");
    element.SetAttribute("name", text.empty() ? EscapeXmlText(name) : name);
    element.SetAttribute("value", EscapeXmlText(text));
    // REG_SZ, REG_NONE and unknown types get no type attribute, which the reader takes to mean
    // text.
    if (const std::string_view type = ExportedTypeName(value.type); !type.empty())
        element.SetAttribute("type", type);
    writer.EmptyElement(element);
}

// False when the export was stopped.
bool ExportKey(ExportRun& run, const ExportedKey& key, bool isStart) {
    // Set only when a start tag was written, so the matching end tag is written exactly once and
    // empty keys stay self-closed.
    bool started = false;
    // The start key's own element is not written: WriteKeyFile has already opened one k element
    // per component of the key path, the last of which stands for this key.
    if (!isStart) {
        XmlElement element("k");
        element.SetAttribute("name", EscapeXmlText(key.name));
        if (!key.values.empty() || !key.subKeys.empty()) {
            run.writer.StartElement(element);
            started = true;
        } else {
            run.writer.EmptyElement(element);
        }
    }
    // The post-increment makes the poll fire at keys 0, 50, 100, … after the key's line went out;
    // returning false unwinds every level without closing their elements.
    if (run.keyCount++ % 50 == 0 && run.stopRequested && run.stopRequested()) return false;
    std::vector<const platform::RegistryValue*> values;
    for (const auto& value : key.values) values.push_back(&value);
    // Values go out in case-insensitive name order; stable_sort keeps the enumeration order of
    // names that fold alike.
    std::stable_sort(values.begin(), values.end(),
                     [](const platform::RegistryValue* a, const platform::RegistryValue* b) {
                         return platform::FoldName(a->name) < platform::FoldName(b->name);
                     });
    for (const platform::RegistryValue* value : values) WriteValue(run.writer, *value);
    // Sub-keys keep the order ReadKeyForExport received them in; a stop deep in the tree ends
    // every caller too.
    for (const auto& subKey : key.subKeys)
        if (!ExportKey(run, subKey, false)) return false;
    if (started) run.writer.EndElement("k");
    return true;
}

// Splits on backslashes and keeps empty parts: "a\b" gives {a, b}, an empty path one empty part, a
// trailing backslash an empty last part. The views point into path, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

// Only the three characters that would end a double-quoted attribute, start an entity or start a
// tag are replaced; '>' and apostrophes pass through. ReadKeyFile undoes exactly these three.
std::string EscapeXmlText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '"')
            escaped += "&quot;";
        else if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    return escaped;
}

std::string ExportedValueText(const platform::RegistryValue& value) {
    std::array<char, 64> buffer{};
    switch (value.type) {
        case platform::kRegSz:
        case kRegExpandSz:
        case kRegNone:
        case kRegLink: {
            std::u16string units = Utf16Units(value.data);
            // find gives npos when there is no NUL, and the min then keeps every unit.
            units.resize(std::min(units.size(), units.find(u'\0')));
            return platform::Utf16ToUtf8(units);
        }
        case kRegMultiSz:
            return MultiText(value.data);
        case platform::kRegDword:
        case kRegDwordBigEndian: {
            // Big-endian double words are turned into their number here, so the text reads as for
            // REG_DWORD: bytes ff ff ff ff give "0xffffffff (-1)", the signed reading in
            // parentheses.
            const auto number = static_cast<std::uint32_t>(Number(value.data, 4, value.type == kRegDwordBigEndian));
            std::snprintf(buffer.data(), buffer.size(), "0x%08x (%d)", number, static_cast<std::int32_t>(number));
            return buffer.data();
        }
        case kRegQword:
            // Quad words as 16 hex digits only, little-endian, with short data padded by zeros in
            // Number.
            std::snprintf(buffer.data(), buffer.size(), "0x%016llx",
                          static_cast<unsigned long long>(Number(value.data, 8, false)));
            return buffer.data();
        default:
            // REG_BINARY, the resource lists and any unknown type as blank-separated hex pairs.
            return HexPairs(value.data);
    }
}

std::string_view ExportedTypeName(std::uint32_t type) {
    switch (type) {
        case kRegExpandSz: return "REG_EXPAND_SZ";
        case platform::kRegBinary: return "REG_BINARY";
        case platform::kRegDword:
        // The big-endian type is labelled REG_DWORD because its text already holds the plain
        // number.
        case kRegDwordBigEndian: return "REG_DWORD";
        case kRegMultiSz: return "REG_MULTI_SZ";
        case kRegResourceList: return "REG_RESOURCE_LIST";
        case kRegResourceRequirementsList: return "REG_RESOURCE_REQUIREMENTS_LIST";
        case kRegQword: return "REG_QWORD";
        // A link's data is read as UTF-16 text like REG_SZ, and is labelled as such.
        case kRegLink: return "REG_SZ";
        default: return {};
    }
}

ExportTarget ChooseExportTarget(std::string_view chosenPath) {
    constexpr std::string_view kExtension = ".reg";
    // Five bytes or five characters: equal here, since the path must end in ".reg".
    if (chosenPath.size() >= 5 && EqualNoCase(chosenPath.substr(chosenPath.size() - kExtension.size()), kExtension))
        return {std::string(chosenPath), false};
    // Otherwise "conf" becomes "conf.reg"; since that exact name was not the one chosen,
    // askOverwrite makes the caller ask before an existing file there is replaced.
    ExportTarget target{std::string(chosenPath) + std::string(kExtension), false};
    if (platform::CanReadRegularFile(target.path)) target.askOverwrite = true;
    return target;
}

namespace {

// Deletes the file an export replaces. Anything but a plain file is left alone and refused:
// remove() would take an empty folder away, and a device or a pipe is no place for a file.
std::error_code RemoveOldFile(const std::string& path) {
    std::error_code error;
    // Errors of status are not reported: a missing path falls through to remove, whose failure is
    // ignored.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return std::make_error_code(std::errc::not_supported);
    std::remove(path.c_str());
    return {};
}

}  // namespace

// The contents' own name is not checked, as WriteKeyFile never writes it; the key path's
// components stand in for it.
bool KeyFileFitsAnsiCodePage(const ExportedKey& contents, std::string_view keyPath, platform::UiLanguage language) {
    const auto fits = [language](std::string_view text) {
        // Pure ASCII counts as fitting without asking AnsiCanHold.
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return ascii || platform::AnsiCanHold(text, language);
    };
    // A lambda cannot name itself, so it receives itself as self to recurse through sub-keys;
    // values are checked by name and by the exact text the export writes.
    const auto keyFits = [&](const auto& self, const ExportedKey& key) -> bool {
        for (const auto& value : key.values)
            if (!fits(value.name) || !fits(ExportedValueText(value))) return false;
        return std::all_of(key.subKeys.begin(), key.subKeys.end(),
                           [&](const ExportedKey& sub) { return fits(sub.name) && self(self, sub); });
    };
    const std::vector<std::string_view> components = SplitPath(keyPath);
    return std::all_of(components.begin(), components.end(), fits) && keyFits(keyFits, contents);
}

KeyFileWriting WriteKeyFile(const std::string& path, const ExportedKey& contents, std::string_view keyPath,
                            platform::UiLanguage language, const std::function<bool()>& stopRequested) {
    // The old file goes first, so a target that is a folder or a device is refused before anything
    // is written; created is false then.
    if (const std::error_code refused = RemoveOldFile(path)) return {false, false, refused};
    const XmlTextBytes bytes =
        KeyFileFitsAnsiCodePage(contents, keyPath, language) ? XmlTextBytes::AnsiCodePage : XmlTextBytes::Utf8;
    XmlWriter writer(language, bytes);
    writer.SetTargetPath(path);
    writer.StartElement(XmlElement("registry"));
    const std::vector<std::string_view> components = SplitPath(keyPath);
    // One open k element per path component, e.g. four for kExportedKeyPath: HKEY_CURRENT_USER,
    // Software, tarsel, kelvaMIRON.
    for (const std::string_view component : components)
        writer.StartElement(XmlElement("k").SetAttribute("name", EscapeXmlText(component)));
    ExportRun run{writer, stopRequested};
    const bool finished = ExportKey(run, contents, true);
    // The path's elements are closed only when the walk finished; a stopped export leaves them
    // open, yet the root is still closed below.
    if (finished)
        for (std::size_t i = 0; i < components.size(); ++i) writer.EndElement("k");
    writer.EndElement("registry");
    KeyFileWriting result;
    result.stopped = !finished;
    result.error = writer.Close();
    if (result.error) {
        // A cut-off file would import as a part of the settings: leave none behind.
        std::error_code error;
        // created is read from the disk: a regular file at path means it was created and only its
        // writing failed, so it is removed; no file means creation itself failed.
        result.created = std::filesystem::is_regular_file(path, error);
        if (result.created) std::remove(path.c_str());
    }
    return result;
}

bool IsMachineLocalValue(std::string_view valueName) {
    // The last two describe the computer (its memory, its processors), not the user's choices.
    static constexpr std::array<std::string_view, 14> kKept = {
        "LastOpenedFolder", "LastClipFolder", "LastPage", "wndPos", "LastPreset", "DateVer", "BannerVer",
        "TextBannerTitle", "TextBannerLinkTitle", "TextBannerLinkURL", "MainBannerURL", "SubBannerURL",
        "PixelLimit", "ConvertJobs"};
    // Compared without regard to case, so "lastpage" is as machine-local as "LastPage".
    return std::any_of(kKept.begin(), kKept.end(), [&](std::string_view kept) { return EqualNoCase(kept, valueName); });
}

// Each slot key's full path is compared with the candidate, so the import follows the store's own
// layout and returns its spelling: a file's "PRESET1" comes back spelt as the store spells that
// slot.
std::optional<std::string> StoreKeyName(std::string_view keyName) {
    // The slot keys themselves decide, so the import follows the store's layout.
    const std::string candidate = std::string(kStoreParentKey) + "\\" + std::string(keyName);
    // Slot 0 through kPresetSlotCount inclusive.
    for (int slot = 0; slot <= kPresetSlotCount; ++slot) {
        const std::string key = *SlotKey(slot);
        // Strips the parent and its backslash, leaving the part below kStoreParentKey.
        if (EqualNoCase(key, candidate)) return key.substr(kStoreParentKey.size() + 1);
    }
    return std::nullopt;
}

bool IsStoreKeyName(std::string_view keyName) { return StoreKeyName(keyName).has_value(); }

// Worked: "0a ff" gives {0x0a, 0xff}; "0a f" gives {0x0a, 0xf0}, the missing digit counting 0;
// uppercase "FF" gives 0x00, as only lowercase digits are read, matching HexPairs.
std::vector<std::uint8_t> DecodeHexPairs(std::string_view text) {
    const auto digit = [&](std::size_t at) -> int {
        if (at >= text.size()) return 0;
        const char c = text[at];
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 3 + 1);
    for (std::size_t at = 0; at < text.size(); at += 3)
        bytes.push_back(static_cast<std::uint8_t>(digit(at) << 4 | digit(at + 1)));
    return bytes;
}

namespace {

// Longest line piece the reader takes at once, its terminating NUL included.
constexpr int kLineBufferSize = 6096;

// The texts between the first, second and third pairs of double quotes; empty when absent.
std::array<std::string_view, 3> QuotedTexts(std::string_view line) {
    // Scanning stops at the first quote without a partner, leaving the rest empty: <v name="a"
    // value="b"/> gives {a, b, empty}. A quote inside a text does not split it only because the
    // export wrote it as &quot;.
    std::array<std::string_view, 3> texts{};
    std::size_t from = 0;
    for (auto& text : texts) {
        const std::size_t open = line.find('"', from);
        if (open == std::string_view::npos) break;
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string_view::npos) break;
        text = line.substr(open + 1, close - open - 1);
        from = close + 1;
    }
    return texts;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement is never scanned again:
    // replacing "&amp;" by "&" in "&amp;amp;" gives "&amp;" and stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

namespace {

// One piece of a line as fgets would give it: up to and including the line feed, at most
// kLineBufferSize - 1 bytes. False at the end of the file.
bool ReadPiece(std::FILE* file, std::string& piece) {
    piece.clear();
    // Byte by byte, like fgets: at most kLineBufferSize - 1 bytes, so a 10000-byte line arrives as
    // a 6095-byte piece followed by the rest in later pieces.
    for (int c; piece.size() < kLineBufferSize - 1 && (c = std::getc(file)) != EOF;) {
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !piece.empty();
}

// True when the whole file is well-formed UTF-8; the file is read to its end.
bool HoldsUtf8(std::FILE* file) {
    platform::Utf8Validator validator;
    std::array<char, 65536> buffer;
    // Reading stops after the first chunk that breaks the encoding; the caller rewinds either way.
    for (std::size_t got; validator.IsValid() && (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
        validator.Add(std::string_view(buffer.data(), got));
    return validator.IsValid();
}

// The line forms of the file; whatever else a line holds is refused.
bool IsKnownLine(std::string_view line) {
    static constexpr std::string_view kForms[] = {"<?", "<registry", "</registry", "<k", "</k", "<v"};
    // Blank lines, a lone CR of a CRLF file included, are accepted without being refused.
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;  // blank
    // The prefixes cover the declaration, the root, key and value elements and their end tags; the
    // caller has already stripped leading blanks and tabs.
    return std::any_of(std::begin(kForms), std::end(kForms), [&](std::string_view form) { return line.starts_with(form); });
}

class RefusedLines {
public:
    void Refuse(int lineNumber) {
        // last_ starts at 0 and line numbers at 1, so the first refusal is always counted.
        if (lineNumber == last_) return;  // the pieces of one long line count once
        last_ = lineNumber;
        ++reading_.refusedLineCount;
        // Beyond kListedRefusedLines only the count grows; RefusedLinesMessage then appends an
        // ellipsis.
        if (reading_.refusedLines.size() < kListedRefusedLines) reading_.refusedLines.push_back(lineNumber);
    }
    KeyFileReading& Reading() { return reading_; }

private:
    KeyFileReading reading_;
    int last_ = 0;
};

}  // namespace

KeyFileReading ReadKeyFile(const std::string& path, platform::UiLanguage language,
                           const std::function<void(const ImportedValue&)>& store) {
    // Only plain files: a device such as /dev/zero would feed the reader for ever.
    std::error_code error;
    // The checks that name a reason run only when no error was reported, so a reported error is
    // passed on as it is.
    if (!std::filesystem::is_regular_file(path, error)) {
        // A folder gets its own code so FileProblemText can say so; any other existing non-file
        // becomes not_supported.
        if (!error && std::filesystem::is_directory(path, error)) error = std::make_error_code(std::errc::is_a_directory);
        if (!error) error = std::filesystem::exists(path, error) ? std::make_error_code(std::errc::not_supported)
                                                                 : std::make_error_code(std::errc::no_such_file_or_directory);
        return {error, 0, {}};
    }
    // Cleared so that a failed open which sets no errno is still reported, as EIO.
    errno = 0;
    const platform::FileHandle file = platform::OpenRegularFile(path);
    if (!file) return {std::error_code(errno != 0 ? errno : EIO, std::generic_category()), 0, {}};
    // Files from before UTF-8 exports are in the ANSI code page, where Hangul and accented
    // letters are not well-formed UTF-8; ASCII reads the same either way.
    const bool utf8 = HoldsUtf8(file.get());
    // Back to the start, since HoldsUtf8 consumed the file.
    std::rewind(file.get());
    const auto decode = [&](std::string_view text) {
        return utf8 ? platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) : platform::AnsiToUtf8(text, language);
    };
    RefusedLines refused;
    std::string piece;
    std::string keyName;
    // 1-based; advanced only after a piece that ended with a line feed, so every piece of one long
    // line reports the same number.
    int lineNumber = 1;
    while (ReadPiece(file.get(), piece)) {
        const int thisLine = lineNumber;
        if (piece.back() == '\n') ++lineNumber;
        std::string_view line(piece.c_str());  // as a C string: a NUL byte ends the line
        // A piece of only blanks and tabs becomes empty here and counts as blank.
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        if (!IsKnownLine(line)) {
            refused.Refuse(thisLine);
            continue;
        }
        if (line.starts_with("<k")) {
            // A value belongs to the most recent k line, not to a full path: end tags do not reset
            // keyName, and values beneath a path element above the store keys are then refused by
            // StoreKeyName.
            keyName = QuotedTexts(line)[0];
            continue;
        }
        // Declaration, root and end-tag lines carry nothing to store.
        if (!line.starts_with("<v")) continue;
        const auto [name, value, type] = QuotedTexts(line);
        std::string text(value);
        // Only typeless (text) values were escaped by the export. The order matters: &amp; goes
        // last, so "&amp;lt;" becomes "&lt;", not "<".
        if (type.empty() && text.size() > 2) {
            ReplaceAll(text, "&quot;", "\"");
            ReplaceAll(text, "&lt;", "<");
            ReplaceAll(text, "&amp;", "&");
        }
        ImportedValue imported;
        imported.valueName = decode(name);
        // The key name is decoded in the file's encoding before matching; values under any other
        // key are refused and counted.
        const std::optional<std::string> key = StoreKeyName(decode(keyName));
        if (!key) {
            refused.Refuse(thisLine);
            continue;
        }
        // Machine-local values are dropped without being counted as refused.
        if (IsMachineLocalValue(imported.valueName)) continue;
        imported.keyName = *key;
        imported.binary = !type.empty();
        // Typed values are read back as hex pairs and stored binary; typeless ones as text.
        if (imported.binary)
            imported.bytes = DecodeHexPairs(text);
        else
            imported.text = decode(text);
        if (store) store(imported);
    }
    // A read error is reported beside any refusals; values already handed on stay with the caller,
    // which checks error first and then does not commit.
    if (std::ferror(file.get())) refused.Reading().error = std::make_error_code(std::errc::io_error);
    return refused.Reading();
}

ExportedKey ReadKeyForExport(platform::Registry& registry, std::string_view keyPath) {
    ExportedKey key;
    // The own name is the part after the last backslash, or the whole path when there is none.
    key.name = keyPath.substr(keyPath.rfind('\\') == std::string_view::npos ? 0 : keyPath.rfind('\\') + 1);
    key.values = registry.Values(keyPath);
    // Depth first, each sub-key read by its full path; the caller's read transaction keeps the
    // tree consistent.
    for (const std::string& subKey : registry.SubKeys(keyPath))
        key.subKeys.push_back(ReadKeyForExport(registry, std::string(keyPath) + "\\" + subKey));
    return key;
}

namespace {

// Why a file could not be created, written or read, in words for the user.
std::string FileProblemText(std::error_code error, bool creating, platform::UiLanguage language) {
    struct Reason {
        std::errc code;
        platform::UiText text;
    };
    static constexpr Reason kReasons[] = {
        {std::errc::permission_denied, {"permission denied", "권한이 없습니다"}},
        {std::errc::operation_not_permitted, {"permission denied", "권한이 없습니다"}},
        {std::errc::read_only_file_system, {"the disk is read-only", "읽기 전용 디스크입니다"}},
        {std::errc::no_space_on_device, {"the disk is full", "디스크가 가득 찼습니다"}},
        {std::errc::is_a_directory, {"it is a folder", "폴더입니다"}},
        {std::errc::not_a_directory, {"a part of the path is not a folder", "경로 중간에 폴더가 아닌 것이 있습니다"}},
        {std::errc::not_supported, {"it is not a plain file", "일반 파일이 아닙니다"}},
        {std::errc::io_error, {"the disk could not be read or written", "디스크를 읽거나 쓸 수 없습니다"}},
    };
    // A missing path means a missing folder when creating and a missing file when reading.
    if (error == std::errc::no_such_file_or_directory)
        return std::string((creating ? platform::UiText{"the folder does not exist", "폴더가 없습니다"}
                                     : platform::UiText{"the file does not exist", "파일이 없습니다"})
                               .In(language));
    // Codes not listed fall back to the error category's own message.
    for (const Reason& reason : kReasons)
        if (error == reason.code) return std::string(reason.text.In(language));
    return error.message();
}

ConfigResult Outcome(bool ok, std::string message) {
    ConfigResult result;
    result.ok = ok;
    result.message = std::move(message);
    return result;
}

std::string RefusedLinesMessage(const KeyFileReading& reading, platform::UiLanguage language) {
    std::string lines;
    // Worked: lines {3, 7} give "3, 7"; 12 refusals with 10 listed end in ", ..." after the tenth.
    for (const int line : reading.refusedLines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    if (reading.refusedLineCount > static_cast<int>(reading.refusedLines.size())) lines += ", ...";
    return engine::FormatText(kImportLinesRefused.In(language), reading.refusedLineCount, lines.c_str());
}

}  // namespace

ConfigResult ExportConfiguration(platform::Registry& registry, const std::string& path,
                                 platform::UiLanguage language, const std::function<bool()>& saveCurrent,
                                 const std::function<bool()>& stopRequested) {
    // Removal comes first, so a folder or device at path is reported before the store is touched.
    if (const std::error_code refused = RemoveOldFile(path))
        return Outcome(false, engine::FormatText(kExportNotCreated.In(language), path.c_str(),
                                                 FileProblemText(refused, true, language).c_str()));
    // Saving first puts the running program's state into the store the file is read from.
    if (saveCurrent && !saveCurrent()) return Outcome(false, StoreFailureMessage(kSettingsNotSaved, registry, language));
    ExportedKey contents;
    {
        // One consistent state, even while another program saves.
        platform::Transaction reading(registry, platform::Transaction::Mode::Read);
        if (!reading.IsActive()) return Outcome(false, StoreFailureMessage(kSettingsNotRead, registry, language));
        contents = ReadKeyForExport(registry, kStoreParentKey);
    }
    const KeyFileWriting written = WriteKeyFile(path, contents, kExportedKeyPath, language, stopRequested);
    if (written.error) {
        // created picks the message: not created means the file could not be made, else it was cut
        // off; FileProblemText is told which, for a missing path's wording.
        const platform::UiText& message = written.created ? kExportNotWritten : kExportNotCreated;
        return Outcome(false, engine::FormatText(message.In(language), path.c_str(),
                                                 FileProblemText(written.error, !written.created, language).c_str()));
    }
    // A stopped export ends here too and is reported as finished.
    return Outcome(true, std::string(kExportFinished.In(language)));
}

ConfigResult ImportConfiguration(platform::Registry& registry, const std::string& path, platform::UiLanguage language,
                                 const std::function<void()>& reload) {
    ConfigResult result;
    KeyFileReading reading;
    {
        // One transaction, started with the first value: all or nothing, one disk sync, and a
        // file that cannot be read never waits for a busy store.
        std::optional<platform::Transaction> transaction;
        bool refused = false;
        int stored = 0;
        reading = ReadKeyFile(path, language, [&](const ImportedValue& value) {
            // After the first failure the remaining values are ignored and nothing is committed.
            if (refused) return;
            if (!transaction) transaction.emplace(registry);
            const std::string key = std::string(kStoreParentKey) + "\\" + value.keyName;
            // Each value's key is created first, since a preset slot may not exist yet; binary
            // values go in as REG_BINARY, text ones as strings.
            refused = !transaction->IsActive() || !registry.CreateKey(key) ||
                      !(value.binary ? registry.SetValue(key, value.valueName, platform::kRegBinary, value.bytes)
                                     : registry.SetString(key, value.valueName, value.text));
            stored += refused ? 0 : 1;
        });
        // The branches are ordered: a read error wins over a store failure, which wins over an
        // empty import; Commit is called only when nothing was refused.
        if (reading.error) {
            result.message = engine::FormatText(kImportNotRead.In(language), path.c_str(),
                                                FileProblemText(reading.error, false, language).c_str());
        } else if (refused || (transaction && !transaction->Commit())) {
            result.message = StoreFailureMessage(kSettingsNotSaved, registry, language);
        } else if (stored == 0) {
            result.message = engine::FormatText(kImportFoundNothing.In(language), path.c_str());
        } else {
            result.ok = true;
            if (reading.refusedLineCount > 0) result.message = RefusedLinesMessage(reading, language);
        }
    }
    result.refusedLineCount = reading.refusedLineCount;
    result.refusedLines = reading.refusedLines;
    // Runs after the transaction's block and on every outcome, so the program reloads whatever the
    // store holds now.
    if (reload) reload();
    return result;
}

}  // namespace km::settings
