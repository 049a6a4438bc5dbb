/*
 * Tests how a ConversionOptions record is saved into a slot key and loaded back. Slot 0 is the
 * base key and slots 1 to 30 are presets. Most option groups are binary values holding
 * space-separated decimal numbers, cut or NUL-padded to a fixed byte count, and strings are
 * UTF-16LE. A load first applies defaults, then migrates stores that lack newer values, replaces
 * out-of-range numbers with defaults (optionally naming each one), repairs fontless text marks,
 * and finds frame files in the program's skin folder. The fixture reopens the store file between
 * save and load, so loads read what was persisted. The final test forks a child and kills it
 * mid-save to show a save is all or nothing.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/codepage.h"
#include "support/temp_folder.h"

namespace km::settings {
namespace {

using engine::ConversionOptions;
using platform::Registry;
using platform::UiLanguage;

// Each test gets a new store file in its own temporary folder, plus a program folder whose skin
// subfolder holds one frame file.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = folder_ / "program";
        std::filesystem::create_directories(program_ / "skin");
        // The frame file must exist. Distinctive points at it, and the lookup test expects a
        // stored name to resolve to it.
        std::ofstream(program_ / "skin" / "wood.ini") << "[Info]\n";
        file_ = folder_ / "registry.sqlite3";
        store_ = Reopen();
    }
    void TearDown() override {
        store_.reset();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function. A failed open
    // is recorded, and the test continues with whatever handle came back.
    std::unique_ptr<Registry> Reopen() {
        auto result = Registry::Open(file_);
        EXPECT_EQ(result.problem, "");
        return std::move(result.registry);
    }
    // Loads through the fixture's program folder in English and passes on LoadSettingsSet's bool.
    bool Load(int slot, ConversionOptions& options) {
        return LoadSettingsSet(*store_, slot, options, program_, UiLanguage::English);
    }
    // Renders the whole stored value through NumberGroupText, or "<absent>" when the slot has no
    // value of that name.
    std::string GroupText(int slot, const char* name) {
        const auto value = store_->QueryValue(*SlotKey(slot), name);
        return value ? NumberGroupText(value->data, value->data.size()) : "<absent>";
    }
    // Overwrites a group with raw text copied into a zero-filled buffer of the given size, stored
    // as binary like the writer's groups. The text must not be longer than bytes, since std::copy
    // does not check.
    void SetGroup(int slot, const char* name, const std::string& text, std::size_t bytes = 16) {
        std::vector<std::uint8_t> data(bytes, 0);
        std::copy(text.begin(), text.end(), data.begin());
        ASSERT_TRUE(store_->SetValue(*SlotKey(slot), name, platform::kRegBinary, data));
    }

    km::test::TempFolder temp_;
    // folder_ is filled from temp_, which is declared first; program_ and file_ are set in SetUp.
    std::filesystem::path folder_ = temp_.Path(), program_, file_;
    std::unique_ptr<Registry> store_;
};

// A record at its English defaults, used as the starting point for loads so fields a load leaves
// alone compare against known values.
ConversionOptions Fresh() {
    ConversionOptions options;
    engine::ResetOptions(options, UiLanguage::English);
    return options;
}

// Every stored field away from its default, flags at 1, numbers distinct.
ConversionOptions Distinctive(const std::filesystem::path& program) {
    ConversionOptions o = Fresh();
    o.frameFile = (program / "skin" / "wood.ini").string();
    o.resizeEnabled = 0; o.multiPassResize = 1; o.frameInfoSpare = 1; o.resizeLength = 1234;
    o.resizeAlgorithm = 3; o.resizeAxis = 1; o.verticalResizeEnabled = 1; o.verticalResizeAxis = 1;
    o.verticalResizeLength = 777; o.frameInfo2Spare = 1; o.keepResizeValue = 0;
    o.squareFrame = 1; o.cropEnabled = 1; o.cropRatio = 9; o.cropArea = 1;
    o.autoLevel = 1; o.blurEnabled = 1; o.blurLevel = 3; o.embossEnabled = 1; o.sharpenEnabled = 1;
    o.sharpenLevel = 7; o.grayscale = 1; o.negative = 1; o.rotateEnabled = 1; o.rotation = 270;
    o.autoContrast = 5; o.brightnessEnabled = 1; o.contrastEnabled = 1; o.brightness = -17;
    o.contrast = 29; o.noAutoRotate = 1;
    o.markEnabled = {1, 0, 1, 1, 0, 1, 0, 1};
    // Per-mark values depend on the index, so a mark loaded into the wrong slot shows up. For
    // example, mark 3 gets offsets -10 and 17, transparency 13 and colour 0x123459. Indices that
    // IsTextMark selects also get kind 2, class 3, a font and a shadow.
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        auto& mark = o.marks[static_cast<std::size_t>(i)];
        mark.markPosition = i;
        mark.markOffsetX = -3 * i - 1;
        mark.markOffsetY = 5 * i + 2;
        mark.markTransparency = 10 + i;
        mark.SetSourceAnsi("mark source " + std::to_string(i));
        if (ConversionOptions::IsTextMark(i)) {
            mark.markKind = 2;
            mark.markTextClass = 3;
            mark.SetFontAnsi("Arial, 11, Bold, Italic");
            mark.markShadow = 1;
        }
        mark.markColor = 0x123456u + static_cast<std::uint32_t>(i);
        mark.markShadowColor = 0x654321u + static_cast<std::uint32_t>(i);
    }
    o.imageMarkWidth = {11, 22, 33, 44};
    o.imageMarkHeight = {55, 66, 77, 88};
    o.jpegQuality = 73; o.generateHtml = 1; o.folderMode = 2; o.renameFiles = 1; o.namingScheme = 6;
    o.makeSubFolder = 0; o.fileType = 3; o.noExif = 1; o.setDpi = 1; o.dpiChoice = 4; o.removeLocation = 1;
    o.outputPath = "/home/user/결과 photos";
    o.fileNamePrefix = "pre-";
    o.fileNamePostfix = "-post";
    o.htmlUrl = "https://example.org/pics/";
    o.firstFileFolderName = "first";
    o.eachFileFolderName = "each";
    return o;
}

// The loaded record holds what was saved; fields that are never stored stay as they were.
void ExpectSameStoredFields(ConversionOptions loaded, const ConversionOptions& saved) {
    // Copies over the fields the store never writes, so the single == below compares only stored
    // fields. loaded is taken by value, so the caller's record stays unchanged.
    loaded.frameIndex = saved.frameIndex;
    loaded.stepsPerFile = saved.stepsPerFile;
    loaded.imageMarkTab = saved.imageMarkTab;
    loaded.textMarkTab = saved.textMarkTab;
    loaded.printModeSaved = saved.printModeSaved;
    loaded.printModeSavedValid = saved.printModeSavedValid;
    // autoContrast is stored as held, but a load takes only 0 or 1: anything else comes back
    // as its default.
    if (saved.autoContrast > 1) {
        EXPECT_EQ(loaded.autoContrast, 0);
        loaded.autoContrast = saved.autoContrast;
    }
    EXPECT_EQ(loaded, saved);
}

// Slots 0, 1, 17 and 30 cover the base key and both ends of the preset range. namingScheme varies
// per slot: 17 stores 17 and 30 stores 9.
TEST_F(SettingsStore, EveryFieldSurvivesSaveAndLoadInSlotZeroAndAPreset) {
    for (const int slot : {0, 1, 17, 30}) {
        SCOPED_TRACE(slot);
        ConversionOptions saved = Distinctive(program_);
        saved.namingScheme = slot % 21;
        ConversionOptions original = saved;
        ASSERT_TRUE(SaveSettingsSet(*store_, slot, saved));
        EXPECT_EQ(saved, original);  // saving does not change the record without print mode
        // Reopening makes the load read from the file rather than from anything the saving handle
        // still holds.
        store_ = Reopen();
        ConversionOptions loaded = Fresh();
        ASSERT_TRUE(Load(slot, loaded));
        ExpectSameStoredFields(loaded, saved);
    }
    // Exactly one key per saved slot exists, with slot 0 under "1.0".
    EXPECT_EQ(store_->SubKeys("Software\\tarsel\\kelvaMIRON"),
              (std::vector<std::string>{"1.0", "preset1", "preset17", "preset30"}));
}

// Pins each group's type, byte size and text. For example, FrameInfo "0 1 1 1234 3" is
// resizeEnabled, multiPassResize, frameInfoSpare, resizeLength and resizeAlgorithm from
// Distinctive in that order, and OutputInfo2 "0 3" is makeSubFolder then fileType.
TEST_F(SettingsStore, ValuesHaveTheirFixedTypesSizesAndTexts) {
    ConversionOptions options = Distinctive(program_);
    ASSERT_TRUE(SaveSettingsSet(*store_, 0, options));
    const std::string key(kBaseKey);
    const struct {
        const char* name;
        std::size_t bytes;
        const char* text;
    } groups[] = {
        {"FrameInfo", 16, "0 1 1 1234 3"}, {"FrameInfo2", 8, "1 0"}, {"ResizeInfo", 16, "1 1 1 777"},
        {"EffectInfo", 30, "1 1 3 1 1 7 1 1 1 270 5"}, {"EffectInfo2", 16, "1 1 -17 29"},
        {"PrintInfo", 20, "1 0 1 1 0 1 0 1"}, {"PrintSizeInfo", 40, "11 55 22 66 33 77 44 88"},
        {"OutputInfo", 16, "73 1 2 1 6"}, {"OutputInfoMid", 8, "6"}, {"OutputInfo3", 8, "1"},
        {"OutputInfo4", 8, "1 4"}, {"EffectInfo3", 8, "1"}, {"OutputInfo2", 8, "0 3"},
        {"CropOption", 16, "1 1 9 1"}, {"CropOption2", 8, "9 1"}, {"PhotoPrint", 8, "0"},
        {"PrivacyInfo", 8, "1"},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        const auto value = store_->QueryValue(key, g.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, platform::kRegBinary);
        EXPECT_EQ(value->data.size(), g.bytes);
        EXPECT_EQ(NumberGroupText(value->data, g.bytes), g.text);
    }
    const auto mark = store_->QueryValue(key, "PrintInfo8");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->data.size(), 688u);
    const auto postfix = store_->QueryValue(key, "FileNamePostfix");
    ASSERT_TRUE(postfix);
    EXPECT_EQ(postfix->type, platform::kRegSz);
    EXPECT_EQ(postfix->data, platform::Utf16LeBytes("-post"));  // no terminating NUL

    // Also pins the order in which Values lists the names. That order is not alphabetical:
    // FrameFile comes first and PrivacyInfo last.
    std::vector<std::string> order;
    for (const auto& value : store_->Values(key)) order.push_back(value.name);
    const std::vector<std::string> expected = {
        "FrameFile", "FrameInfo", "FrameInfo2", "ResizeInfo", "EffectInfo", "EffectInfo2",
        "PrintInfo", "PrintInfo1", "PrintInfo2", "PrintInfo3", "PrintInfo4", "PrintInfo5",
        "PrintInfo6", "PrintInfo7", "PrintInfo8", "PrintSizeInfo", "OutputInfo", "OutputInfoMid",
        "OutputInfo3", "OutputInfo4", "EffectInfo3", "OutputPath", "FileNamePrefix", "AddingURL",
        "OutputInfo2", "FileNamePostfix", "CropOption", "CropOption2", "PhotoPrint",
        "SavePathOutPut1", "SavePathOutPut2", "PrivacyInfo"};
    EXPECT_EQ(order, expected);
}

// CropOption and OutputInfo hold capped copies: crop ratio at most 13, crop area at most 2, naming
// scheme at most 8. The full values come back on load from the newer groups. For example, ratio
// 14, area 4 and scheme 20 are written as "… 13 2" and "… 8" yet load as 14, 4 and 20.
TEST_F(SettingsStore, WideChoicesSurviveThroughTheCappedCopies) {
    const struct {
        int cropRatio, cropArea, namingScheme;
        const char* cropOption;
        const char* outputInfo;
    } cases[] = {
        {14, 4, 20, "0 1 13 2", "95 0 0 0 8"},
        {13, 2, 9, "0 1 13 2", "95 0 0 0 8"},
        {12, 3, 8, "0 1 12 2", "95 0 0 0 8"},
        {0, 0, 0, "0 1 0 0", "95 0 0 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cropRatio);
        ConversionOptions options = Fresh();
        options.cropEnabled = 1;
        options.cropRatio = c.cropRatio;
        options.cropArea = c.cropArea;
        options.namingScheme = c.namingScheme;
        ASSERT_TRUE(SaveSettingsSet(*store_, 3, options));
        EXPECT_EQ(GroupText(3, "CropOption"), c.cropOption);
        EXPECT_EQ(GroupText(3, "OutputInfo"), c.outputInfo);
        ConversionOptions loaded = Fresh();
        ASSERT_TRUE(Load(3, loaded));
        EXPECT_EQ(loaded.cropRatio, c.cropRatio);
        EXPECT_EQ(loaded.cropArea, c.cropArea);
        EXPECT_EQ(loaded.namingScheme, c.namingScheme);
    }
}

// With OutputInfoMid present the capped copy already equals the old scheme, since 0 to 8 are below
// the cap. Deleting it leaves a store like an older one.
TEST_F(SettingsStore, OlderStoresWithoutNewerValuesAreMigrated) {
    // Naming schemes of a store without "OutputInfoMid": 0→1, 1→2, 2→4, 3→5, 4→7, 5→8, 6→9, 7→13, 8→14.
    const int newScheme[] = {1, 2, 4, 5, 7, 8, 9, 13, 14};
    for (int old = 0; old <= 8; ++old) {
        SCOPED_TRACE(old);
        ConversionOptions options = Fresh();
        options.namingScheme = old;
        ASSERT_TRUE(SaveSettingsSet(*store_, 2, options));
        // The lowercase name still deletes "OutputInfoMid" and the assert requires success, so
        // value names match without regard to case.
        ASSERT_TRUE(store_->DeleteValue(*SlotKey(2), "outputinfomid"));
        ConversionOptions loaded = Fresh();
        ASSERT_TRUE(Load(2, loaded));
        EXPECT_EQ(loaded.namingScheme, newScheme[old]);
    }
    // Crop ratios of a store without "CropOption2": an item was inserted at 11.
    const struct { int stored, loaded; } ratios[] = {{10, 10}, {11, 12}, {12, 13}, {13, 14}, {0, 0}};
    for (const auto& r : ratios) {
        SCOPED_TRACE(r.stored);
        ConversionOptions options = Fresh();
        options.cropRatio = r.stored;
        options.cropArea = 1;
        ASSERT_TRUE(SaveSettingsSet(*store_, 2, options));
        ASSERT_TRUE(store_->DeleteValue(*SlotKey(2), "CropOption2"));
        ConversionOptions loaded = Fresh();
        ASSERT_TRUE(Load(2, loaded));
        EXPECT_EQ(loaded.cropRatio, r.loaded);
        EXPECT_EQ(loaded.cropArea, 1);
    }
    // A store without "PrivacyInfo" never removed locations, whatever the record held before.
    ConversionOptions options = Distinctive(program_);
    ASSERT_TRUE(SaveSettingsSet(*store_, 2, options));
    ConversionOptions loaded = Fresh();
    ASSERT_TRUE(Load(2, loaded));
    EXPECT_EQ(loaded.removeLocation, 1);
    // loaded keeps removeLocation 1 from the previous load. The 0 therefore comes from the missing
    // PrivacyInfo, not from a default.
    ASSERT_TRUE(store_->DeleteValue(*SlotKey(2), "PrivacyInfo"));
    ASSERT_TRUE(Load(2, loaded));
    EXPECT_EQ(loaded.removeLocation, 0);
    EXPECT_EQ(loaded.fileType, options.fileType);  // the rest as stored
}

// All eight marks are saved enabled, then PrintInfo is rewritten with only four flags. Those flags
// enable marks 0 to 3; marks 4 to 7 load disabled and keep the record's prior settings.
TEST_F(SettingsStore, FourFlagPrintInfoLoadsOnlyTheFirstTwoMarksOfEachKind) {
    ConversionOptions saved = Distinctive(program_);
    saved.markEnabled = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(SaveSettingsSet(*store_, 4, saved));
    SetGroup(4, "PrintInfo", "1 0 1 1", 20);
    ConversionOptions loaded = Fresh();
    const ConversionOptions before = loaded;
    ASSERT_TRUE(Load(4, loaded));
    EXPECT_EQ(loaded.markEnabled, (std::array<int, 8>{1, 0, 1, 1, 0, 0, 0, 0}));
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.marks[i], i < 4 ? saved.marks[i] : before.marks[i]);
    }
}

// "서울 여행 [E1]" saved in the Korean UI read as "¼­¿ï ¿©Çà [E1]" in the English UI, and a mark
// picture in a folder the code page cannot hold lost its path.
TEST_F(SettingsStore, MarkTextsSavedInOneLanguageReadTheSameInTheOther) {
    const struct { UiLanguage writer, reader; } cases[] = {{UiLanguage::Korean, UiLanguage::English},
                                                           {UiLanguage::English, UiLanguage::Korean}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer == UiLanguage::Korean ? "Korean to English" : "English to Korean");
        ConversionOptions saved;
        engine::ResetOptions(saved, c.writer);
        ASSERT_TRUE(saved.marks[1].SetSourceText("서울 여행 [E1]", c.writer));
        ASSERT_TRUE(saved.marks[0].SetSourceText("/home/u/фото/서울/logo.png", c.writer));
        ASSERT_TRUE(saved.marks[3].SetFontText("Café Sans, 12, not Bold, not Italic", c.writer));
        ASSERT_TRUE(SaveSettingsSet(*store_, 0, saved));
        ConversionOptions loaded;
        engine::ResetOptions(loaded, c.reader);
        ASSERT_TRUE(LoadSettingsSet(*store_, 0, loaded, program_, c.reader));
        EXPECT_EQ(loaded.marks[1].SourceText(c.reader), "서울 여행 [E1]");
        EXPECT_EQ(loaded.marks[0].SourceText(c.reader), "/home/u/фото/서울/logo.png");
        EXPECT_EQ(loaded.marks[3].FontText(c.reader), "Café Sans, 12, not Bold, not Italic");
        // The writer's default face ("굴림" or "Tahoma") too.
        EXPECT_EQ(loaded.marks[5].FontText(c.reader), saved.marks[5].FontText(c.writer));
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(loaded.marks[i], saved.marks[i]) << i;
    }

    // A record written before code pages were kept reads in the reader's, as it always did,
    // and names it from then on.
    ConversionOptions old;
    engine::ResetOptions(old, UiLanguage::Korean);
    // The Korean bytes are stored with code page 0 to mimic a record from before code pages were
    // kept.
    ASSERT_TRUE(old.marks[1].SetSourceAnsi(platform::Utf8ToAnsi("서울", UiLanguage::Korean)));
    old.marks[1].markCodePage = 0;
    ASSERT_TRUE(SaveSettingsSet(*store_, 2, old));
    ConversionOptions loaded;
    ASSERT_TRUE(LoadSettingsSet(*store_, 2, loaded, program_, UiLanguage::Korean));
    EXPECT_EQ(loaded.marks[1].SourceText(UiLanguage::Korean), "서울");
    EXPECT_EQ(loaded.marks[1].markCodePage, 949u);
    // After one load the record carries the reader's code page. Saved again, it decodes the same
    // under the English UI.
    ASSERT_TRUE(SaveSettingsSet(*store_, 2, loaded));
    ASSERT_TRUE(LoadSettingsSet(*store_, 2, loaded, program_, UiLanguage::English));
    EXPECT_EQ(loaded.marks[1].SourceText(UiLanguage::English), "서울");
}

// FrameInfo "1 0 0 800 9" loads resizeLength 800 but resizeAlgorithm 2. FrameInfo2 stores spare 0
// yet loads 1. ResizeInfo "5 1 -1 900" loads both axes as 0 and length 900.
TEST_F(SettingsStore, LoadRepairsOutOfRangeValuesAndFontlessTextMarks) {
    ConversionOptions saved = Distinctive(program_);
    saved.marks[1].SetFontAnsi("");  // text mark 1 is never repaired
    saved.marks[3].SetFontAnsi("");
    saved.marks[7].SetFontAnsi("");
    ASSERT_TRUE(SaveSettingsSet(*store_, 6, saved));
    SetGroup(6, "FrameInfo", "1 0 0 800 9");
    SetGroup(6, "FrameInfo2", "0 1", 8);
    SetGroup(6, "ResizeInfo", "5 1 -1 900");
    ConversionOptions loaded = Fresh();
    ASSERT_TRUE(Load(6, loaded));
    EXPECT_EQ(loaded.resizeLength, 800);
    EXPECT_EQ(loaded.resizeAlgorithm, 2);
    EXPECT_EQ(loaded.frameInfo2Spare, 1);
    EXPECT_EQ(loaded.resizeAxis, 0);
    EXPECT_EQ(loaded.verticalResizeAxis, 0);
    EXPECT_EQ(loaded.verticalResizeLength, 900);
    const ConversionOptions defaults = Fresh();
    EXPECT_EQ(loaded.marks[1].FontAnsi(), "");
    // Text marks 3 and 7, saved without a font, come back as kind 1 with the default font and
    // default colours, and keep their sources. Mark 5 kept its font and loads exactly as saved.
    for (const std::size_t i : {3u, 7u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.marks[i].markKind, 1);
        EXPECT_EQ(loaded.marks[i].FontAnsi(), "Tahoma, 20, not Bold, not Italic");
        EXPECT_EQ(loaded.marks[i].markColor, defaults.marks[i].markColor);
        EXPECT_EQ(loaded.marks[i].markShadowColor, defaults.marks[i].markShadowColor);
        EXPECT_EQ(loaded.marks[i].SourceAnsi(), saved.marks[i].SourceAnsi());  // rest kept
    }
    EXPECT_EQ(loaded.marks[5], saved.marks[5]);
}

// A configuration with a resize length of 2147483647 made every conversion crash; naming
// scheme 99 named every result "work-.jpg". Each value out of range takes its default and is named.
TEST_F(SettingsStore, ValuesOutsideTheirRangesTakeTheirDefaultsAndAreNamed) {
    ConversionOptions saved = Distinctive(program_);
    saved.autoContrast = 1;
    ASSERT_TRUE(SaveSettingsSet(*store_, 6, saved));
    // The list starts with one entry so the first check proves a load clears it.
    std::vector<engine::ReplacedValue> replaced{{}};
    ASSERT_TRUE(LoadSettingsSet(*store_, 6, saved, program_, UiLanguage::English, &replaced));
    EXPECT_TRUE(replaced.empty());  // every value in range: nothing to tell

    saved.marks[3].markPosition = 9;           // the writer stores a record as it is held
    saved.marks[3].markTransparency = 101;
    saved.marks[3].markColor = 0xFF0000B0u;
    ASSERT_TRUE(SaveSettingsSet(*store_, 6, saved));
    // resizeLength 2147483647 sits in FrameInfo's fourth number. OutputInfoMid 99 is a naming
    // scheme outside the range, PhotoPrint 5 is an unknown mode, and a relative path leaves the
    // folder name.
    SetGroup(6, "FrameInfo", "1 0 0 2147483647");
    SetGroup(6, "OutputInfoMid", "99", 8);
    SetGroup(6, "PhotoPrint", "5", 8);
    ASSERT_TRUE(store_->SetString(*SlotKey(6), "SavePathOutPut1", "../../elsewhere"));

    ConversionOptions loaded = Fresh();
    ASSERT_TRUE(LoadSettingsSet(*store_, 6, loaded, program_, UiLanguage::English, &replaced));
    const ConversionOptions defaults = Fresh();
    EXPECT_EQ(loaded.resizeLength, 640);
    EXPECT_EQ(loaded.namingScheme, 0);
    EXPECT_EQ(loaded.firstFileFolderName, "output");
    EXPECT_EQ(loaded.photoPrintMode, 0);
    EXPECT_EQ(loaded.printModeSavedValid, 0);  // not parked: the mode is off
    EXPECT_EQ(loaded.marks[3].markPosition, 0);
    EXPECT_EQ(loaded.marks[3].markTransparency, 0);
    EXPECT_EQ(loaded.marks[3].markColor, defaults.marks[3].markColor);
    EXPECT_EQ(loaded.marks[3].SourceAnsi(), saved.marks[3].SourceAnsi());  // the rest of the mark kept
    std::vector<std::string> names;
    for (const auto& r : replaced) names.push_back(r.name);
    // Replacements are reported in record order, mark fields by index. Each holds the stored text
    // and its replacement, so the first reads "2147483647" to "640".
    EXPECT_EQ(names, (std::vector<std::string>{"resizeLength", "marks.3.markPosition", "marks.3.markTransparency",
                                               "marks.3.markColor", "firstFileFolderName", "namingScheme",
                                               "photoPrintMode"}));
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(replaced[0].value, "2147483647");
    EXPECT_EQ(replaced[0].replacement, "640");
}

// Groups that are too short, and values that are absent, leave fields as the defaults applied
// before reading made them. FrameInfo is not parsed, so resizeEnabled 1 and resizeLength 640 are
// the defaults. EffectInfo leaves autoLevel at the caller's 0.
TEST_F(SettingsStore, ShortOrAbsentGroupsKeepTheFieldsAsTheyWere) {
    ConversionOptions saved = Distinctive(program_);
    ASSERT_TRUE(SaveSettingsSet(*store_, 8, saved));
    SetGroup(8, "FrameInfo", "0 ");           // 2 characters: not longer than 2, not parsed
    SetGroup(8, "EffectInfo", "1 1 3 1 1 ", 30);  // 10 characters: kept
    SetGroup(8, "OutputInfo2", "1 2", 8);     // 3 characters: parsed
    for (const char* name : {"OutputPath", "FileNamePostfix", "FileNamePrefix", "AddingURL",
                             "SavePathOutPut1", "SavePathOutPut2", "PhotoPrint"})
        ASSERT_TRUE(store_->DeleteValue(*SlotKey(8), name));
    ConversionOptions loaded = Fresh();
    loaded.outputPath = "/before";
    loaded.fileNamePostfix = "-before";
    loaded.fileNamePrefix = "before-";
    loaded.autoLevel = 0;
    ASSERT_TRUE(Load(8, loaded));
    EXPECT_EQ(loaded.resizeEnabled, 1);  // the default applied before reading
    EXPECT_EQ(loaded.resizeLength, 640);
    EXPECT_EQ(loaded.autoLevel, 0);
    EXPECT_EQ(loaded.makeSubFolder, 1);
    EXPECT_EQ(loaded.fileType, 2);
    // Absent OutputPath and FileNamePostfix keep the caller's texts. Absent prefix, URL and folder
    // names take their defaults.
    EXPECT_EQ(loaded.outputPath, "/before");
    EXPECT_EQ(loaded.fileNamePostfix, "-before");
    EXPECT_EQ(loaded.fileNamePrefix, "work-");
    EXPECT_EQ(loaded.htmlUrl, "http://");
    EXPECT_EQ(loaded.firstFileFolderName, "output");
    EXPECT_EQ(loaded.eachFileFolderName, "output");
}

// A slot with only a title makes the load return false but still apply the defaults. cropEnabled
// and cropRatio are outside them and keep Distinctive's values.
TEST_F(SettingsStore, ATitleOnlySlotAppliesTheDefaultsAndReportsEmpty) {
    ASSERT_TRUE(WritePresetTitle(*store_, 5, "Holiday"));
    ConversionOptions options = Distinctive(program_);
    options.cropEnabled = 1;
    EXPECT_FALSE(Load(5, options));
    EXPECT_EQ(options.resizeLength, 640);
    EXPECT_EQ(options.resizeEnabled, 1);
    EXPECT_EQ(options.frameInfo2Spare, 1);
    EXPECT_EQ(options.cropEnabled, 1);  // outside the defaults: kept
    EXPECT_EQ(options.cropRatio, 9);
    EXPECT_EQ(ReadPresetTitle(*store_, 5), "Holiday");

    ConversionOptions untouched = Distinctive(program_);
    const ConversionOptions copy = untouched;
    // Slot 9 has no key, so the load returns false without resetting anything.
    EXPECT_FALSE(Load(9, untouched));  // no key at all: nothing changes
    EXPECT_EQ(untouched, copy);
}

// Only 0 to 30 have keys; every command refuses the rest. Slot 0 takes no title, and an empty
// title never replaces one; both refusals create no key.
TEST_F(SettingsStore, SlotNumbersAboveThirtyAreRefused) {
    EXPECT_EQ(SlotKey(0), "Software\\tarsel\\kelvaMIRON\\1.0");
    EXPECT_EQ(SlotKey(1), "Software\\tarsel\\kelvaMIRON\\preset1");
    EXPECT_EQ(SlotKey(30), "Software\\tarsel\\kelvaMIRON\\preset30");
    ConversionOptions options = Fresh();
    for (const int slot : {31, 99, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(SlotKey(slot), std::nullopt);
        EXPECT_FALSE(SaveSettingsSet(*store_, slot, options));
        EXPECT_FALSE(Load(slot, options));
        EXPECT_FALSE(WritePresetTitle(*store_, slot, "x"));
        EXPECT_EQ(ReadPresetTitle(*store_, slot), "");
    }
    EXPECT_FALSE(WritePresetTitle(*store_, 0, "x"));   // slot 0 has no title
    EXPECT_FALSE(WritePresetTitle(*store_, 3, ""));    // nor does an empty one replace one
    EXPECT_TRUE(store_->SubKeys("Software\\tarsel\\kelvaMIRON").empty());
}

// Title and options live side by side in one key. Writing a title leaves the options, and saving
// options keeps the title.
TEST_F(SettingsStore, TitlesLeaveTheSlotsOptionsAlone) {
    ConversionOptions saved = Distinctive(program_);
    ASSERT_TRUE(SaveSettingsSet(*store_, 12, saved));
    ASSERT_TRUE(WritePresetTitle(*store_, 12, "정사각형 prints"));
    ASSERT_TRUE(SaveSettingsSet(*store_, 12, saved));  // a save keeps the title
    EXPECT_EQ(ReadPresetTitle(*store_, 12), "정사각형 prints");
    ConversionOptions loaded = Fresh();
    ASSERT_TRUE(Load(12, loaded));
    ExpectSameStoredFields(loaded, saved);
}

// With print mode on, ApplyPrintModeForcing overrides resize, crop, keep and square. A save writes
// the user's parked values instead, so FrameInfo starts "1 " while the record holds 0. The save
// then forces the record again, and a load restores the parked values and forces them once more.
TEST_F(SettingsStore, PrintModeStoresTheUsersOwnValues) {
    ConversionOptions options = Fresh();
    options.photoPrintMode = 1;
    options.printModeSaved = {1, 0, 0, 1};  // the user's: resize on, crop off, keep off, square on
    options.printModeSavedValid = 1;
    engine::ApplyPrintModeForcing(options);
    ASSERT_TRUE(SaveSettingsSet(*store_, 0, options));
    EXPECT_EQ(GroupText(0, "FrameInfo").substr(0, 2), "1 ");
    EXPECT_EQ(GroupText(0, "FrameInfo2"), "0 0");
    EXPECT_EQ(GroupText(0, "CropOption").substr(0, 4), "1 0 ");
    EXPECT_EQ(GroupText(0, "PhotoPrint"), "1");
    // Forced again after the save.
    EXPECT_EQ(options.resizeEnabled, 0);
    EXPECT_EQ(options.cropEnabled, 1);
    EXPECT_EQ(options.keepResizeValue, 1);
    EXPECT_EQ(options.squareFrame, 0);

    ConversionOptions loaded = Fresh();
    ASSERT_TRUE(Load(0, loaded));
    EXPECT_EQ(loaded.printModeSaved, (engine::PrintModeParked{1, 0, 0, 1}));
    EXPECT_EQ(loaded.printModeSavedValid, 1);
    EXPECT_EQ(loaded.resizeEnabled, 0);
    EXPECT_EQ(loaded.cropEnabled, 1);
    EXPECT_EQ(loaded.keepResizeValue, 1);
    EXPECT_EQ(loaded.squareFrame, 0);
}

// Only the stored file name counts, whether the path uses backslashes or slashes. It resolves to
// the program's skin folder when the file exists there. Otherwise, and for an empty or folder-only
// name, the load sets an empty path and replaces "/previous.ini".
TEST_F(SettingsStore, FrameFilesAreLookedUpInTheProgramsSkinFolder) {
    const struct {
        const char* stored;
        std::string loaded;
    } cases[] = {
        {"C:\\Program Files\\kelvaMIRON\\skin\\wood.ini", (program_ / "skin" / "wood.ini").string()},
        {"/somewhere/else/wood.ini", (program_ / "skin" / "wood.ini").string()},
        {"/somewhere/else/missing.ini", ""},
        {"D:\\skins\\", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ConversionOptions options = Fresh();
        ASSERT_TRUE(SaveSettingsSet(*store_, 1, options));
        ASSERT_TRUE(store_->SetString(*SlotKey(1), "FrameFile", c.stored));
        options.frameFile = "/previous.ini";
        ASSERT_TRUE(Load(1, options));
        EXPECT_EQ(options.frameFile, c.loaded);
    }
}

// NumberGroupBytes joins the numbers with spaces, cuts at the byte count and pads with NUL, so
// "1234 5678" in 8 bytes reads "1234 567". ParseNumbers reads at most the given count, stops at
// the first non-number and clamps overflow to 2147483647.
TEST(NumberGroups, TextsAreCutPaddedAndParsedLikeScanf) {
    const auto bytes = NumberGroupBytes({1, -2, 30}, 10);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', ' ', '-', '2', ' ', '3', '0', 0, 0, 0}));
    EXPECT_EQ(NumberGroupText(NumberGroupBytes({1234, 5678}, 8), 8), "1234 567");  // cut
    EXPECT_EQ(NumberGroupText(bytes, 4), "1 -2");
    const struct {
        const char* text;
        std::vector<int> numbers;
    } cases[] = {
        {"1 2 3", {1, 2, 3}}, {"12 x 3", {12}}, {"", {}}, {"  -7\t8", {-7, 8}},
        {"1 2 3 4 5 6", {1, 2, 3, 4}}, {"99999999999 1", {2147483647, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNumbers(c.text, 4), c.numbers);
    }
}

// A save cut off by SIGKILL leaves the complete old set; a finished one the complete new set.
TEST_F(SettingsStore, AKilledSaveLeavesEitherTheOldOrTheNewSet) {
    ConversionOptions oldSet = Distinctive(program_);
    ASSERT_TRUE(SaveSettingsSet(*store_, 0, oldSet));
    ConversionOptions newSet = Fresh();
    newSet.resizeLength = 4321;
    newSet.cropRatio = 14;
    newSet.fileNamePrefix = "new-";
    newSet.frameInfo2Spare = 1;  // what every load sets
    // The parent closes its handle before forking, so the child opens its own and the parent holds
    // none while the child writes.
    store_.reset();

    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        int pipeEnds[2];
        // The pipe makes the parent wait until every value is written, so the kill cannot land
        // before the writes.
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            auto store = Registry::Open(file_).registry;
            ConversionOptions set = newSet;
            const char ready = 'r';
            // The outer transaction holds the save open, so the kill lands inside it.
            platform::Transaction saving(*store);
            SaveSettingsSet(*store, 0, set);
            store->SetString(std::string(kBaseKey), "OutputPath", "/half");
            // _exit skips the child's copy of gtest's exit handlers and destructors. Codes 3 and 2
            // mark a failed commit or a failed pipe write.
            if (finish && !saving.Commit()) _exit(3);
            if (write(pipeEnds[1], &ready, 1) != 1) _exit(2);
            if (!finish) pause();  // killed here, every value written but not committed
            _exit(0);
        }
        close(pipeEnds[1]);
        char signal = 0;
        ASSERT_EQ(read(pipeEnds[0], &signal, 1), 1);
        if (!finish) kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(pipeEnds[0]);
        EXPECT_EQ(finish ? WIFEXITED(status) : WIFSIGNALED(status), true);

        // With the child gone, a new handle sees either the committed new set plus "/half" or the
        // complete old set, never a mix.
        store_ = Reopen();
        ConversionOptions loaded = Fresh();
        ASSERT_TRUE(Load(0, loaded));
        ConversionOptions expected = finish ? newSet : oldSet;
        if (finish) expected.outputPath = "/half";
        ExpectSameStoredFields(loaded, expected);
        store_.reset();
    }
}

}  // namespace
}  // namespace km::settings
