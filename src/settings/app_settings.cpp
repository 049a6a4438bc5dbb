/*
 * Loads and saves the program-wide settings kept under kBaseKey, plus the stored pixel budget and
 * conversion job count. LoadAppSettings first resets the options and AppSettings to defaults, then
 * lays stored values over them and ends by loading settings set 0. AppSettingsValues turns the
 * state into typed values, and SaveAppSettings writes them in one transaction. Given the list it
 * last stored, SaveAppSettings skips values this program left unchanged and merges number groups
 * field by field with what another program wrote meanwhile; LoadedValues builds that first list
 * from the store.
 */
#include "settings/app_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cstdlib>
#include <sstream>

#include "engine/text_format.h"
#include "platform/graphics/raster.h"
#include "platform/paths.h"
#include "settings/settings_store.h"

namespace km::settings {

namespace {

using platform::Registry;

// Limits in UTF-16LE bytes as QueryString counts them: 1040 bytes hold at most 520 UTF-16 units of
// a folder path, 20 hold 10 of a date, and 260 hold 130 of a banner text.
constexpr std::size_t kFolderReadBytes = 1040;
constexpr std::size_t kDateReadBytes = 20;
constexpr std::size_t kBannerReadBytes = 260;

// Index-matched with AppSettings::bannerTexts and DefaultBannerTexts(), both of which hold five
// entries too.
constexpr const char* kBannerNames[5] = {"TextBannerTitle", "TextBannerLinkTitle",
                                         "TextBannerLinkURL", "MainBannerURL", "SubBannerURL"};

// The group's leading numbers, at most maxCount; empty when the value is absent or empty.
std::vector<int> ReadGroup(Registry& registry, const std::string& key, std::string_view name,
                           std::size_t byteCount, std::size_t maxCount) {
    // The type is not checked, so the bytes of a value of any type are parsed as a number group.
    const auto value = registry.QueryValue(key, name);
    if (!value) return {};
    return ParseNumbers(NumberGroupText(value->data, byteCount), maxCount);
}

// Writes the numbers to the fields in order; fewer numbers leave the later fields as they were.
// Callers keep the count within the fields by passing a maxCount equal to the number of fields.
void Assign(const std::vector<int>& numbers, std::initializer_list<int*> fields) {
    auto field = fields.begin();
    for (const int number : numbers) **field++ = number;
}

void ReadText(Registry& registry, const std::string& key, std::string_view name,
              std::size_t maxBytes, std::string& field) {
    // An absent value, or one of another type, leaves the field at its default.
    if (auto text = registry.QueryString(key, name, maxBytes)) field = std::move(*text);
}

// Only ASCII letters are folded, so paths differing in the case of other letters count as
// different folders.
bool SameFolder(const std::string& a, const std::string& b) {
    return platform::FoldName(a) == platform::FoldName(b);
}

void ReadCarriedValues(Registry& registry, const std::string& key, AppSettings& app) {
    for (std::size_t i = 0; i < 5; ++i) ReadText(registry, key, kBannerNames[i], kBannerReadBytes, app.bannerTexts[i]);
    // Example: the 16 bytes "1.2 new" give alertVersion 1.2 and alertText "new". When no number
    // parses, both fields keep their defaults.
    if (const auto alert = registry.QueryValue(key, "AlertNewVersion")) {
        // Read as "%f %s": a number, then one word; from_chars ignores the C locale.
        const std::string text = NumberGroupText(alert->data, 16);
        const char* begin = text.c_str();
        while (*begin == ' ') ++begin;
        double version = 0;
        const auto [end, error] = std::from_chars(begin, text.c_str() + text.size(), version);
        if (error == std::errc()) {
            app.alertVersion = version;
            // Reads from where the number ended; only the first blank-separated word is kept, and
            // none leaves alertText unchanged.
            std::istringstream rest(end);
            std::string word;
            if (rest >> word) app.alertText = word;
        }
    }
    Assign(ReadGroup(registry, key, "PhotoPrintWnd", 16, 2), {&app.photoPrintWnd.x, &app.photoPrintWnd.y});
    PreviewOptions& p = app.preview;
    // The colour is split into its channels first, so a stored group with fewer than eight numbers
    // keeps the current channels.
    int rgb[3] = {static_cast<int>(p.backgroundColor & 0xff), static_cast<int>(p.backgroundColor >> 8 & 0xff),
                  static_cast<int>(p.backgroundColor >> 16 & 0xff)};
    Assign(ReadGroup(registry, key, "PreviewOption", 32, 8),
           {&p.quickPage, &p.fitOnScreen, &p.editMarks, &p.viewExif, &p.backgroundOn, &rgb[0], &rgb[1], &rgb[2]});
    // Each channel is masked when repacked, so a stored 300 becomes 44.
    p.backgroundColor = static_cast<std::uint32_t>(rgb[0] & 0xff) | static_cast<std::uint32_t>(rgb[1] & 0xff) << 8 |
                        static_cast<std::uint32_t>(rgb[2] & 0xff) << 16;
    Assign(ReadGroup(registry, key, "ServiceEnable", 8, 2), {&app.serviceEnable[0], &app.serviceEnable[1]});
    app.convertJobs = LoadConvertJobs(registry);
}

// A number group as stored: digits, minus signs and blanks up to a NUL padding.
bool IsNumberGroup(const std::vector<std::uint8_t>& data) {
    // Requires non-empty text before the first NUL, made only of digits, '-' and blanks, with only
    // NULs after it. "12 34" followed by NULs passes; an all-zero block fails.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return end != data.begin() && std::all_of(data.begin(), end, [](std::uint8_t c) {
        return (c >= '0' && c <= '9') || c == '-' || c == ' ';
    }) && std::all_of(end, data.end(), [](std::uint8_t c) { return c == 0; });
}

