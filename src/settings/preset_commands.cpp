/*
 * Runs the preset commands by mapping a zero-based drop-list selection to store slot selection +
 * 1, so slot 0, which holds the current options, is never reached from the list. Question and
 * warning texts are built by putting the item's displayed name into each "%s" of the message in
 * the chosen language. Load and Save check the selection against kPresetSlotCount here. Change
 * Title relies on WritePresetTitle to refuse slot numbers outside 1..kPresetSlotCount.
 */
#include "settings/preset_commands.h"

#include "settings/settings_store.h"

namespace km::settings {

// A "%" not followed by "s", including one at the very end, is copied as it is; e.g. "[%s] is
// empty slot." with "Trip" gives "[Trip] is empty slot.", and the Korean questions, which have two
// "%s", name the item twice.
std::string FillSlotName(std::string_view message, std::string_view itemText) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's') {
            out += itemText;
            // Skips the 's' so that only the item text replaces the pair.
            ++i;
        } else {
            out += message[i];
        }
    }
    return out;
}

std::vector<std::string> PresetSlotNames(platform::Registry& registry) {
    std::vector<std::string> names;
    for (int slot = 1; slot <= kPresetSlotCount; ++slot) {
        std::string title = ReadPresetTitle(registry, slot);
        // An absent title and an empty one both fall back, e.g. slot 3 without a title shows
        // "PRESET #3".
        names.push_back(title.empty() ? "PRESET #" + std::to_string(slot) : std::move(title));
    }
    return names;
}

TitleChange ChangePresetTitle(platform::Registry& registry, int selection, std::string_view title,
                              platform::UiLanguage language) {
    // The refusal comes before any write, so the stored title is kept.
    if (title.empty()) return {false, std::string(kEmptyTitleWarning.In(language)), {}};
    // A failed write returns a default TitleChange: not accepted, with an empty warning.
    if (!WritePresetTitle(registry, selection + 1, title)) return {};
    return {true, {}, std::string(title)};
}

std::string LoadSlotQuestion(std::string_view itemText, platform::UiLanguage language) {
    return FillSlotName(kLoadQuestion.In(language), itemText);
}

std::optional<std::string> LoadPresetSlot(platform::Registry& registry, int selection,
                                          std::string_view itemText, engine::ConversionOptions& options,
                                          const std::filesystem::path& programFolder,
                                          platform::UiLanguage language,
                                          std::vector<engine::ReplacedValue>* replaced) {
    if (replaced) replaced->clear();
    // Selections outside the list would reach slot 0, the current options: refuse them.
    const bool listed = selection >= 0 && selection < kPresetSlotCount;
    // The empty-slot warning also covers an unlisted selection, a missing slot key and a key
    // without FrameFile, since all of these make this test fail.
    if (listed && LoadSettingsSet(registry, selection + 1, options, programFolder, language, replaced))
        return std::nullopt;
    return FillSlotName(kEmptySlotWarning.In(language), itemText);
}

std::string SaveSlotQuestion(std::string_view itemText, platform::UiLanguage language) {
    return FillSlotName(kSaveQuestion.In(language), itemText);
}

bool SavePresetSlot(platform::Registry& registry, int selection, engine::ConversionOptions& options) {
    if (selection < 0 || selection >= kPresetSlotCount) return false;
    return SaveSettingsSet(registry, selection + 1, options);
}

}  // namespace km::settings
