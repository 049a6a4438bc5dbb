// Export and import of the whole settings store as a ".reg" key file: the XML lines of
// XmlWriter going out, a line-oriented reader coming back. The file dialogs and message
// boxes belong to the caller; these functions take the chosen path and return what the
// user must be told.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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

/// Writes the key file of `contents` (the key at keyPath, its own name unused) to path,
/// deleting the file first. stopRequested, when given, is asked at keys 0, 50, 100, … (after
/// the key's own line); a true answer ends the export at once, leaving open key elements
/// (the path's too) unclosed but still ending the root element at the depth reached. Returns false when stopped. A file that cannot be created
/// is not reported: nothing is written.
bool WriteKeyFile(const std::string& path, const ExportedKey& contents, std::string_view keyPath,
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

/// True for the values an import skips: last folders, page, window, preset, banners.
bool IsMachineLocalValue(std::string_view valueName);
/// True for "1.0" and "preset1" … "preset30", the only keys an import writes.
bool IsStoreKeyName(std::string_view keyName);
/// Bytes of "xx xx xx" hex text: characters 3b and 3b+1 give byte b while 3b is inside
/// the text; a character that is not 0-9 or a-f (or lies past the end) counts as 0.
std::vector<std::uint8_t> DecodeHexPairs(std::string_view text);

/// Reads the key file line by line (a line longer than 6095 bytes is taken in pieces of
/// that size) and hands each value to store in file order. Lines of other forms, values
/// outside the store's keys and machine-local values are left out. Returns false only
/// when the path is not a plain file or cannot be opened.
bool ReadKeyFile(const std::string& path, platform::UiLanguage language,
                 const std::function<void(const ImportedValue&)>& store);

/// The key at keyPath with everything below it, as the export writes it.
ExportedKey ReadKeyForExport(platform::Registry& registry, std::string_view keyPath);

/// The export after the file dialog: saveCurrent (the caller's SaveAppSettings, so the file
/// has the current state) runs after the old file is deleted, then kStoreParentKey is
/// written to path. Returns the message to show, which is kExportFinished even when the
/// file could not be created.
platform::UiText ExportConfiguration(platform::Registry& registry, const std::string& path,
                                     platform::UiLanguage language,
                                     const std::function<void()>& saveCurrent,
                                     const std::function<bool()>& stopRequested = nullptr);

/// The import after the question and the file dialog: every value of the file that
/// belongs to the store is written under kStoreParentKey (nothing is deleted), then reload
/// (the caller's LoadAppSettings) runs, also when the file could not be read. No message.
void ImportConfiguration(platform::Registry& registry, const std::string& path,
                         platform::UiLanguage language, const std::function<void()>& reload);

}  // namespace km::settings