// A group holds several fields: the numbers this program changed (mine against base) go over
// those of the store now, the others keep what another program stored meanwhile. Nothing when
// the three are not number groups of one size and count.
std::optional<std::vector<std::uint8_t>> MergeNumberGroups(const platform::RegistryValue& mine,
                                                           const platform::RegistryValue& base,
                                                           const platform::RegistryValue& now) {
    // All three must be binary values of this one size, so groups of different layouts are never
    // mixed.
    const std::size_t size = mine.data.size();
    for (const auto* value : {&mine, &base, &now})
        if (value->type != platform::kRegBinary || value->data.size() != size || !IsNumberGroup(value->data))
            return std::nullopt;
    const auto numbers = [size](const platform::RegistryValue& value) {
        return ParseNumbers(NumberGroupText(value.data, size), size);
    };
    const std::vector<int> m = numbers(mine), b = numbers(base);
    std::vector<int> merged = numbers(now);
    if (m.size() != b.size() || m.size() != merged.size()) return std::nullopt;
    // Example: base {1, 2}, mine {1, 5}, now {3, 2} gives {3, 5}: the 5 this program set and the 3
    // another program set both survive.
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i] != b[i]) merged[i] = m[i];
    return NumberGroupBytes(merged, size);
}

void ApplyStartDefaults(AppSettings& app, const std::filesystem::path& programFolder) {
    // A full reset first, so nothing from an earlier load survives.
    app = AppSettings{};
    const std::string folder = programFolder.string();
    app.lastOpenedFolder = folder;
    // "/opt/km" and "/opt/km/" both give "/opt/km/ClipArt"; an empty folder gives "/ClipArt".
    app.lastClipFolder = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + "ClipArt";
    app.bannerTexts = DefaultBannerTexts();
}

}  // namespace

std::array<std::string, 5> DefaultBannerTexts() {
    return {"사용법/팁 :", "https://kelvamiron.example/tips", "https://kelvamiron.example/tips",
            "https://kelvamiron.example/banner/main", "https://kelvamiron.example/banner/sub"};
}

// Resets the options and the settings, but keeps the install folder, the alert, the pixel budget
// and the job count, and puts the window at 0, 0.
void FullReset(AppSettings& app, engine::ConversionOptions& options,
               const std::filesystem::path& programFolder, platform::UiLanguage language) {
    engine::ResetOptions(options, language);
    options.outputPath = programFolder.string();
    AppSettings reset;
    reset.installDir = app.installDir;
    reset.alertText = app.alertText;
    reset.alertVersion = app.alertVersion;
    reset.windowPos = {0, 0};
    // Properties of the computer (its memory, its processors), not options: they stay.
    reset.pixelLimitMegapixels = app.pixelLimitMegapixels;
    reset.convertJobs = app.convertJobs;
    app = std::move(reset);
}

// An absent value, or one outside the allowed range, gives nothing, and the caller falls back to
// its default.
std::optional<int> ReadStoredPixelLimit(Registry& registry) {
    const std::vector<int> numbers = ReadGroup(registry, std::string(kBaseKey), "PixelLimit", 16, 1);
    if (numbers.empty() || numbers[0] < kMinPixelLimitMegapixels || numbers[0] > kMaxPixelLimitMegapixels)
        return std::nullopt;
    return numbers[0];
}

// An out-of-range budget is refused before anything is written. The key creation and the write are
// separate changes, each durable on its own.
bool StorePixelLimit(Registry& registry, int megapixels) {
    if (megapixels < kMinPixelLimitMegapixels || megapixels > kMaxPixelLimitMegapixels) return false;
    const std::string key(kBaseKey);
    return registry.CreateKey(key) &&
           registry.SetValue(key, "PixelLimit", platform::kRegBinary, NumberGroupBytes({megapixels}, 16));
}

