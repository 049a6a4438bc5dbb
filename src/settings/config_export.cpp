#include "settings/config_export.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/codepage.h"
#include "settings/settings_store.h"
#include "settings/xml_writer.h"

namespace km::settings {
namespace {

static_assert(kBaseKey.substr(0, kBaseKey.rfind('\\')) == kStoreParentKey,
              "the file carries the parent of the base key");

bool EqualNoCase(std::string_view a, std::string_view b) { return platform::FoldName(a) == platform::FoldName(b); }

std::u16string Utf16Units(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    units.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    return units;
}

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
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = bigEndian ? i : count - 1 - i;
        value = value << 8 | (at < data.size() ? data[at] : 0);
    }
    return value;
}

std::string MultiText(const std::vector<std::uint8_t>& data) {
    const std::u16string units = Utf16Units(data);
    std::string text;
    std::size_t start = 0;
    while (start < units.size() && units[start] != 0) {
        std::size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos) end = units.size();
        if (!text.empty()) text += "\r\n";
        text += platform::Utf16ToUtf8(std::u16string_view(units).substr(start, end - start));
        start = end + 1;
    }
    return text;
}

struct ExportRun {
    XmlWriter& writer;
    const std::function<bool()>& stopRequested;
    long keyCount = 0;
};

void WriteValue(XmlWriter& writer, const platform::RegistryValue& value) {
    const std::string text = ExportedValueText(value);
    if (value.name.empty() && value.data.empty()) return;
    const std::string name = value.name.empty() ? "(Default)" : value.name;
    XmlElement element("v");
    element.SetAttribute("name", text.empty() ? EscapeXmlText(name) : name);
    element.SetAttribute("value", EscapeXmlText(text));
    if (const std::string_view type = ExportedTypeName(value.type); !type.empty())
        element.SetAttribute("type", type);
    writer.EmptyElement(element);
}

// False when the export was stopped.
bool ExportKey(ExportRun& run, const ExportedKey& key, bool isStart) {
    bool started = false;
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
    if (run.keyCount++ % 50 == 0 && run.stopRequested && run.stopRequested()) return false;
    std::vector<const platform::RegistryValue*> values;
    for (const auto& value : key.values) values.push_back(&value);
    std::stable_sort(values.begin(), values.end(),
                     [](const platform::RegistryValue* a, const platform::RegistryValue* b) {
                         return platform::FoldName(a->name) < platform::FoldName(b->name);
                     });
    for (const platform::RegistryValue* value : values) WriteValue(run.writer, *value);
    for (const auto& subKey : key.subKeys)
        if (!ExportKey(run, subKey, false)) return false;
    if (started) run.writer.EndElement("k");
    return true;
}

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
            units.resize(std::min(units.size(), units.find(u'\0')));
            return platform::Utf16ToUtf8(units);
        }
        case kRegMultiSz:
            return MultiText(value.data);
        case platform::kRegDword:
        case kRegDwordBigEndian: {
            const auto number = static_cast<std::uint32_t>(Number(value.data, 4, value.type == kRegDwordBigEndian));
            std::snprintf(buffer.data(), buffer.size(), "0x%08x (%d)", number, static_cast<std::int32_t>(number));
            return buffer.data();
        }
        case kRegQword:
            std::snprintf(buffer.data(), buffer.size(), "0x%016llx",
                          static_cast<unsigned long long>(Number(value.data, 8, false)));
            return buffer.data();
        default:
            return HexPairs(value.data);
    }
}

std::string_view ExportedTypeName(std::uint32_t type) {
    switch (type) {
        case kRegExpandSz: return "REG_EXPAND_SZ";
        case platform::kRegBinary: return "REG_BINARY";
        case platform::kRegDword:
        case kRegDwordBigEndian: return "REG_DWORD";
        case kRegMultiSz: return "REG_MULTI_SZ";
        case kRegResourceList: return "REG_RESOURCE_LIST";
        case kRegResourceRequirementsList: return "REG_RESOURCE_REQUIREMENTS_LIST";
        case kRegQword: return "REG_QWORD";
        case kRegLink: return "REG_SZ";
        default: return {};
    }
}

ExportTarget ChooseExportTarget(std::string_view chosenPath) {
    constexpr std::string_view kExtension = ".reg";
    // Five bytes or five characters: equal here, since the path must end in ".reg".
    if (chosenPath.size() >= 5 && EqualNoCase(chosenPath.substr(chosenPath.size() - kExtension.size()), kExtension))
        return {std::string(chosenPath), false};
    ExportTarget target{std::string(chosenPath) + std::string(kExtension), false};
    if (std::FILE* existing = std::fopen(target.path.c_str(), "rb")) {
        std::fclose(existing);
        target.askOverwrite = true;
    }
    return target;
}

