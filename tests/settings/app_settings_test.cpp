/*
 * Checks how application settings and conversion options are loaded from and saved to a registry
 * file kept in a temporary folder. SetUp opens a fresh registry for each test, and Load always
 * passes the fixture's program folder and English for the defaults. Distinctive fills every field
 * with a value that differs from its default, so each test can tell whether a field was reset,
 * kept or carried through a save. Stored values are checked through Group, which renders a binary
 * number group as text. The tests cover the first-run defaults, the full reset, saves that write
 * only what changed since loading, and the range checks on the pixel limit and the job count.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <optional>
#include <vector>

#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace km::settings {
namespace {

using engine::ConversionOptions;
using platform::UiLanguage;

class AppSettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = folder_ / "Program";
        std::filesystem::create_directories(program_);
        auto opened = platform::Registry::Open(folder_ / "registry.sqlite3");
        // Open reports trouble as a problem string, and an empty string means a registry was
        // opened. The fixture's later dereferences of store_ depend on this.
        ASSERT_EQ(opened.problem, "");
        store_ = std::move(opened.registry);
    }
    void TearDown() override {
        // Closes the registry at the end of each test, before the fixture's members are destroyed.
        store_.reset();
    }
    bool Load(AppSettings& app, ConversionOptions& options) {
        // Every load in these tests uses the fixture's program folder and English defaults.
        return LoadAppSettings(*store_, app, options, program_, UiLanguage::English);
    }
    std::string Group(const char* name) {
        const auto value = store_->QueryValue(std::string(kBaseKey), name);
        // A missing value is shown as "<absent>", so a failed expectation points to the absence
        // instead of comparing against an empty group.
        return value ? NumberGroupText(value->data, value->data.size()) : "<absent>";
    }
    km::test::TempFolder temp_;
    // folder_ is initialised from temp_, which works because temp_ is declared first and so is
    // constructed first. program_ is set only in SetUp.
    std::filesystem::path folder_ = temp_.Path(), program_;
    std::unique_ptr<platform::Registry> store_;
};

// Each field is set away from its default, so every reset, kept value or round trip shows up.
AppSettings Distinctive(const std::filesystem::path& program) {
    AppSettings app;
    app.installDir = program.string();
    app.lastOpenedFolder = "/photos/2026";
    app.lastClipFolder = "/clip art";
    app.lastPage = 4;
    app.windowPos = {12, -34};
    app.lastPreset = 17;
    app.dateVer = "20261213";
    app.bannerVer = "20250101";
    app.bannerTexts = {"Tips:", "link title", "https://a.example/", "https://b.example/", "https://c.example/"};
    app.alertVersion = 2.3;
    app.alertText = "seen";
    app.photoPrintWnd = {100, 200};
    // The colour 0x00332211 is saved as its three low bytes in order, 0x11 0x22 0x33, which appear
    // in the saved group as "17 34 51".
    app.preview = {2, 1, 0, 0, 1, 0x00332211u};
    app.serviceEnable = {0, 1};
    app.pixelLimitMegapixels = 120;
    app.convertJobs = 3;
    return app;
}

TEST_F(AppSettingsStore, AFirstRunGivesTheStartDefaults) {
    AppSettings app = Distinctive(program_);
    ConversionOptions options;
    options.resizeLength = 1;
    // With nothing stored, Load returns false and overwrites every distinctive value with the
    // start defaults. Folders become the program folder (the clip folder gets "/ClipArt" added),
    // and both window positions become -1000,-1000.
    EXPECT_FALSE(Load(app, options));
    EXPECT_EQ(app.installDir, program_.string());
    EXPECT_EQ(app.lastOpenedFolder, program_.string());
    EXPECT_EQ(app.lastClipFolder, program_.string() + "/ClipArt");
    EXPECT_EQ(app.windowPos, (WindowPos{-1000, -1000}));
    EXPECT_EQ(app.photoPrintWnd, (WindowPos{-1000, -1000}));
    EXPECT_EQ(app.lastPage, 0);
    EXPECT_EQ(app.lastPreset, 0);
    EXPECT_EQ(app.dateVer, "10000101");
    EXPECT_EQ(app.bannerVer, "20030501");
    EXPECT_EQ(app.bannerTexts[0], "사용법/팁 :");
    EXPECT_EQ(app.preview, (PreviewOptions{0, 0, 1, 1, 1, 0xFFFFFF}));
    EXPECT_EQ(app.serviceEnable, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(app.pixelLimitMegapixels, kDefaultPixelLimitMegapixels);
    EXPECT_EQ(app.convertJobs, 0);  // one per processor core
    EXPECT_EQ(options.resizeLength, 640);  // the full reset
    // The output folder also defaults to the program folder, as part of the options reset.
    EXPECT_EQ(options.outputPath, program_.string());
}

TEST_F(AppSettingsStore, InitOptionsResetsAllButTheInstallFolder) {
    AppSettings app = Distinctive(program_);
    ConversionOptions options;
    options.resizeLength = 1;
    options.cropEnabled = 1;
    // Unlike the first-run load, FullReset empties the folders, puts the main window at 0,0 and
    // clears the banner texts. installDir ends as the program folder that is passed in.
    FullReset(app, options, program_, UiLanguage::English);
    EXPECT_EQ(app.installDir, program_.string());
    EXPECT_EQ(app.lastOpenedFolder, "");
    EXPECT_EQ(app.lastClipFolder, "");
    EXPECT_EQ(app.windowPos, (WindowPos{0, 0}));
    EXPECT_EQ(app.lastPage, 0);
    EXPECT_EQ(app.lastPreset, 0);
    EXPECT_EQ(app.dateVer, "10000101");
    EXPECT_EQ(app.bannerVer, "20030501");
    // Every banner text is empty after the full reset, while the first-run load fills the first
    // banner text with its own default.
    EXPECT_EQ(app.bannerTexts, (std::array<std::string, 5>{}));
    EXPECT_EQ(app.photoPrintWnd, (WindowPos{-1000, -1000}));
    EXPECT_EQ(app.preview, (PreviewOptions{0, 0, 1, 1, 1, 0xFFFFFF}));
    EXPECT_EQ(app.serviceEnable, (std::array<int, 2>{1, 1}));
    // The computer's memory and processors did not change: both stay (the options do not).
    EXPECT_EQ(app.pixelLimitMegapixels, 120);
    EXPECT_EQ(app.convertJobs, 3);
    EXPECT_EQ(options.resizeLength, 640);
    EXPECT_EQ(options.cropEnabled, 0);
    EXPECT_EQ(options.outputPath, program_.string());
}

TEST_F(AppSettingsStore, EveryValueSurvivesSaveAndLoad) {
    const AppSettings saved = Distinctive(program_);
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    options.resizeLength = 2048;
    options.imageMarkTab = 2;
    options.textMarkTab = 3;
    // The pixel limit and the job count are written through their own calls, because
    // SaveAppSettings leaves them out.
    ASSERT_TRUE(StorePixelLimit(*store_, 120));
    ASSERT_TRUE(SaveConvertJobs(*store_, 3));
    ASSERT_TRUE(SaveAppSettings(*store_, saved, options));
    // "LastPage" groups the page with the two mark tabs: page 4, then imageMarkTab 2 and
    // textMarkTab 3.
    EXPECT_EQ(Group("LastPage"), "4 2 3");
    EXPECT_EQ(Group("wndPos"), "12 -34");
    // The alert version and the alert text share one group.
    EXPECT_EQ(Group("AlertNewVersion"), "2.3 seen");
    EXPECT_EQ(Group("PreviewOption"), "2 1 0 0 1 17 34 51");
    EXPECT_EQ(Group("ServiceEnable"), "0 1");
    EXPECT_EQ(Group("PixelLimit"), "120");
    EXPECT_EQ(Group("ConvertJobs"), "3");
    // The computer's values belong to their own commands: the settings save never writes them.
    AppSettings other = saved;
    other.pixelLimitMegapixels = 999;
    other.convertJobs = 9;
    ASSERT_TRUE(SaveAppSettings(*store_, other, options));
    EXPECT_EQ(Group("PixelLimit"), "120");
    EXPECT_EQ(Group("ConvertJobs"), "3");
    // The stored PreviewOption value is 32 bytes long, more than the 18 characters of its text, so
    // the group takes a fixed size.
    EXPECT_EQ(store_->QueryValue(std::string(kBaseKey), "PreviewOption")->data.size(), 32u);

    AppSettings loaded;
    ConversionOptions loadedOptions;
    EXPECT_TRUE(Load(loaded, loadedOptions));
    // The whole loaded struct equals saved, including pixel limit 120 and 3 jobs. Those values
    // came from the separate calls, not from the second save that carried 999 and 9.
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(loadedOptions.resizeLength, 2048);
    EXPECT_EQ(loadedOptions.imageMarkTab, 2);
    EXPECT_EQ(loadedOptions.textMarkTab, 3);
}

TEST_F(AppSettingsStore, ASaveAgainstWhatWasLoadedKeepsWhatAnotherProgramChanged) {
    AppSettings app = Distinctive(program_);
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    ASSERT_TRUE(SaveAppSettings(*store_, app, options));
    ASSERT_TRUE(Load(app, options));
    // Takes what the store held right after loading. Passed to SaveAppSettings, it lets the save
    // write only the values that differ from it.
    StoredValues loaded = LoadedValues(*store_, app, options);

    // Another program changes four values; this one changes three others, two of them in the
    // groups of the other's ("FrameInfo" holds resizeLength and resizeAlgorithm, "OutputInfo"
    // jpegQuality and the naming scheme).
    ConversionOptions behind = options;
    behind.resizeLength = 1234;
    behind.jpegQuality = 77;
    behind.noExif = 1;
    // Writes the other program's changes directly into slot 0, behind the copy this test loaded.
    ASSERT_TRUE(SaveSettingsSet(*store_, 0, behind));
    ASSERT_TRUE(store_->SetString(std::string(kBaseKey), "LastClipFolder", "/clips of the other program"));
    options.namingScheme = 9;
    options.resizeAlgorithm = 0;
    app.lastOpenedFolder = "/chosen here";

    // Given the loaded values, the save writes only the three values changed here. The other
    // program's values in the same groups still come back on the next load. The save also updates
    // loaded to what was just written, which the next expectation checks.
    ASSERT_TRUE(SaveAppSettings(*store_, app, options, &loaded));
    EXPECT_EQ(loaded, AppSettingsValues(app, options));
    AppSettings read;
    ConversionOptions readOptions;
    ASSERT_TRUE(Load(read, readOptions));
    EXPECT_EQ(readOptions.resizeLength, 1234);
    EXPECT_EQ(readOptions.jpegQuality, 77);
    EXPECT_EQ(readOptions.noExif, 1);
    EXPECT_EQ(read.lastClipFolder, "/clips of the other program");
    EXPECT_EQ(readOptions.namingScheme, 9);
    EXPECT_EQ(readOptions.resizeAlgorithm, 0);
    EXPECT_EQ(read.lastOpenedFolder, "/chosen here");
    // A second save with nothing changed here writes nothing over the other program's values.
    ASSERT_TRUE(SaveAppSettings(*store_, app, options, &loaded));
    ASSERT_TRUE(Load(read, readOptions));
    EXPECT_EQ(readOptions.resizeLength, 1234);
    EXPECT_EQ(readOptions.jpegQuality, 77);

    // Without what was loaded, every value is written: the older copies come back.
    ASSERT_TRUE(SaveAppSettings(*store_, app, options));
    ASSERT_TRUE(Load(read, readOptions));
    EXPECT_EQ(readOptions.resizeLength, options.resizeLength);
    EXPECT_EQ(read.lastClipFolder, app.lastClipFolder);
}

TEST_F(AppSettingsStore, TheStoredPixelLimitHoldsOnlyWithinItsRange) {
    // Each row stores raw bytes as PixelLimit. Only 1 to 100000 is read back, while 0, 100001,
    // -300 and text that is not a number read as nullopt.
    const struct { std::vector<std::uint8_t> stored; std::optional<int> read; } cases[] = {
        {NumberGroupBytes({50}, 16), 50},
        {NumberGroupBytes({1}, 16), 1},
        {NumberGroupBytes({100000}, 16), 100000},
        {NumberGroupBytes({0}, 16), std::nullopt},
        {NumberGroupBytes({100001}, 16), std::nullopt},
        {NumberGroupBytes({-300}, 16), std::nullopt},
        {{'x', 'y', 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NumberGroupText(c.stored, c.stored.size()));
        // The base key has to exist before SetValue can store a value under it, and on a first run
        // nothing has created it yet.
        ASSERT_TRUE(store_->CreateKey(std::string(kBaseKey)));
        ASSERT_TRUE(store_->SetValue(std::string(kBaseKey), "PixelLimit", platform::kRegBinary, c.stored));
        EXPECT_EQ(ReadStoredPixelLimit(*store_), c.read);
        // Stored before the program's first run, it holds from that run on.
        AppSettings app;
        ConversionOptions options;
        // This is a first-run load because no settings were saved, so the return value is ignored.
        // A stored pixel limit within range is still taken, and an out-of-range one gives the
        // default.
        Load(app, options);
        EXPECT_EQ(app.pixelLimitMegapixels, c.read.value_or(kDefaultPixelLimitMegapixels));
    }
    // Storing enforces the same bounds: 0 and 100001 are refused and nothing is written.
    EXPECT_FALSE(StorePixelLimit(*store_, 0));
    EXPECT_FALSE(StorePixelLimit(*store_, 100001));
    ASSERT_TRUE(StorePixelLimit(*store_, 75));
    EXPECT_EQ(ReadStoredPixelLimit(*store_), 75);
}

// When the stored installDir names another folder, Load takes the fixture's program folder and the
// default bannerVer, but it keeps dateVer.
TEST_F(AppSettingsStore, AnotherProgramFolderKeepsTheBannerDefault) {
    AppSettings saved = Distinctive(program_);
    saved.installDir = "/elsewhere/kelvaMIRON";
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    ASSERT_TRUE(SaveAppSettings(*store_, saved, options));
    AppSettings loaded;
    Load(loaded, options);
    EXPECT_EQ(loaded.installDir, program_.string());
    EXPECT_EQ(loaded.bannerVer, "20030501");
    EXPECT_EQ(loaded.dateVer, "20261213");

    // The same folder spelt in another case counts as the same installation.
    saved.installDir = program_.string();
    // Uppercases each byte through unsigned char, because passing a negative char to std::toupper
    // is undefined.
    for (char& c : saved.installDir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(SaveAppSettings(*store_, saved, options));
    Load(loaded, options);
    EXPECT_EQ(loaded.bannerVer, "20250101");
}

TEST_F(AppSettingsStore, AShortLastPageSetsThePageOnly) {
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    options.imageMarkTab = 1;
    ASSERT_TRUE(SaveAppSettings(*store_, Distinctive(program_), options));
    // The value holds only the page number, "5 ", followed by zero bytes where the two mark tabs
    // would be.
    const std::vector<std::uint8_t> shortPage = {'5', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(store_->SetValue(std::string(kBaseKey), "LastPage", platform::kRegBinary, shortPage));
    AppSettings loaded;
    Load(loaded, options);
    EXPECT_EQ(loaded.lastPage, 5);
    EXPECT_EQ(options.imageMarkTab, 0);  // reset, not read
}

TEST_F(AppSettingsStore, ConvertJobsOutsideTheirRangeMeanOnePerCore) {
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    const struct {
        const char* stored;
        int read;
    } cases[] = {{"2 ", 2}, {"256 ", 256}, {"257 ", 0}, {"-1 ", 0}, {"x ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(SaveAppSettings(*store_, Distinctive(program_), options));
        // The text is copied to the front of eight zero bytes, so the bytes after it end the
        // number.
        std::vector<std::uint8_t> bytes(8, 0);
        std::copy_n(c.stored, std::strlen(c.stored), bytes.begin());
        ASSERT_TRUE(store_->SetValue(std::string(kBaseKey), "ConvertJobs", platform::kRegBinary, bytes));
        AppSettings loaded;
        Load(loaded, options);
        EXPECT_EQ(loaded.convertJobs, c.read);
    }
}

}  // namespace
}  // namespace km::settings