// Multiplies in 64 bits, so a large budget cannot overflow int: 500 gives 500,000,000 pixels.
void ApplyPixelLimit(int megapixels) { platform::SetPixelLimit(std::int64_t{megapixels} * 1'000'000); }

int LoadConvertJobs(Registry& registry) {
    int jobs = 0;
    Assign(ReadGroup(registry, std::string(kBaseKey), "ConvertJobs", 8, 1), {&jobs});
    // An absent or out-of-range stored count gives 0.
    return jobs >= 0 && jobs <= kMaxConvertJobs ? jobs : 0;
}

bool SaveConvertJobs(Registry& registry, int jobs) {
    if (jobs < 0 || jobs > kMaxConvertJobs) return false;
    // Creating the key and writing the value commit together. Any failure returns before Commit(),
    // and the destructor then leaves the store as it was.
    platform::Transaction transaction(registry);
    const std::string key(kBaseKey);
    return transaction.IsActive() && registry.CreateKey(key) &&
           registry.SetValue(key, "ConvertJobs", platform::kRegBinary, NumberGroupBytes({jobs}, 8)) &&
           transaction.Commit();
}

bool LoadAppSettings(Registry& registry, AppSettings& app, engine::ConversionOptions& options,
                     const std::filesystem::path& programFolder, platform::UiLanguage language,
                     std::vector<engine::ReplacedValue>* replaced) {
    // Defaults come first, so every value that is absent or unreadable keeps its default.
    engine::ResetOptions(options, language);
    options.outputPath = programFolder.string();
    ApplyStartDefaults(app, programFolder);
    const std::string key(kBaseKey);
    // The budget may be stored before the program's first run (kelvamiron-cli settings pixel-limit).
    app.pixelLimitMegapixels = ReadStoredPixelLimit(registry).value_or(kDefaultPixelLimitMegapixels);
    // A first run (no key, or no "LastOpenedFolder") keeps the defaults.
    if (registry.KeyExists(key)) ReadText(registry, key, "Install_Dir", kFolderReadBytes, app.installDir);
    // No "LastOpenedFolder" means a first run: only the install folder and the pixel budget were
    // taken from the store.
    if (!registry.QueryValue(key, "LastOpenedFolder")) {
        app.installDir = programFolder.string();
        return LoadSettingsSet(registry, 0, options, programFolder, language, replaced);
    }
    ReadText(registry, key, "LastOpenedFolder", kFolderReadBytes, app.lastOpenedFolder);
    ReadText(registry, key, "LastClipFolder", kFolderReadBytes, app.lastClipFolder);
    if (const auto lastPage = registry.QueryValue(key, "LastPage")) {
        const std::string text = NumberGroupText(lastPage->data, 16);
        // A text shorter than three characters, such as "4", holds only the page. Longer text
        // gives up to three numbers: the page, then the image and text mark tabs.
        Assign(ParseNumbers(text, text.size() < 3 ? 1 : 3), {&app.lastPage, &options.imageMarkTab, &options.textMarkTab});
    }
    Assign(ReadGroup(registry, key, "wndPos", 16, 2), {&app.windowPos.x, &app.windowPos.y});
    Assign(ReadGroup(registry, key, "LastPreset", 8, 1), {&app.lastPreset});
    // The install folder read above is compared next; when it differs, the stored banner version
    // is not read and stays at its default.
    ReadText(registry, key, "DateVer", kDateReadBytes, app.dateVer);
    // Another program folder means another installation: its banner starts over.
    if (!SameFolder(app.installDir, programFolder.string())) app.installDir = programFolder.string();
    else ReadText(registry, key, "BannerVer", kDateReadBytes, app.bannerVer);
    ReadCarriedValues(registry, key, app);
    return LoadSettingsSet(registry, 0, options, programFolder, language, replaced);
}

bool LoadAppSettings(Registry& registry, AppSettings& app, engine::ConversionOptions& options,
                     std::vector<engine::ReplacedValue>* replaced) {
    return LoadAppSettings(registry, app, options, platform::ProgramFolder(), platform::CurrentUiLanguage(),
                           replaced);
}

