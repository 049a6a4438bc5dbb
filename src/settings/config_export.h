// Export and import of the whole settings store as a ".reg" key file: the XML lines of
// XmlWriter going out, a line-oriented reader coming back. The file dialogs and message
// boxes belong to the caller; these functions take the chosen path and return what the
// user must be told.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/registry.h"
#include "platform/ui_language.h"

namespace km::settings {

/// The value types the store does not write itself, numbered as Windows numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegResourceList = 8;
inline constexpr std::uint32_t kRegResourceRequirementsList = 10;
inline constexpr std::uint32_t kRegQword = 11;

/// A key read for the export: its own name, its values, its sub-keys in enumeration order.
struct ExportedKey {
    std::string name;
    std::vector<platform::RegistryValue> values;
    std::vector<ExportedKey> subKeys;
};

/// The key whose contents the file carries, under HKEY_CURRENT_USER: the parent of "1.0".
inline constexpr std::string_view kExportedKeyPath = "HKEY_CURRENT_USER\\Software\\tarsel\\kelvaMIRON";
/// The store's own keys below it: "1.0" and the preset slots.
inline constexpr std::string_view kStoreParentKey = "Software\\tarsel\\kelvaMIRON";

inline constexpr std::string_view kMessageTitle = "kelvaMIRON";
inline constexpr platform::UiText kOverwriteQuestion{
    "That file already exist. Do you want to overwrite it?",
    "파일이 이미 존재합니다. 새 파일로 바꾸시겠습니까?"};
inline constexpr platform::UiText kExportFinished{
    "Saving configuration file was finished successfully.",
    "전체설정값을 성공적으로 저장하였습니다."};
inline constexpr platform::UiText kImportQuestion{
    "Do you want to load whole configuration file?",
    "전체 변환설정 파일을 불러오시겠습니까?\n(현재 설정되어 있는 값 및 PRESET 설정이 모두 무시됩니다.)"};
/// The filter of both file dialogs, '|'-separated as the dialogs take it.
inline constexpr std::string_view kKeyFileFilter = "Key File (*.reg)|*.reg||";

inline constexpr platform::UiText kExportNotCreated{
    "The configuration file \"%s\" could not be created: %s.",
    "설정 파일 \"%s\" 을(를) 만들 수 없습니다: %s."};
inline constexpr platform::UiText kExportNotWritten{
    "The configuration file \"%s\" could not be written completely: %s.",
    "설정 파일 \"%s\" 을(를) 끝까지 쓰지 못했습니다: %s."};
inline constexpr platform::UiText kImportNotRead{
    "The configuration file \"%s\" could not be read: %s.",
    "설정 파일 \"%s\" 을(를) 읽을 수 없습니다: %s."};
inline constexpr platform::UiText kImportFoundNothing{
    "The file \"%s\" holds no kelvaMIRON settings.",
    "\"%s\" 파일에는 kelvaMIRON 설정이 없습니다."};
inline constexpr platform::UiText kImportLinesRefused{
    "Some lines of the configuration file were not imported (%d in all): line %s.",
    "설정 파일의 일부 줄을 가져오지 않았습니다 (모두 %d줄): %s번째 줄."};

/// What an export or an import did, for the front end to show.
struct ConfigResult {
    bool ok = false;
    /// The text to show in the language asked for; empty when an import has nothing to say.
    std::string message;
    /// Import: the lines of the file that were not taken (see ReadKeyFile), 1-based; only
    /// the first kListedRefusedLines are listed.
    int refusedLineCount = 0;
    std::vector<int> refusedLines;
};
inline constexpr std::size_t kListedRefusedLines = 10;

/// &, " and < as "&amp;", "&quot;", "&lt;"; nothing else changes.
std::string EscapeXmlText(std::string_view text);
/// The value attribute's UTF-8 text: UTF-16 text (to its first NUL) for the text types,
/// "%02x" bytes separated by blanks for the binary ones, "0x%08x (%d)" for double words.
std::string ExportedValueText(const platform::RegistryValue& value);
/// The type attribute: empty (no attribute) for REG_SZ and REG_NONE and unknown types.
std::string_view ExportedTypeName(std::uint32_t type);

/// The path the export writes: ".reg" appended unless the path has at least 5 characters
/// and ends in ".reg" (any case). askOverwrite is set when the name was extended and a
/// file of the new name can be read: the caller asks kOverwriteQuestion first.
struct ExportTarget {
    std::string path;
    bool askOverwrite = false;
};
ExportTarget ChooseExportTarget(std::string_view chosenPath);

/// True when every name and text of the file can be written in the language's ANSI code
/// page; otherwise the file is written in UTF-8, as its declaration says, so nothing is lost.
bool KeyFileFitsAnsiCodePage(const ExportedKey& contents, std::string_view keyPath, platform::UiLanguage language);

struct KeyFileWriting {
    bool stopped = false;    // stopRequested ended the export early
    bool created = true;     // false: the file could not be created, nothing was written
    std::error_code error;   // why the file could not be created or written completely
};

/// Writes the key file of `contents` (the key at keyPath, its own name unused) to path,
/// deleting the file first: in the ANSI code page when KeyFileFitsAnsiCodePage, else in
/// UTF-8. stopRequested, when given, is asked at keys 0, 50, 100, … (after the key's own
/// line); a true answer ends the export at once, leaving open key elements (the path's too)
/// unclosed but still ending the root element at the depth reached. A file that could not
/// be written completely is removed again.
KeyFileWriting WriteKeyFile(const std::string& path, const ExportedKey& contents, std::string_view keyPath,
                            platform::UiLanguage language,
                            const std::function<bool()>& stopRequested = nullptr);

/// One value the import stores: already filtered to the store's own keys and without the
/// values the importing computer keeps. Names and text in UTF-8.
struct ImportedValue {
    std::string keyName;   // "1.0" or "presetN", below kStoreParentKey
    std::string valueName;
    bool binary = false;   // REG_BINARY with `bytes`, else REG_SZ with `text`
    std::vector<std::uint8_t> bytes;
    std::string text;
};

/// True for the values an import skips: last folders, page, window, preset, banners, and
/// the computer's own picture budget ("PixelLimit") and "ConvertJobs".
bool IsMachineLocalValue(std::string_view valueName);
/// The store's own spelling of "1.0" or "preset1" … "preset30" (compared without regard to
/// case), the only keys an import writes; nothing for any other name.
std::optional<std::string> StoreKeyName(std::string_view keyName);
bool IsStoreKeyName(std::string_view keyName);
/// Bytes of "xx xx xx" hex text: characters 3b and 3b+1 give byte b while 3b is inside
/// the text; a character that is not 0-9 or a-f (or lies past the end) counts as 0.
std::vector<std::uint8_t> DecodeHexPairs(std::string_view text);

struct KeyFileReading {
    std::error_code error;  // set when the file could not be read; nothing was handed on then
    int refusedLineCount = 0;
    std::vector<int> refusedLines;  // 1-based, the first kListedRefusedLines of them
};

/// Reads the key file line by line (a line longer than 6095 bytes is taken in pieces of
/// that size) and hands each value to store in file order. A file that is well-formed UTF-8
/// is read as UTF-8, any other in the language's ANSI code page (older files). Machine-local
/// values are left out; refused (counted and listed) are value lines under a key outside
/// the store's keys and lines of no form of the file (a long line's rest included). A path
/// that is not a plain file is not read.
KeyFileReading ReadKeyFile(const std::string& path, platform::UiLanguage language,
                           const std::function<void(const ImportedValue&)>& store);

/// The key at keyPath with everything below it, as the export writes it.
ExportedKey ReadKeyForExport(platform::Registry& registry, std::string_view keyPath);

/// The export after the file dialog: the old file is deleted, saveCurrent (the caller's
/// SaveAppSettings, so the file has the current state; false when the store refused it)
/// runs, then kStoreParentKey is read in one read transaction and written to path. ok with
/// kExportFinished (also when stopRequested ended it), or the reason it failed.
ConfigResult ExportConfiguration(platform::Registry& registry, const std::string& path,
                                 platform::UiLanguage language, const std::function<bool()>& saveCurrent,
                                 const std::function<bool()>& stopRequested = nullptr);

/// The import after the question and the file dialog: every value of the file that
/// belongs to the store is written under kStoreParentKey in one transaction (nothing is
/// deleted), then reload (the caller's LoadAppSettings) runs, whatever happened. Fails when
/// the file cannot be read, holds no settings or the store refused the values (then none is
/// kept); refused lines are counted and named in the message of a successful import.
ConfigResult ImportConfiguration(platform::Registry& registry, const std::string& path,
                                 platform::UiLanguage language, const std::function<void()>& reload);

}  // namespace km::settings
