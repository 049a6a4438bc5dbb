/*
 * Saves and loads a set of conversion options as registry values under one key per slot: slot 0 is
 * the base key, and slots 1..kPresetSlotCount are sibling keys named "preset" plus the number.
 * Most options are stored as groups of space-separated decimal numbers in fixed-size, zero-padded
 * binary values. Texts are stored as UTF-16 strings, and each signature mark as a raw record.
 * Saving builds the whole value list first and then writes it inside one transaction. Loading
 * resets the options to defaults, reads each group over them while migrating older layouts, and
 * then validates the result against the defaults; slot titles are separate "Title" strings that
 * saving the options leaves alone.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "engine/text_format.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace km::settings {

namespace {

using engine::ConversionOptions;
using platform::Registry;

// Read limits of the text values, in bytes of UTF-16.
constexpr std::size_t kPathReadBytes = 1040;
constexpr std::size_t kAffixReadBytes = 128;
constexpr std::size_t kUrlReadBytes = 520;
constexpr std::size_t kFolderNameReadBytes = 258;
constexpr std::size_t kTitleReadBytes = 260;
// "Parsed when longer than": a group shorter than this keeps the fields as they were.
constexpr int kWhenPresent = -1;

// Any nonzero value is stored as 1, so the flags in a group are always 0 or 1.
int Flag(int value) { return value != 0 ? 1 : 0; }

// The group's text, or nothing when the value is absent.
std::optional<std::string> ReadGroupText(Registry& registry, const std::string& key,
                                         std::string_view name, std::size_t byteCount) {
    const auto value = registry.QueryValue(key, name);
    if (!value) return std::nullopt;
    // Only the first byteCount bytes count, and the text ends at the first zero byte inside them.
    return NumberGroupText(value->data, byteCount);
}

// Parses the group into the fields in order when its text is longer than the threshold;
// fields past the last number found keep their values, as with sscanf. True when present.
bool ReadNumbers(Registry& registry, const std::string& key, std::string_view name,
                 std::size_t byteCount, int threshold, std::initializer_list<int*> fields) {
    const auto text = ReadGroupText(registry, key, name, byteCount);
    if (!text) return false;
    // The text must be longer than the threshold: EffectInfo with threshold 10 ignores a text of
    // 10 characters or fewer but still returns true. With kWhenPresent even an empty text is
    // parsed; it yields no numbers and changes nothing.
    if (static_cast<int>(text->size()) > threshold) {
        const std::vector<int> numbers = ParseNumbers(*text, fields.size());
        auto field = fields.begin();
        // ParseNumbers returns at most fields.size() numbers, so the iterator never passes the end
        // of the list.
        for (const int number : numbers) **field++ = number;
    }
    return true;
}

void ReadMarks(Registry& registry, const std::string& key, int count, ConversionOptions& options,
               platform::UiLanguage language) {
    // Records 1..count are read into marks 0..count-1; marks past count keep the values they
    // already had.
    for (int i = 0; i < count; ++i) {
        const auto value = registry.QueryValue(key, "PrintInfo" + std::to_string(i + 1));
        // A record of another size is not one of ours: keep the default mark.
        if (!value || value->data.size() != engine::SignatureMark::kRecordSize) continue;
        engine::SignatureMark::Record record{};
        std::copy(value->data.begin(), value->data.end(), record.begin());
        engine::SignatureMark mark = engine::SignatureMark::FromBytes(record);
        // A record that does not name its code page was written in this UI language's, as
        // before code pages were kept; from now on it names it.
        mark.NameCodePage(language);
        options.marks[static_cast<std::size_t>(i)] = mark;
    }
}

// Text marks 2..4 saved before they existed have no font: give them the text-mark defaults.
void RepairEmptyTextMarks(ConversionOptions& options, platform::UiLanguage language) {
    ConversionOptions defaults;
    engine::ApplyOptionDefaults(defaults, language);
    // Only marks 3, 5 and 7 are checked, and a mark whose ANSI font is not empty is left as
    // loaded.
    for (const std::size_t i : {3u, 5u, 7u}) {
        engine::SignatureMark& mark = options.marks[i];
        if (!mark.FontAnsi().empty()) continue;
        mark.markKind = defaults.marks[i].markKind;
        mark.SetFontText(defaults.marks[i].FontText(language), language);
        mark.markColor = defaults.marks[i].markColor;
        mark.markShadowColor = defaults.marks[i].markShadowColor;
    }
}

// Older stores numbered the naming schemes without the ones inserted since:
// 0→1, 1→2, 2→4, 3→5, 4→7, 5→8, 6→9, 7→13, 8→14.
int MigrateNamingScheme(int old) {
    // Values above 8 follow the same rule and move up by 6, e.g. 9 becomes 15.
    return old + 1 + (old >= 2) + (old >= 4) + (old >= 7 ? 3 : 0);
}

// Only the skin's file name is kept: skins always come from the program's own folder.
std::string RedirectFrameFile(const std::string& stored, const std::filesystem::path& programFolder) {
    // Both kinds of separator are cut, so "C:\\old\\a.png" and "x/a.png" both keep "a.png". A
    // stored text that ends in a separator leaves no name and gives an empty frame file.
    const std::size_t cut = stored.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    if (name.empty()) return {};
    const std::filesystem::path path = programFolder / "skin" / name;
    // The file is only opened to test that it exists; a skin that is missing from the skin folder
    // also gives an empty frame file.
    return std::ifstream(path, std::ios::binary).is_open() ? path.string() : std::string();
}

// Builds the values of a key in writing order, each in its stored form.
class ValueList {
public:
    // The values keep the order of these calls, which WriteValues follows when writing; a group
    // longer than byteCount is cut by NumberGroupBytes.
    void Numbers(std::string_view name, std::size_t byteCount, const std::vector<int>& numbers) {
        values_.push_back({std::string(name), platform::kRegBinary, NumberGroupBytes(numbers, byteCount)});
    }
    void Text(std::string_view name, std::string_view utf8) {
        values_.push_back({std::string(name), platform::kRegSz, platform::Utf16LeBytes(utf8)});
    }
    void Raw(std::string_view name, std::span<const std::uint8_t> bytes) {
        values_.push_back({std::string(name), platform::kRegBinary, {bytes.begin(), bytes.end()}});
    }
    StoredValues Take() { return std::move(values_); }

private:
    StoredValues values_;
};

// Writes the options exactly as given. OptionValues first copies them and restores the print mode
// before calling this.
StoredValues OptionValuesAsHeld(const ConversionOptions& o) {
    ValueList out;
    const auto& w = o.imageMarkWidth;
    const auto& h = o.imageMarkHeight;
    out.Text("FrameFile", o.frameFile);
    out.Numbers("FrameInfo", 16, {Flag(o.resizeEnabled), Flag(o.multiPassResize),
                 Flag(o.frameInfoSpare), o.resizeLength, o.resizeAlgorithm});
    out.Numbers("FrameInfo2", 8, {Flag(o.frameInfo2Spare), Flag(o.keepResizeValue)});
    out.Numbers("ResizeInfo", 16, {o.resizeAxis, o.verticalResizeEnabled,
                 o.verticalResizeAxis, o.verticalResizeLength});
    out.Numbers("EffectInfo", 30, {Flag(o.autoLevel), Flag(o.blurEnabled), o.blurLevel,
                 Flag(o.embossEnabled), Flag(o.sharpenEnabled), o.sharpenLevel, Flag(o.grayscale),
                 Flag(o.negative), Flag(o.rotateEnabled), o.rotation, o.autoContrast});
    out.Numbers("EffectInfo2", 16, {Flag(o.brightnessEnabled), Flag(o.contrastEnabled),
                 o.brightness, o.contrast});
    std::vector<int> enabled;
    for (const int flag : o.markEnabled) enabled.push_back(Flag(flag));
    out.Numbers("PrintInfo", 20, enabled);
    for (std::size_t i = 0; i < o.marks.size(); ++i)
        out.Raw("PrintInfo" + std::to_string(i + 1), o.marks[i].ToBytes());
    out.Numbers("PrintSizeInfo", 40, {w[0], h[0], w[1], h[1], w[2], h[2], w[3], h[3]});
    // OutputInfo holds the naming scheme capped at 8 and OutputInfoMid holds the full value. On
    // load, OutputInfoMid wins when it is present; otherwise the OutputInfo number is migrated.
    out.Numbers("OutputInfo", 16, {o.jpegQuality, o.generateHtml, o.folderMode,
                 Flag(o.renameFiles), std::min(o.namingScheme, 8)});
    out.Numbers("OutputInfoMid", 8, {o.namingScheme});
    out.Numbers("OutputInfo3", 8, {o.noExif});
    out.Numbers("OutputInfo4", 8, {o.setDpi, o.dpiChoice});
    out.Numbers("EffectInfo3", 8, {o.noAutoRotate});
    out.Text("OutputPath", o.outputPath);
    out.Text("FileNamePrefix", o.fileNamePrefix);
    out.Text("AddingURL", o.htmlUrl);
    out.Numbers("OutputInfo2", 8, {Flag(o.makeSubFolder), o.fileType});
    out.Text("FileNamePostfix", o.fileNamePostfix);
    // CropOption holds the ratio capped at 13 and the area capped at 2. CropOption2, which is read
    // after it, holds the full values and overwrites them.
    out.Numbers("CropOption", 16, {o.squareFrame, o.cropEnabled,
                 std::min(o.cropRatio, 13), std::min(o.cropArea, 2)});
    out.Numbers("CropOption2", 8, {o.cropRatio, o.cropArea});
    out.Numbers("PhotoPrint", 8, {Flag(o.photoPrintMode)});
    out.Text("SavePathOutPut1", o.firstFileFolderName);
    out.Text("SavePathOutPut2", o.eachFileFolderName);
    out.Numbers("PrivacyInfo", 8, {Flag(o.removeLocation)});
    return out.Take();
}

void ReadTextValue(Registry& registry, const std::string& key, std::string_view name,
                   std::size_t maxBytes, std::string& field) {
    // An absent value leaves the field as it was, which after ApplyOptionDefaults is its default.
    if (auto text = registry.QueryString(key, name, maxBytes)) field = std::move(*text);
}

void ReadResizeAndEffects(Registry& registry, const std::string& key, ConversionOptions& o) {
    ReadNumbers(registry, key, "FrameInfo", 16, 2, {&o.resizeEnabled, &o.multiPassResize,
                &o.frameInfoSpare, &o.resizeLength, &o.resizeAlgorithm});
    // An algorithm outside 0..3 falls back to 2.
    if (o.resizeAlgorithm < 0 || o.resizeAlgorithm > 3) o.resizeAlgorithm = 2;
    ReadNumbers(registry, key, "FrameInfo2", 8, 2, {&o.frameInfo2Spare, &o.keepResizeValue});
    // Whatever was stored, this spare is always 1 after loading.
    o.frameInfo2Spare = 1;
    ReadNumbers(registry, key, "ResizeInfo", 16, 6, {&o.resizeAxis, &o.verticalResizeEnabled,
                &o.verticalResizeAxis, &o.verticalResizeLength});
    if (o.resizeAxis < 0 || o.resizeAxis > 1) o.resizeAxis = 0;
    if (o.verticalResizeAxis < 0 || o.verticalResizeAxis > 1) o.verticalResizeAxis = 0;
    ReadNumbers(registry, key, "EffectInfo", 30, 10, {&o.autoLevel, &o.blurEnabled, &o.blurLevel,
                &o.embossEnabled, &o.sharpenEnabled, &o.sharpenLevel, &o.grayscale, &o.negative,
                &o.rotateEnabled, &o.rotation, &o.autoContrast});
    ReadNumbers(registry, key, "EffectInfo2", 16, 2, {&o.brightnessEnabled, &o.contrastEnabled,
                &o.brightness, &o.contrast});
}

void ReadMarkValues(Registry& registry, const std::string& key, ConversionOptions& o,
                    platform::UiLanguage language) {
    auto& e = o.markEnabled;
    // Older stores had two image and two text marks, and four flags for them.
    const auto text = ReadGroupText(registry, key, "PrintInfo", 20);
    // Four one-digit flags take 7 characters ("1 0 1 1") and eight take 15, so a text longer than
    // 9 characters is read as the eight-flag form.
    const bool longForm = text && text->size() > 9;
    const std::size_t flagCount = longForm ? 8 : 4;
    if (text) {
        const std::vector<int> numbers = ParseNumbers(*text, flagCount);
        // Only the numbers that were parsed are copied, so flags past a short or broken group keep
        // their defaults.
        std::copy(numbers.begin(), numbers.end(), e.begin());
    }
    ReadMarks(registry, key, longForm ? 8 : 4, o, language);
    // The repair runs after the marks are read, so it sees the loaded fonts and not the defaults.
    RepairEmptyTextMarks(o, language);
    auto& w = o.imageMarkWidth;
    auto& h = o.imageMarkHeight;
    // Threshold 0: any non-empty size group is parsed.
    ReadNumbers(registry, key, "PrintSizeInfo", 40, 0,
                {&w[0], &h[0], &w[1], &h[1], &w[2], &h[2], &w[3], &h[3]});
}

void ReadOutputValues(Registry& registry, const std::string& key, ConversionOptions& o) {
    // Starts from the current scheme, so an OutputInfo with fewer than five numbers leaves
    // oldScheme unmigrated.
    int oldScheme = o.namingScheme;
    const auto outputText = ReadGroupText(registry, key, "OutputInfo", 16);
    // A scheme counts as read only when all five numbers parse, so that the fifth one really came
    // from the store.
    const bool schemeRead = outputText && outputText->size() > 5 && ParseNumbers(*outputText, 5).size() == 5;
    ReadNumbers(registry, key, "OutputInfo", 16, 5, {&o.jpegQuality, &o.generateHtml, &o.folderMode,
                &o.renameFiles, &oldScheme});
    if (!ReadNumbers(registry, key, "OutputInfoMid", 8, kWhenPresent, {&o.namingScheme}))
        o.namingScheme = schemeRead ? MigrateNamingScheme(oldScheme) : o.namingScheme;
    ReadNumbers(registry, key, "OutputInfo3", 8, 0, {&o.noExif});
    ReadNumbers(registry, key, "OutputInfo4", 8, 0, {&o.setDpi, &o.dpiChoice});
    ReadNumbers(registry, key, "EffectInfo3", 8, 0, {&o.noAutoRotate});
    ReadTextValue(registry, key, "OutputPath", kPathReadBytes, o.outputPath);
    ReadTextValue(registry, key, "FileNamePrefix", kAffixReadBytes, o.fileNamePrefix);
    ReadTextValue(registry, key, "AddingURL", kUrlReadBytes, o.htmlUrl);
    ReadNumbers(registry, key, "OutputInfo2", 8, 2, {&o.makeSubFolder, &o.fileType});
    ReadTextValue(registry, key, "FileNamePostfix", kAffixReadBytes, o.fileNamePostfix);
    ReadNumbers(registry, key, "CropOption", 16, kWhenPresent,
                {&o.squareFrame, &o.cropEnabled, &o.cropRatio, &o.cropArea});
    // Before CropOption2 existed an item was inserted at 11: later ratios moved up by one.
    if (!ReadNumbers(registry, key, "CropOption2", 8, kWhenPresent, {&o.cropRatio, &o.cropArea}) &&
        o.cropRatio >= 11 && o.cropRatio <= 13)
        ++o.cropRatio;
    ReadNumbers(registry, key, "PhotoPrint", 8, kWhenPresent, {&o.photoPrintMode});
    ReadTextValue(registry, key, "SavePathOutPut1", kFolderNameReadBytes, o.firstFileFolderName);
    ReadTextValue(registry, key, "SavePathOutPut2", kFolderNameReadBytes, o.eachFileFolderName);
    // Stores written before this value existed never removed anything.
    o.removeLocation = 0;
    ReadNumbers(registry, key, "PrivacyInfo", 8, kWhenPresent, {&o.removeLocation});
    // Any nonzero stored value reads as 1.
    o.removeLocation = Flag(o.removeLocation);
}

}  // namespace

std::string StoreFailureMessage(const platform::UiText& message, const Registry& registry,
                                platform::UiLanguage language) {
    std::string reason = registry.LastProblem(language);
    // When the registry gives no reason, the message still gets kUnknownReason so that both
    // placeholders are filled.
    if (reason.empty()) reason = kUnknownReason.In(language);
    return engine::FormatText(message.In(language), registry.File().string().c_str(), reason.c_str());
}

std::optional<std::string> SlotKey(int slot) {
    if (slot < 0 || slot > kPresetSlotCount) return std::nullopt;
    if (slot == 0) return std::string(kBaseKey);
    // The parent is kBaseKey up to and including its last backslash; with no backslash, npos + 1
    // wraps to 0 and the key is just "preset" plus the number, e.g. "preset7".
    const std::string_view parent = kBaseKey.substr(0, kBaseKey.rfind('\\') + 1);
    return std::string(parent) + "preset" + std::to_string(slot);
}

// E.g. {1, 0, 2} with 8 bytes gives "1 0 2" followed by three zero bytes. A longer text is cut at
// byteCount with no zero after it, and this can split the last number.
std::vector<std::uint8_t> NumberGroupBytes(const std::vector<int>& numbers, std::size_t byteCount) {
    std::string text;
    for (const int number : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(number);
    }
    std::vector<std::uint8_t> bytes(byteCount, 0);
    std::copy_n(text.begin(), std::min(text.size(), byteCount), bytes.begin());
    return bytes;
}

std::string NumberGroupText(std::span<const std::uint8_t> bytes, std::size_t byteCount) {
    const auto part = bytes.first(std::min(bytes.size(), byteCount));
    const auto end = std::find(part.begin(), part.end(), std::uint8_t{0});
    return std::string(part.begin(), end);
}

// strtol skips leading whitespace and stops at the first text that is not a number, so "90 0 x 5"
// gives {90, 0}; numbers beyond int become INT_MIN or INT_MAX.
std::vector<int> ParseNumbers(std::string_view text, std::size_t maxCount) {
    std::vector<int> numbers;
    const std::string owned(text);  // strtol needs a terminated text
    const char* cursor = owned.c_str();
    while (numbers.size() < maxCount) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(cursor, &end, 10);
        if (end == cursor) break;
        // Out-of-range numbers are clamped rather than left to wrap.
        numbers.push_back(static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)));
        cursor = end;
    }
    return numbers;
}

StoredValues OptionValues(const ConversionOptions& options) {
    // Works on a copy, so restoring the print mode for saving does not change the caller's
    // options.
    ConversionOptions stored = options;
    engine::RestorePrintModeBeforeSave(stored);
    return OptionValuesAsHeld(stored);
}

bool WriteValues(Registry& registry, std::string_view key, const StoredValues& values) {
    bool ok = true;
    for (const platform::RegistryValue& value : values)
        ok = registry.SetValue(key, value.name, value.type, value.data) && ok;
    return ok;
}

bool SaveSettingsSet(Registry& registry, int slot, ConversionOptions& options) {
    const auto key = SlotKey(slot);
    if (!key) return false;
    const StoredValues values = OptionValues(options);
    bool stored = false;
    {
        // The transaction ends at the closing brace, before print-mode forcing is applied to the
        // caller's options.
        platform::Transaction transaction(registry);
        stored = transaction.IsActive() && registry.CreateKey(*key) && WriteValues(registry, *key, values) &&
                 transaction.Commit();
    }
    // Runs whether or not storing succeeded.
    engine::ApplyPrintModeForcing(options);
    return stored;
}

bool LoadSettingsSet(Registry& registry, int slot, ConversionOptions& options,
                     const std::filesystem::path& programFolder, platform::UiLanguage language,
                     std::vector<engine::ReplacedValue>* replaced) {
    if (replaced) replaced->clear();
    const auto key = SlotKey(slot);
    // A missing key returns false without touching the options.
    if (!key || !registry.KeyExists(*key)) return false;
    const auto frameFile = registry.QueryString(*key, "FrameFile", kPathReadBytes);
    // A key without FrameFile still resets the options to defaults and sets frameInfo2Spare before
    // returning false, so the caller's options change even though loading failed.
    if (!frameFile) {
        engine::ApplyOptionDefaults(options, language);
        options.frameInfo2Spare = 1;
        return false;
    }
    // An empty stored path stays empty; any other path is redirected to the skin folder by file
    // name.
    options.frameFile = frameFile->empty() ? std::string() : RedirectFrameFile(*frameFile, programFolder);
    // Defaults are applied first, so that groups or fields missing from the store keep default
    // values while the readers below write over them.
    engine::ApplyOptionDefaults(options, language);
    ReadResizeAndEffects(registry, *key, options);
    ReadMarkValues(registry, *key, options, language);
    ReadOutputValues(registry, *key, options);
    // Before the parking, so that print mode parks values that are in range.
    auto outOfRange = engine::ValidateOptions(options, engine::DefaultOptions(language, programFolder));
    if (replaced) *replaced = std::move(outOfRange);
    engine::ParkPrintModeAfterLoad(options);
    return true;
}

bool LoadSettingsSet(Registry& registry, int slot, ConversionOptions& options,
                     std::vector<engine::ReplacedValue>* replaced) {
    // Uses the running program's folder and the current UI language.
    return LoadSettingsSet(registry, slot, options, platform::ProgramFolder(),
                           platform::CurrentUiLanguage(), replaced);
}

std::string ReadPresetTitle(Registry& registry, int slot) {
    const auto key = SlotKey(slot);
    // Slot 0 has no title and gives an empty text, as do an invalid slot and a slot with no Title
    // value.
    if (slot < 1 || !key) return {};
    return registry.QueryString(*key, "Title", kTitleReadBytes).value_or(std::string());
}

bool WritePresetTitle(Registry& registry, int slot, std::string_view title) {
    const auto key = SlotKey(slot);
    // Titles are refused for slot 0, for invalid slots and when empty; otherwise the slot key is
    // created if needed and the title is written inside one transaction.
    if (slot < 1 || !key || title.empty()) return false;
    platform::Transaction transaction(registry);
    return transaction.IsActive() && registry.CreateKey(*key) &&
           registry.SetString(*key, "Title", title) && transaction.Commit();
}

}  // namespace km::settings
