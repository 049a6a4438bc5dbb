// Application-level values kept beside slot 0 in the base key: folders of the last run,
// the last page and window position, the chosen preset, preview options and the values
// that are only carried from one run to the next.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/option_fields.h"
#include "platform/registry.h"
#include "platform/ui_language.h"
#include "settings/settings_store.h"

namespace km::settings {

struct WindowPos {
    int x = -1000, y = -1000;  // -1000: not placed yet
    friend bool operator==(const WindowPos&, const WindowPos&) = default;
};

struct PreviewOptions {
    int quickPage = 0;       // active quick page of the preview window
    int fitOnScreen = 0;
    int editMarks = 1;       // "Enable editing position and size of signature"
    int viewExif = 1;
    int backgroundOn = 1;
    std::uint32_t backgroundColor = 0xFFFFFF;  // COLORREF 0x00BBGGRR
    friend bool operator==(const PreviewOptions&, const PreviewOptions&) = default;
};

/// The picture budget as stored ("PixelLimit", whole megapixels) and the values it may take.
inline constexpr int kDefaultPixelLimitMegapixels = 300;
inline constexpr int kMinPixelLimitMegapixels = 1;
inline constexpr int kMaxPixelLimitMegapixels = 100'000;

struct AppSettings {
    std::string installDir;
    std::string lastOpenedFolder;
    std::string lastClipFolder;
    int lastPage = 0;
    WindowPos windowPos;
    int lastPreset = 0;
    std::string dateVer = "10000101";
    std::string bannerVer = "20030501";
    // "TextBannerTitle", "TextBannerLinkTitle", "TextBannerLinkURL", "MainBannerURL", "SubBannerURL"
    std::array<std::string, 5> bannerTexts;
    double alertVersion = 0.0;  // "AlertNewVersion": always written as the running version
    std::string alertText;
    WindowPos photoPrintWnd;
    PreviewOptions preview;
    std::array<int, 2> serviceEnable{1, 1};
    int pixelLimitMegapixels = kDefaultPixelLimitMegapixels;  // no picture may hold more
    int convertJobs = 0;  // "ConvertJobs": files a run converts at once; 0 one per processor core
    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

/// The most files a run converts at once by the stored value; more is read as 0.
inline constexpr int kMaxConvertJobs = 256;

/// The stored ConvertJobs value alone (0 when absent or outside 0..kMaxConvertJobs), and its
/// change in one transaction; false when not stored or jobs is outside that range.
int LoadConvertJobs(platform::Registry& registry);
bool SaveConvertJobs(platform::Registry& registry, int jobs);

/// The five banner texts a fresh start uses.
std::array<std::string, 5> DefaultBannerTexts();

/// Init options: the options cleared to their defaults (outputPath the program folder), the
/// folders empty, page and preset 0, the window position (0, 0) until the next read step, the
/// carried dates, print-window position and service flags at their defaults, the banner texts
/// empty and the preview options at theirs. The install folder, the stored presets and the
/// computer's own values (pixel limit, ConvertJobs) stay.
void FullReset(AppSettings& app, engine::ConversionOptions& options,
               const std::filesystem::path& programFolder, platform::UiLanguage language);

/// Start-up: full reset of the options, application defaults (folders from programFolder),
/// then the stored values, then slot 0. Returns what LoadSettingsSet(0) returned; `replaced`,
/// when given, receives the values that were out of range and now hold their defaults.
bool LoadAppSettings(platform::Registry& registry, AppSettings& app,
                     engine::ConversionOptions& options, const std::filesystem::path& programFolder,
                     platform::UiLanguage language, std::vector<engine::ReplacedValue>* replaced = nullptr);
/// The same for the program's folder and the current UI language.
bool LoadAppSettings(platform::Registry& registry, AppSettings& app, engine::ConversionOptions& options,
                     std::vector<engine::ReplacedValue>* replaced = nullptr);

/// The stored picture budget in megapixels; nothing when absent or outside
/// kMinPixelLimitMegapixels..kMaxPixelLimitMegapixels (the default then holds).
std::optional<int> ReadStoredPixelLimit(platform::Registry& registry);
/// Stores the budget; false when megapixels is out of range or the store refused it.
bool StorePixelLimit(platform::Registry& registry, int megapixels);
/// Makes megapixels the process's picture budget (KELVAMIRON_PIXEL_LIMIT still overrides it).
void ApplyPixelLimit(int megapixels);

/// The values SaveAppSettings writes into the base key: slot 0's options (OptionValues), then
/// the application values. The computer's own values (PixelLimit, ConvertJobs) are not among
/// them: only their own commands store them.
StoredValues AppSettingsValues(const AppSettings& app, const engine::ConversionOptions& options);

/// What a program that just loaded app and options compares its later saves with: the base
/// key's values as the store holds them, and for the values the store lacks, those of app and
/// options (call it right after LoadAppSettings, in the same read transaction).
StoredValues LoadedValues(platform::Registry& registry, const AppSettings& app,
                          const engine::ConversionOptions& options);

/// Exit: slot 0 and the application values, in one transaction; false when not stored.
/// With lastStored (LoadedValues, or what the last such save saved), only the values that
/// differ from it or that the store lacks are written, so that what another program changed
/// in the store meanwhile stays; in a number group that both changed, each number this
/// program did not change keeps the store's. Afterwards lastStored holds the values saved.
bool SaveAppSettings(platform::Registry& registry, const AppSettings& app,
                     engine::ConversionOptions& options, StoredValues* lastStored = nullptr);

}  // namespace km::settings
