// The Configuration page's preset commands without their widgets: each returns the texts
// the page must show, so the UI and the command line only display and ask.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/option_fields.h"
#include "platform/registry.h"
#include "platform/ui_language.h"

namespace km::settings {

inline constexpr platform::UiText kPresetGroupText{"PRESET", "PRESET"};
inline constexpr platform::UiText kPresetIntroText{
    "You can change configuration rapidly by using preset configurations.",
    "설정값을 여러 개로 미리 저장하여 상황에 맞는 설정으로 빠르게 전환합니다."};
inline constexpr platform::UiText kSelectSlotText{"Select PRESET Slot :", "PRESET 슬롯 선택 :"};
inline constexpr platform::UiText kChangeTitleButton{"Change Title", "제목변경"};
inline constexpr platform::UiText kLoadButton{"Load Configuration", "설정 불러오기"};
inline constexpr platform::UiText kSaveButton{"Save Current Configuration", "현재 설정 저장"};
inline constexpr platform::UiText kTitleDialogCaption{"Changing PRESET Title", "PRESET 제목 변경"};
inline constexpr platform::UiText kTitleDialogLabel{"New Title", "새 제목"};
inline constexpr int kTitleMaxChars = 32;  // the title dialog's edit limit
inline constexpr platform::UiText kEmptyTitleWarning{"Please insert the title of PRESET slot.",
                                                     "변경할 PRESET Slot의 제목을 입력해주세요."};
inline constexpr platform::UiText kLoadCaption{"Load Configuration", "설정 불러오기"};
inline constexpr platform::UiText kLoadQuestion{
    "Do you want to load [%s] slot?",
    "현재 설정이 [%s] 설정으로 대체됩니다.\n[%s] 설정을 불러오시겠습니까?"};
inline constexpr platform::UiText kEmptySlotWarning{"[%s] is empty slot.", "[%s] 은 빈 슬롯입니다."};
inline constexpr platform::UiText kSaveCaption{"Save Configuration", "설정 저장하기"};
inline constexpr platform::UiText kSaveQuestion{
    "Do you want to save current configuration to [%s] slot?",
    "현재 설정을 [%s] 슬롯에 덮어씁니다.\n[%s] 에 현재 설정을 저장하시겠습니까?"};

/// Every "%s" of the message replaced by the text (the item's name), nothing else changed.
std::string FillSlotName(std::string_view message, std::string_view itemText);

/// The 30 drop-list items: slot i's stored title, or "PRESET #i" when it has none.
std::vector<std::string> PresetSlotNames(platform::Registry& registry);

struct TitleChange {
    bool accepted = false;
    std::string warning;   // shown (titled "kelvaMIRON") when not accepted; the dialog stays open
    std::string itemText;  // the drop-list item's new text when accepted
};
/// Change Title for drop-list selection 0..29: an empty title is refused with the warning;
/// otherwise the title is stored in slot selection + 1.
TitleChange ChangePresetTitle(platform::Registry& registry, int selection, std::string_view title,
                              platform::UiLanguage language);

/// The Yes/No question of Load Configuration for the selected item.
std::string LoadSlotQuestion(std::string_view itemText, platform::UiLanguage language);
/// Load Configuration after Yes: loads slot selection + 1 into the options; the warning
/// "[%s] is empty slot." when the slot held no settings set, nothing otherwise. `replaced`,
/// when given, receives the values that were out of range and now hold their defaults.
std::optional<std::string> LoadPresetSlot(platform::Registry& registry, int selection,
                                          std::string_view itemText, engine::ConversionOptions& options,
                                          const std::filesystem::path& programFolder,
                                          platform::UiLanguage language,
                                          std::vector<engine::ReplacedValue>* replaced = nullptr);

/// The Yes/No question of Save Current Configuration for the selected item.
std::string SaveSlotQuestion(std::string_view itemText, platform::UiLanguage language);
/// Save Current Configuration after Yes: stores the options in slot selection + 1; the
/// slot keeps its title. False when the slot number is refused or the store failed.
bool SavePresetSlot(platform::Registry& registry, int selection, engine::ConversionOptions& options);

}  // namespace km::settings
