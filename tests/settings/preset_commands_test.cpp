/*
 * Tests the preset commands built on the settings store: renaming a preset slot, listing slot
 * names, building the load and save questions in English and Korean, and loading and saving a
 * slot's options. Each test gets a new store in a temporary folder and a record reset to its
 * English defaults. The commands take a list selection rather than a slot number. Selection n
 * addresses slot n + 1, so the 30 list entries cover slots 1 to 30 and slot 0 is never touched.
 */
#include "settings/preset_commands.h"

#include <gtest/gtest.h>
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace km::settings {
namespace {

using engine::ConversionOptions;
using platform::UiLanguage;

// Members initialise in declaration order, so temp_ must come before folder_, whose initialiser
// calls temp_.Path().
class PresetCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = platform::Registry::Open(folder_ / "registry.sqlite3");
        // An ASSERT in SetUp ends the test before its body runs if the store cannot be opened.
        ASSERT_EQ(opened.problem, "");
        store_ = std::move(opened.registry);
        engine::ResetOptions(options_, UiLanguage::English);
    }
    void TearDown() override {
        // Closes the store while the temporary folder holding its file still exists.
        store_.reset();
    }
    km::test::TempFolder temp_;
    std::filesystem::path folder_ = temp_.Path();
    std::unique_ptr<platform::Registry> store_;
    ConversionOptions options_;
};

// A slot without a title is listed as "PRESET #" plus its one-based list position, so selection 2
// reads "PRESET #3". A title replaces that text as it is, including non-ASCII text.
TEST_F(PresetCommands, SlotNamesAreTitlesOrNumbers) {
    ASSERT_TRUE(ChangePresetTitle(*store_, 1, "Web", UiLanguage::English).accepted);
    ASSERT_TRUE(ChangePresetTitle(*store_, 29, "마지막", UiLanguage::English).accepted);
    const auto names = PresetSlotNames(*store_);
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[0], "PRESET #1");
    EXPECT_EQ(names[1], "Web");
    EXPECT_EQ(names[2], "PRESET #3");
    EXPECT_EQ(names[29], "마지막");
    EXPECT_EQ(ReadPresetTitle(*store_, 2), "Web");  // selection 1 is slot 2
}

// An empty title is refused in both languages, each with its own warning, and nothing is written.
// Selection 4 is slot 5, whose key stays absent.
TEST_F(PresetCommands, AnEmptyTitleIsRefusedWithTheWarning) {
    const struct {
        UiLanguage language;
        const char* warning;
    } cases[] = {{UiLanguage::English, "Please insert the title of PRESET slot."},
                 {UiLanguage::Korean, "변경할 PRESET Slot의 제목을 입력해주세요."}};
    for (const auto& c : cases) {
        const TitleChange change = ChangePresetTitle(*store_, 4, "", c.language);
        EXPECT_FALSE(change.accepted);
        EXPECT_EQ(change.warning, c.warning);
    }
    EXPECT_FALSE(store_->KeyExists(*SlotKey(5)));
    // Once accepted, itemText carries the new list text and the warning is empty.
    const TitleChange change = ChangePresetTitle(*store_, 4, "Prints", UiLanguage::English);
    EXPECT_TRUE(change.accepted);
    EXPECT_EQ(change.itemText, "Prints");
    EXPECT_EQ(change.warning, "");
}

// The slot name is pasted into a fixed sentence. Korean questions name it twice across two lines.
TEST_F(PresetCommands, QuestionsAndWarningsNameTheSlotInBothLanguages) {
    EXPECT_EQ(LoadSlotQuestion("Web", UiLanguage::English), "Do you want to load [Web] slot?");
    EXPECT_EQ(LoadSlotQuestion("Web", UiLanguage::Korean),
              "현재 설정이 [Web] 설정으로 대체됩니다.\n[Web] 설정을 불러오시겠습니까?");
    EXPECT_EQ(SaveSlotQuestion("PRESET #3", UiLanguage::English),
              "Do you want to save current configuration to [PRESET #3] slot?");
    EXPECT_EQ(SaveSlotQuestion("a%sb", UiLanguage::Korean),  // a name is inserted, never expanded
              "현재 설정을 [a%sb] 슬롯에 덮어씁니다.\n[a%sb] 에 현재 설정을 저장하시겠습니까?");
}

// A slot holding only a title still resets the default fields, so resizeLength 1500 goes back to
// 640. cropEnabled is not among those defaults and stays 1. The return is the "empty slot"
// message, not nullopt.
TEST_F(PresetCommands, LoadingATitleOnlySlotReportsItEmptyAfterApplyingDefaults) {
    ASSERT_TRUE(ChangePresetTitle(*store_, 6, "Holiday", UiLanguage::English).accepted);
    options_.resizeLength = 1500;
    options_.cropEnabled = 1;
    EXPECT_EQ(LoadPresetSlot(*store_, 6, "Holiday", options_, folder_, UiLanguage::English),
              "[Holiday] is empty slot.");
    EXPECT_EQ(options_.resizeLength, 640);
    EXPECT_EQ(options_.cropEnabled, 1);
    // Selection 7 is slot 8, which has no key at all, and it gets the same message in Korean.
    EXPECT_EQ(LoadPresetSlot(*store_, 7, "PRESET #8", options_, folder_, UiLanguage::Korean),
              "[PRESET #8] 은 빈 슬롯입니다.");
}

// Selection 0 saves to and loads from slot 1. A successful load returns nullopt, and saving
// options keeps the title written before.
TEST_F(PresetCommands, SaveThenLoadKeepsTheTitleAndTheOptions) {
    ASSERT_TRUE(ChangePresetTitle(*store_, 0, "Mine", UiLanguage::English).accepted);
    options_.resizeLength = 999;
    options_.namingScheme = 17;
    ASSERT_TRUE(SavePresetSlot(*store_, 0, options_));
    ConversionOptions other;
    engine::ResetOptions(other, UiLanguage::English);
    EXPECT_EQ(LoadPresetSlot(*store_, 0, "Mine", other, folder_, UiLanguage::English), std::nullopt);
    EXPECT_EQ(other.resizeLength, 999);
    EXPECT_EQ(other.namingScheme, 17);
    EXPECT_EQ(PresetSlotNames(*store_)[0], "Mine");
    EXPECT_FALSE(store_->KeyExists(std::string(kBaseKey)));  // slot 0 untouched
}

// -1 and 30 fall outside the 30-entry list. Save and rename fail, and load returns a message
// rather than nullopt.
TEST_F(PresetCommands, SelectionsOutsideTheListNeverReachSlotZero) {
    for (const int selection : {-1, 30}) {
        SCOPED_TRACE(selection);
        EXPECT_FALSE(SavePresetSlot(*store_, selection, options_));
        EXPECT_FALSE(ChangePresetTitle(*store_, selection, "x", UiLanguage::English).accepted);
        EXPECT_TRUE(LoadPresetSlot(*store_, selection, "x", options_, folder_, UiLanguage::English));
    }
    // No slot key, slot 0's included, was created under the root.
    EXPECT_TRUE(store_->SubKeys("Software\\tarsel\\kelvaMIRON").empty());
}

}  // namespace
}  // namespace km::settings
