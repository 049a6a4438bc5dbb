// The options record in the registry: slot 0 (the current options) under the base key and
// preset slots 1..30 in sibling keys, each value in its fixed type, byte count and text
// format, read back with the repairs and migrations that older stores need.
#pragma once
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/option_fields.h"
#include "platform/registry.h"
#include "platform/ui_language.h"

namespace km::settings {

inline constexpr std::string_view kBaseKey = "Software\\tarsel\\kelvaMIRON\\1.0";
inline constexpr int kPresetSlotCount = 30;

inline constexpr platform::UiText kSettingsNotSaved{"The settings could not be saved in \"%s\": %s.",
                                                    "설정을 \"%s\" 에 저장할 수 없습니다: %s."};
inline constexpr platform::UiText kSettingsNotRead{"The settings could not be read from \"%s\": %s.",
                                                   "\"%s\" 에서 설정을 읽을 수 없습니다: %s."};
inline constexpr platform::UiText kUnknownReason{"the reason is unknown", "원인을 알 수 없습니다"};

/// message (kSettingsNotSaved or kSettingsNotRead) filled with the store's file and the
/// reason the store gave for its last refusal.
std::string StoreFailureMessage(const platform::UiText& message, const platform::Registry& registry,
                                platform::UiLanguage language);

/// The key of slot N: the base key for 0, "…\\kelvaMIRON\\presetN" for 1..30; nothing else.
std::optional<std::string> SlotKey(int slot);

/// "%d %d …" of the numbers with single blanks, cut at byteCount and NUL-padded to it.
std::vector<std::uint8_t> NumberGroupBytes(const std::vector<int>& numbers, std::size_t byteCount);
/// The 8-bit text of stored bytes: at most byteCount of them, up to the first NUL.
std::string NumberGroupText(std::span<const std::uint8_t> bytes, std::size_t byteCount);
/// The leading integers of a text as sscanf("%d %d …") finds them, at most maxCount.
std::vector<int> ParseNumbers(std::string_view text, std::size_t maxCount);

/// Values of one key in their stored form (name, type, bytes).
using StoredValues = std::vector<platform::RegistryValue>;

/// Every option value of a slot as SaveSettingsSet writes it, in writing order; with print
/// mode on, the parked user values stand for the forced ones.
StoredValues OptionValues(const engine::ConversionOptions& options);
/// Writes the values into the existing key; false when any was refused.
bool WriteValues(platform::Registry& registry, std::string_view key, const StoredValues& values);

/// Writes every option value of slot N in one transaction (all or nothing). With print mode
/// on, the parked user values are stored and the forcing applied again afterwards. False for
/// a slot above 30 or when the store refused the write.
bool SaveSettingsSet(platform::Registry& registry, int slot, engine::ConversionOptions& options);

/// Reads slot N into the options with all repairs; true when the slot held a settings set.
/// A slot key without "FrameFile" (a title only) applies the option defaults and gives false.
/// A stored frame file is looked up as programFolder/skin/<name>; missing there, no frame.
/// A value outside its range takes its default; `replaced`, when given, receives each one.
bool LoadSettingsSet(platform::Registry& registry, int slot, engine::ConversionOptions& options,
                     const std::filesystem::path& programFolder, platform::UiLanguage language,
                     std::vector<engine::ReplacedValue>* replaced = nullptr);
/// The same for the program's folder and the current UI language.
bool LoadSettingsSet(platform::Registry& registry, int slot, engine::ConversionOptions& options,
                     std::vector<engine::ReplacedValue>* replaced = nullptr);

/// The "Title" of preset slot 1..30; empty when none or for another slot number.
std::string ReadPresetTitle(platform::Registry& registry, int slot);
/// Writes the "Title" of slot 1..30 (creating its key); refuses an empty title.
bool WritePresetTitle(platform::Registry& registry, int slot, std::string_view title);

}  // namespace km::settings