bool WriteKeyFile(const std::string& path, const ExportedKey& contents, std::string_view keyPath,
                  platform::UiLanguage language, const std::function<bool()>& stopRequested) {
    std::remove(path.c_str());
    XmlWriter writer(language);
    writer.SetTargetPath(path);
    writer.StartElement(XmlElement("registry"));
    const std::vector<std::string_view> components = SplitPath(keyPath);
    for (const std::string_view component : components)
        writer.StartElement(XmlElement("k").SetAttribute("name", EscapeXmlText(component)));
    ExportRun run{writer, stopRequested};
    const bool finished = ExportKey(run, contents, true);
    if (finished)
        for (std::size_t i = 0; i < components.size(); ++i) writer.EndElement("k");
    writer.EndElement("registry");
    writer.Close();
    return finished;
}

bool IsMachineLocalValue(std::string_view valueName) {
    static constexpr std::array<std::string_view, 12> kKept = {
        "LastOpenedFolder", "LastClipFolder", "LastPage", "wndPos", "LastPreset", "DateVer", "BannerVer",
        "TextBannerTitle", "TextBannerLinkTitle", "TextBannerLinkURL", "MainBannerURL", "SubBannerURL"};
    return std::any_of(kKept.begin(), kKept.end(), [&](std::string_view kept) { return EqualNoCase(kept, valueName); });
}

bool IsStoreKeyName(std::string_view keyName) {
    // The slot keys themselves decide, so the import follows the store's layout.
    const std::string candidate = std::string(kStoreParentKey) + "\\" + std::string(keyName);
    for (int slot = 0; slot <= kPresetSlotCount; ++slot)
        if (SlotKey(slot) == candidate) return true;
    return false;
}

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
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

bool ReadKeyFile(const std::string& path, platform::UiLanguage language,
                 const std::function<void(const ImportedValue&)>& store) {
    // Only plain files: a device such as /dev/zero would feed the reader for ever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    std::array<char, kLineBufferSize> buffer{};
    std::string keyName;
    while (std::fgets(buffer.data(), kLineBufferSize, file.get()) != nullptr) {
        std::string_view line(buffer.data());  // as a C string: a NUL byte ends the line
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        if (line.starts_with("<k")) {
            keyName = QuotedTexts(line)[0];
            continue;
        }
        if (!line.starts_with("<v")) continue;
        const auto [name, value, type] = QuotedTexts(line);
        std::string text(value);
        if (type.empty() && text.size() > 2) {
            ReplaceAll(text, "&quot;", "\"");
            ReplaceAll(text, "&lt;", "<");
            ReplaceAll(text, "&amp;", "&");
        }
        ImportedValue imported;
        imported.keyName = platform::AnsiToUtf8(keyName, language);
        imported.valueName = platform::AnsiToUtf8(name, language);
        if (!IsStoreKeyName(imported.keyName) || IsMachineLocalValue(imported.valueName)) continue;
        imported.binary = !type.empty();
        if (imported.binary)
            imported.bytes = DecodeHexPairs(text);
        else
            imported.text = platform::AnsiToUtf8(text, language);
        if (store) store(imported);
    }
    return true;
}

ExportedKey ReadKeyForExport(platform::Registry& registry, std::string_view keyPath) {
    ExportedKey key;
    key.name = keyPath.substr(keyPath.rfind('\\') == std::string_view::npos ? 0 : keyPath.rfind('\\') + 1);
    key.values = registry.Values(keyPath);
    for (const std::string& subKey : registry.SubKeys(keyPath))
        key.subKeys.push_back(ReadKeyForExport(registry, std::string(keyPath) + "\\" + subKey));
    return key;
}

platform::UiText ExportConfiguration(platform::Registry& registry, const std::string& path,
                                     platform::UiLanguage language, const std::function<void()>& saveCurrent,
                                     const std::function<bool()>& stopRequested) {
    std::remove(path.c_str());
    if (saveCurrent) saveCurrent();
    WriteKeyFile(path, ReadKeyForExport(registry, kStoreParentKey), kExportedKeyPath, language, stopRequested);
    return kExportFinished;
}

void ImportConfiguration(platform::Registry& registry, const std::string& path, platform::UiLanguage language,
                         const std::function<void()>& reload) {
    {
        // One transaction: a file of many values would otherwise cost one disk sync each.
        platform::Transaction transaction(registry);
        ReadKeyFile(path, language, [&](const ImportedValue& value) {
            const std::string key = std::string(kStoreParentKey) + "\\" + value.keyName;
            if (!registry.CreateKey(key)) return;
            if (value.binary)
                registry.SetValue(key, value.valueName, platform::kRegBinary, value.bytes);
            else
                registry.SetString(key, value.valueName, value.text);
        });
        transaction.Commit();
    }
    if (reload) reload();
}

}  // namespace km::settings