// The option values come first, then these; names must match those LoadAppSettings reads, since
// SaveAppSettings finds a value's earlier state by exact name.
StoredValues AppSettingsValues(const AppSettings& app, const engine::ConversionOptions& options) {
    StoredValues values = OptionValues(options);
    const auto text = [&](std::string_view name, std::string_view value) {
        values.push_back({std::string(name), platform::kRegSz, platform::Utf16LeBytes(value)});
    };
    const auto numbers = [&](std::string_view name, std::size_t bytes, const std::vector<int>& group) {
        values.push_back({std::string(name), platform::kRegBinary, NumberGroupBytes(group, bytes)});
    };
    text("Install_Dir", app.installDir);
    text("LastOpenedFolder", app.lastOpenedFolder);
    text("LastClipFolder", app.lastClipFolder);
    numbers("LastPage", 16, {app.lastPage, options.imageMarkTab, options.textMarkTab});
    numbers("wndPos", 16, {app.windowPos.x, app.windowPos.y});
    numbers("LastPreset", 8, {app.lastPreset});
    text("DateVer", app.dateVer);
    text("BannerVer", app.bannerVer);
    for (std::size_t i = 0; i < 5; ++i) text(kBannerNames[i], app.bannerTexts[i]);
    // "%1.1f %s", but with a '.' whatever the C locale says.
    char version[32];
    // Writes the version with one decimal, e.g. "1.0", and never depends on the locale.
    const auto written = std::to_chars(version, version + sizeof version, engine::kProgramVersion,
                                       std::chars_format::fixed, 1);
    // The program's own version is stored, not the alertVersion read earlier; the text is cut to
    // 16 bytes and zero-padded.
    const std::string alertText = std::string(version, written.ptr) + " " + app.alertText;
    std::vector<std::uint8_t> alertBytes(16, 0);
    std::copy_n(alertText.begin(), std::min<std::size_t>(alertText.size(), 16), alertBytes.begin());
    values.push_back({"AlertNewVersion", platform::kRegBinary, alertBytes});
    numbers("PhotoPrintWnd", 16, {app.photoPrintWnd.x, app.photoPrintWnd.y});
    const PreviewOptions& p = app.preview;
    numbers("PreviewOption", 32, {p.quickPage, p.fitOnScreen, p.editMarks, p.viewExif, p.backgroundOn,
                                  static_cast<int>(p.backgroundColor & 0xff), static_cast<int>(p.backgroundColor >> 8 & 0xff),
                                  static_cast<int>(p.backgroundColor >> 16 & 0xff)});
    numbers("ServiceEnable", 8, {app.serviceEnable[0], app.serviceEnable[1]});
    return values;
}

// The state as the store now holds it, as a first list for SaveAppSettings: a stored value where
// one exists, else this program's value.
StoredValues LoadedValues(Registry& registry, const AppSettings& app, const engine::ConversionOptions& options) {
    StoredValues values = AppSettingsValues(app, options);
    const std::string key(kBaseKey);
    for (platform::RegistryValue& value : values) {
        if (auto stored = registry.QueryValue(key, value.name)) {
            // SaveAppSettings matches names exactly, so the store's spelling is replaced by ours.
            stored->name = value.name;  // compared by our spelling
            value = std::move(*stored);
        }
    }
    return values;
}

bool SaveAppSettings(Registry& registry, const AppSettings& app, engine::ConversionOptions& options,
                     StoredValues* lastStored) {
    StoredValues values = AppSettingsValues(app, options);
    // The values above were taken before this forcing, so the store keeps the options as they were
    // given.
    engine::ApplyPrintModeForcing(options);  // as after SaveSettingsSet(0)
    const std::string key(kBaseKey);
    // All values are written or none; a failed write aborts the whole save.
    platform::Transaction transaction(registry);
    if (!transaction.IsActive() || !registry.CreateKey(key)) return false;
    bool ok = true;
    for (const platform::RegistryValue& value : values) {
        const platform::RegistryValue* base = nullptr;
        if (lastStored) {
            const auto found = std::find_if(lastStored->begin(), lastStored->end(),
                                            [&](const platform::RegistryValue& old) { return old.name == value.name; });
            if (found != lastStored->end()) base = &*found;
        }
        // Without an earlier list, nothing is looked up and every value is written.
        const std::optional<platform::RegistryValue> now =
            lastStored ? registry.QueryValue(key, value.name) : std::nullopt;
        // Unchanged here and present: what the store holds stays, whoever wrote it.
        if (base && *base == value && now) continue;
        std::vector<std::uint8_t> data = value.data;
        // Another program changed this value: number groups are merged field by field, while any
        // other value is overwritten with ours.
        if (base && now && !(*now == *base)) {
            if (auto merged = MergeNumberGroups(value, *base, *now)) data = std::move(*merged);
        }
        // Keeps writing after a failure, but ok stays false, so nothing is committed.
        ok = registry.SetValue(key, value.name, value.type, data) && ok;
    }
    const bool stored = ok && transaction.Commit();
    // The list moves forward only after a commit, so after a failed save the next save still
    // compares against what was really stored.
    if (stored && lastStored) *lastStored = std::move(values);
    return stored;
}

}  // namespace km::settings
