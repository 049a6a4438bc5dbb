#include "cli/settings_command.h"

#include <charconv>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "cli/option_fields.h"
#include "platform/paths.h"
#include "platform/ui_language.h"
#include "settings/config_export.h"
#include "settings/preset_commands.h"
#include "settings/settings_store.h"

namespace km::cli {

namespace {

std::optional<int> ParseSlot(const std::string& text) {
    int slot = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (slot < 1 || slot > settings::kPresetSlotCount) return std::nullopt;
    return slot;
}

int Usage(std::ostream& err, const std::string& problem) {
    err << "kelvamiron-cli: " << problem << '\n' << kTextSettingsUsage();
    return kExitUsage;
}

// "preset N: " before what is said about a preset slot; nothing for slot 0.
std::string SlotLabel(int slot) { return slot == 0 ? std::string() : "preset " + std::to_string(slot); }

void LoadSlot(platform::Registry& store, int slot, engine::ConversionOptions& options, std::ostream& err) {
    engine::ResetOptions(options);
    std::vector<engine::ReplacedValue> replaced;
    settings::LoadSettingsSet(store, slot, options, &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(slot));
}

// Every slot the store holds, loaded as the program would: each value out of range is named.
void ReportStoredValuesOutOfRange(platform::Registry& store, std::ostream& err) {
    for (int slot = 0; slot <= settings::kPresetSlotCount; ++slot) {
        engine::ConversionOptions options;
        LoadSlot(store, slot, options, err);
    }
}

int Show(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int slot = 0;
    if (args.size() == 3 && args[1] == "--preset") {
        const auto parsed = ParseSlot(args[2]);
        if (!parsed) return Usage(err, "--preset takes 1 to 30");
        slot = *parsed;
    } else if (args.size() != 1) {
        return Usage(err, "settings show takes only --preset N");
    }
    engine::ConversionOptions options;
    LoadSlot(store, slot, options, err);
    for (const auto& [name, value] : OptionFieldValues(options)) out << name << '=' << value << '\n';
    return kExitOk;
}

int Set(platform::Registry& store, const std::vector<std::string>& args, std::ostream& err) {
    if (args.size() < 2) return Usage(err, "settings set needs FIELD=VALUE");
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (const auto problem = SetOptionField(options, args[i])) return Usage(err, *problem);
    }
    return settings::SaveSettingsSet(store, 0, options) ? kExitOk : kExitFileFailed;
}

int SavePreset(platform::Registry& store, const std::vector<std::string>& args, std::ostream& err) {
    const auto slot = args.size() >= 2 ? ParseSlot(args[1]) : std::nullopt;
    const bool titled = args.size() == 4 && args[2] == "--title";
    if (!slot || (args.size() != 2 && !titled)) return Usage(err, "settings save-preset N [--title T]");
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    if (!settings::SavePresetSlot(store, *slot - 1, options)) return kExitFileFailed;
    if (titled && !settings::WritePresetTitle(store, *slot, args[3])) return kExitFileFailed;
    return kExitOk;
}

int LoadPreset(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    const auto slot = args.size() == 2 ? ParseSlot(args[1]) : std::nullopt;
    if (!slot) return Usage(out, "settings load-preset N");
    const std::vector<std::string> names = settings::PresetSlotNames(store);
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    std::vector<engine::ReplacedValue> replaced;
    const auto warning = settings::LoadPresetSlot(store, *slot - 1, names[*slot - 1], options,
                                                  platform::ProgramFolder(), platform::CurrentUiLanguage(), &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(*slot));
    if (warning) out << *warning << '\n';  // an empty slot loads the defaults, as the page does
    return settings::SaveSettingsSet(store, 0, options) ? kExitOk : kExitFileFailed;
}

}  // namespace

std::unique_ptr<platform::Registry> OpenUserStore(std::ostream& err) {
    platform::Registry::OpenResult opened = platform::Registry::Open(platform::DefaultRegistryFile());
    if (!opened.problem.empty()) err << "kelvamiron-cli: " << opened.problem << '\n';
    return std::move(opened.registry);
}

std::optional<std::string> LoadStartingOptions(const OptionsSource& source, engine::ConversionOptions& options,
                                               std::ostream& err) {
    engine::ResetOptions(options);
    if (source.factoryDefaults) return std::nullopt;
    if (source.settingsFile) {
        // An exported configuration is read into a store of its own; the user's stays untouched.
        std::unique_ptr<platform::Registry> scratch = platform::Registry::OpenInMemory();
        settings::ImportConfiguration(*scratch, *source.settingsFile, platform::CurrentUiLanguage(), nullptr);
        std::vector<engine::ReplacedValue> replaced;
        if (!settings::LoadSettingsSet(*scratch, source.preset.value_or(0), options, &replaced)) {
            return "--settings: '" + *source.settingsFile + "' holds no settings";
        }
        const std::string slot = SlotLabel(source.preset.value_or(0));
        ReportReplacedValues(err, replaced, *source.settingsFile + (slot.empty() ? "" : " " + slot));
        return std::nullopt;
    }
    std::unique_ptr<platform::Registry> store = OpenUserStore(err);
    std::vector<engine::ReplacedValue> replaced;
    settings::LoadSettingsSet(*store, source.preset.value_or(0), options, &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(source.preset.value_or(0)));
    return std::nullopt;
}

int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err, "settings needs a command");
    std::unique_ptr<platform::Registry> store = OpenUserStore(err);
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    const std::string& command = args[0];
    if (command == "show") return Show(*store, args, out, err);
    if (command == "set") return Set(*store, args, err);
    if (command == "save-preset") return SavePreset(*store, args, err);
    if (command == "load-preset") return LoadPreset(*store, args, out, err);
    if (command == "reset" && args.size() == 1) {
        engine::ConversionOptions options;
        engine::ResetOptions(options);
        return settings::SaveSettingsSet(*store, 0, options) ? kExitOk : kExitFileFailed;
    }
    if (command == "export" && args.size() == 2) {
        const settings::ExportTarget target = settings::ChooseExportTarget(args[1]);
        out << settings::ExportConfiguration(*store, target.path, language, nullptr).In(language) << '\n';
        return kExitOk;
    }
    if (command == "import" && args.size() == 2) {
        settings::ImportConfiguration(*store, args[1], language, nullptr);
        ReportStoredValuesOutOfRange(*store, err);
        return kExitOk;
    }
    return Usage(err, "unknown settings command '" + command + "'");
}

}  // namespace km::cli
