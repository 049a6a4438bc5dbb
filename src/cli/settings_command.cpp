/*
 * Implements the settings subcommands against a registry store, and loads the options convert
 * starts from. RunSettings checks the command name, opens the user's store and hands it to one
 * helper per command. Set, SavePreset and LoadPreset read slot 0, change it and write it back
 * within one write transaction, while Show and reading the job count use a read transaction.
 * Values a load had to replace are reported on err and labelled by preset slot.
 * LoadStartingOptions reads an exported file through an in-memory store of its own, and uses reset
 * options when the user's store file does not exist.
 */
#include "cli/settings_command.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "cli/option_fields.h"
#include "cli/skins_command.h"
#include "engine/text_format.h"
#include "platform/paths.h"
#include "platform/ui_language.h"
#include "platform/graphics/raster.h"
#include "settings/app_settings.h"
#include "settings/config_export.h"
#include "settings/preset_commands.h"
#include "settings/settings_store.h"
#include "skins/skin_folder.h"

namespace km::cli {

namespace {

// Accepts only a whole decimal number from 1 to kPresetSlotCount. "3" gives 3, while "", "0",
// "+3", "3x" or a value above the count give nullopt.
std::optional<int> ParseSlot(const std::string& text) {
    int slot = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    // The end pointer must reach the end of the string, so trailing characters make the text
    // invalid rather than being ignored.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (slot < 1 || slot > settings::kPresetSlotCount) return std::nullopt;
    return slot;
}

// Writes the problem and then the settings usage text to err, and returns kExitUsage so each
// caller can return the result directly.
int Usage(std::ostream& err, const std::string& problem) {
    err << "kelvamiron-cli: " << problem << '\n' << kTextSettingsUsage();
    return kExitUsage;
}

// "preset N: " before what is said about a preset slot; nothing for slot 0.
std::string SlotLabel(int slot) { return slot == 0 ? std::string() : "preset " + std::to_string(slot); }

// Options are reset first, so the result does not depend on what the caller's options held before
// the load.
void LoadSlot(platform::Registry& store, int slot, engine::ConversionOptions& options, std::ostream& err) {
    engine::ResetOptions(options);
    std::vector<engine::ReplacedValue> replaced;
    settings::LoadSettingsSet(store, slot, options, &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(slot));
}

// Every slot the store holds, loaded as the program would: each value out of range is named.
void ReportStoredValuesOutOfRange(platform::Registry& store, std::ostream& err) {
    // Slot 0 and every preset slot from 1 to kPresetSlotCount are loaded, which is
    // kPresetSlotCount + 1 loads. The options are thrown away; only the reports written to err
    // matter.
    for (int slot = 0; slot <= settings::kPresetSlotCount; ++slot) {
        engine::ConversionOptions options;
        LoadSlot(store, slot, options, err);
    }
}

// Builds the store's failure message in the UI language and returns kExitFileFailed, so a store
// problem has a different exit status from a usage error.
int StoreFailed(platform::Registry& store, const platform::UiText& message, std::ostream& err) {
    err << "kelvamiron-cli: " << settings::StoreFailureMessage(message, store, platform::CurrentUiLanguage()) << '\n';
    return kExitFileFailed;
}

// Accepts either nothing after "show", which means slot 0, or exactly "--preset N". For example,
// "show --preset 2" prints slot 2 as one name=value line per field.
int Show(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int slot = 0;
    if (args.size() == 3 && args[1] == "--preset") {
        const auto parsed = ParseSlot(args[2]);
        if (!parsed) return Usage(err, "--preset takes 1 to 30");
        slot = *parsed;
    } else if (args.size() != 1) {
        return Usage(err, "settings show takes only --preset N");
    }
    // The read transaction stays open across the load and ends when Show returns.
    platform::Transaction reading(store, platform::Transaction::Mode::Read);
    if (!reading.IsActive()) return StoreFailed(store, settings::kSettingsNotRead, err);
    engine::ConversionOptions options;
    LoadSlot(store, slot, options, err);
    // Lines come out in the order OptionFieldValues gives them.
    for (const auto& [name, value] : OptionFieldValues(options)) out << name << '=' << value << '\n';
    return kExitOk;
}

// The definition file of the catalogue's skin that name picks, as convert --set finds it.
std::optional<std::string> FindFrameSkin(const std::string& name, std::ostream& err) {
    const std::filesystem::path skinFolder = skins::SkinFolder();
    // The catalogue is loaded, or rebuilt, without progress output, because errIsTerminal is
    // passed as false.
    const skins::SkinCatalogue catalogue = LoadOrRebuildCatalogue(skinFolder, err, false);
    // Only a positive index counts as a match. Index 0 is rejected here just as in Hide.
    const int index = skins::FindSkinIndex(catalogue, skins::ResolveSkinName(name, skinFolder));
    // The catalogue's own spelling: the store looks the file up again by that name.
    if (index > 0) return catalogue.skins[static_cast<std::size_t>(index)].definitionPath.string();
    // On nullopt, Set stops with kExitUsage before any store transaction is started.
    err << "kelvamiron-cli: option field 'frameFile': " << engine::FormatText(kTextNoSuchSkin(), name.c_str())
        << '\n';
    return std::nullopt;
}

int Set(platform::Registry& store, const std::vector<std::string>& args, std::ostream& err) {
    // args[0] is "set", so at least one FIELD=VALUE has to follow it.
    if (args.size() < 2) return Usage(err, "settings set needs FIELD=VALUE");
    // Every assignment is checked, and a skin found, before the store is locked.
    engine::ConversionOptions given;
    // This first pass writes into throwaway reset options only to validate each assignment; apart
    // from frameFile, given is discarded.
    engine::ResetOptions(given);
    std::optional<std::string> frameFile;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (const auto problem = SetOptionField(given, args[i])) return Usage(err, *problem);
        // When frameFile= appears several times, the last one wins, because given holds the value
        // of the latest assignment.
        if (args[i].starts_with("frameFile=")) frameFile = given.frameFile;
    }
    // An empty frameFile skips the catalogue lookup and is stored empty. A non-empty name is
    // replaced by the matched skin's definition path, or the command ends with kExitUsage.
    if (frameFile && !frameFile->empty() && !(frameFile = FindFrameSkin(*frameFile, err))) return kExitUsage;
    // Read, change and write in one write transaction: a second command waits for this one
    // instead of writing back the values it read before this one stored its change.
    platform::Transaction transaction(store);
    if (!transaction.IsActive()) return StoreFailed(store, settings::kSettingsNotSaved, err);
    // The second pass applies the same assignments to the stored slot 0, so fields that are not
    // named keep their stored values; the checks repeat the ones already passed.
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    for (std::size_t i = 1; i < args.size(); ++i)
        if (const auto problem = SetOptionField(options, args[i])) return Usage(err, *problem);
    // The resolved definition path overwrites the raw name that the second pass wrote into
    // frameFile.
    if (frameFile) options.frameFile = *frameFile;
    // Commit runs only when the save succeeded, because || stops at the first failure. Either
    // failure reports that the settings were not saved.
    if (!settings::SaveSettingsSet(store, 0, options) || !transaction.Commit())
        return StoreFailed(store, settings::kSettingsNotSaved, err);
    return kExitOk;
}

// The files the windows' runs convert at once: shown, or stored (0: one per processor core).
int Jobs(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // With no value, the stored job count is printed while a read transaction is held.
    if (args.size() == 1) {
        platform::Transaction reading(store, platform::Transaction::Mode::Read);
        if (!reading.IsActive()) return StoreFailed(store, settings::kSettingsNotRead, err);
        out << settings::LoadConvertJobs(store) << '\n';
        return kExitOk;
    }
    // jobs starts at -1, so a value that fails to parse also fails the range check. The accepted
    // range is 0 to kMaxConvertJobs.
    int jobs = -1;
    const std::string& text = args[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // The size check rejects extra words after a valid number, such as "jobs 4 x".
    if (args.size() != 2 || error != std::errc{} || end != text.data() + text.size() || jobs < 0 ||
        jobs > settings::kMaxConvertJobs) {
        return Usage(err, "settings jobs takes 0 (one per processor core) to " + std::to_string(settings::kMaxConvertJobs));
    }
    if (!settings::SaveConvertJobs(store, jobs)) return StoreFailed(store, settings::kSettingsNotSaved, err);
    return kExitOk;
}

int SavePreset(platform::Registry& store, const std::vector<std::string>& args, std::ostream& err) {
    // Accepts "save-preset N" or "save-preset N --title T" with a non-empty T; an empty title is a
    // usage error.
    const auto slot = args.size() >= 2 ? ParseSlot(args[1]) : std::nullopt;
    const bool titled = args.size() == 4 && args[2] == "--title" && !args[3].empty();
    if (!slot || (args.size() != 2 && !titled)) return Usage(err, "settings save-preset N [--title T]");
    platform::Transaction transaction(store);
    if (!transaction.IsActive()) return StoreFailed(store, settings::kSettingsNotSaved, err);
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    // Users number slots from 1, but SavePresetSlot takes a zero-based index, so preset 3 is
    // written at index 2, while WritePresetTitle takes the 1-based number. && skips the title and
    // the Commit after any failure.
    const bool saved = settings::SavePresetSlot(store, *slot - 1, options) &&
                       (!titled || settings::WritePresetTitle(store, *slot, args[3])) && transaction.Commit();
    return saved ? kExitOk : StoreFailed(store, settings::kSettingsNotSaved, err);
}

int LoadPreset(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    const auto slot = args.size() == 2 ? ParseSlot(args[1]) : std::nullopt;
    if (!slot) return Usage(err, "settings load-preset N");
    platform::Transaction transaction(store);
    if (!transaction.IsActive()) return StoreFailed(store, settings::kSettingsNotSaved, err);
    // The preset names are read inside the transaction and indexed by slot minus one, so preset 1
    // uses names[0].
    const std::vector<std::string> names = settings::PresetSlotNames(store);
    engine::ConversionOptions options;
    LoadSlot(store, 0, options, err);
    std::vector<engine::ReplacedValue> replaced;
    // The preset is applied on top of slot 0's current values and the result is saved back to slot
    // 0, which changes what convert starts from.
    const auto warning = settings::LoadPresetSlot(store, *slot - 1, names[*slot - 1], options,
                                                  platform::ProgramFolder(), platform::CurrentUiLanguage(), &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(*slot));
    if (!settings::SaveSettingsSet(store, 0, options) || !transaction.Commit())
        return StoreFailed(store, settings::kSettingsNotSaved, err);
    // The warning is printed only after the save and Commit have both succeeded.
    if (warning) out << *warning << '\n';  // an empty slot loads the defaults, as the page does
    return kExitOk;
}

// Without a value: the budget this run would use and where it comes from. With one: stored.
int PixelLimit(platform::Registry& store, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    // Before reporting, the environment variable is checked and the stored or default budget is
    // applied to this process, so PixelLimit() returns the value actually in effect.
    if (args.size() == 1) {
        if (!CheckPixelLimitVariable(err)) return kExitUsage;
        const auto stored = settings::ReadStoredPixelLimit(store);
        settings::ApplyPixelLimit(stored.value_or(settings::kDefaultPixelLimitMegapixels));
        // The source is named in order of precedence: the environment variable, then a stored
        // value, then the default.
        const char* from = platform::PixelLimitFromEnvironment() ? platform::kPixelLimitVariable
                           : stored                              ? "stored"
                                                                 : "default";
        out << engine::FormatMegapixels(platform::PixelLimit()) << " megapixels (" << from << ")\n";
        return kExitOk;
    }
    int megapixels = 0;
    const std::string& text = args[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megapixels);
    // Only whole megapixels are accepted here. "50" passes, while "0.5" fails the end check, even
    // though the environment variable accepts fractions.
    if (args.size() != 2 || error != std::errc{} || end != text.data() + text.size() ||
        megapixels < settings::kMinPixelLimitMegapixels || megapixels > settings::kMaxPixelLimitMegapixels)
        return Usage(err, "settings pixel-limit takes a whole number of megapixels from 1 to 100000");
    return settings::StorePixelLimit(store, megapixels) ? kExitOk
                                                        : StoreFailed(store, settings::kSettingsNotSaved, err);
}

// Writes reset options to slot 0 only; preset slots are not touched. "reset" followed by any
// argument falls through to the wrong-arguments usage in RunSettings.
int Reset(platform::Registry& store, std::ostream& err) {
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    return settings::SaveSettingsSet(store, 0, options) ? kExitOk
                                                         : StoreFailed(store, settings::kSettingsNotSaved, err);
}

}  // namespace

// A problem reported by Open is printed but does not stop anything: the registry Open gave is
// returned either way.
std::unique_ptr<platform::Registry> OpenUserStore(std::ostream& err) {
    platform::Registry::OpenResult opened = platform::Registry::Open(platform::DefaultRegistryFile());
    if (!opened.problem.empty()) err << "kelvamiron-cli: " << opened.problem << '\n';
    return std::move(opened.registry);
}

// Returns false only when the variable reads as Invalid; it then prints the text as given together
// with the accepted range.
bool CheckPixelLimitVariable(std::ostream& err) {
    const platform::PixelLimitVariable variable = platform::ReadPixelLimitVariable();
    if (!variable.Invalid()) return true;
    err << "kelvamiron-cli: " << platform::kPixelLimitVariable << "=\"" << variable.text
        << "\" is not a number of megapixels from 0.000001 to 100000 (for example 50 or 0.5)\n";
    return false;
}

void ApplyStoredPixelLimit(std::ostream& err) {
    std::error_code error;
    std::optional<int> stored;
    // No store yet: nothing is stored, and none is made just to learn that.
    if (std::filesystem::exists(platform::DefaultRegistryFile(), error)) stored = settings::ReadStoredPixelLimit(*OpenUserStore(err));
    // With nothing stored, the default megapixel count is applied.
    settings::ApplyPixelLimit(stored.value_or(settings::kDefaultPixelLimitMegapixels));
}

std::optional<StartingProblem> LoadStartingOptions(const OptionsSource& source, engine::ConversionOptions& options,
                                                   std::ostream& err) {
    // Options are reset first, so --defaults returns right after the reset with no problem.
    engine::ResetOptions(options);
    if (source.factoryDefaults) return std::nullopt;
    if (source.settingsFile) {
        // An exported configuration is read into a store of its own; the user's stays untouched.
        std::unique_ptr<platform::Registry> scratch = platform::Registry::OpenInMemory();
        const settings::ConfigResult imported =
            settings::ImportConfiguration(*scratch, *source.settingsFile, platform::CurrentUiLanguage(), nullptr);
        // A failed import becomes a StartingProblem with storeUnreadable left false. A successful
        // import's message is only printed as a note on err.
        if (!imported.ok) return StartingProblem{"--settings: " + imported.message};
        if (!imported.message.empty()) err << "kelvamiron-cli: " << imported.message << '\n';
        std::vector<engine::ReplacedValue> replaced;
        // The slot is the --preset number, or 0 without one. LoadSettingsSet returning false is
        // reported as the file holding no settings.
        if (!settings::LoadSettingsSet(*scratch, source.preset.value_or(0), options, &replaced)) {
            return StartingProblem{"--settings: '" + *source.settingsFile + "' holds no settings"};
        }
        const std::string slot = SlotLabel(source.preset.value_or(0));
        // Replaced values are labelled with the file name plus the slot, for example "my.reg
        // preset 2", or with the file name alone for slot 0.
        ReportReplacedValues(err, replaced, *source.settingsFile + (slot.empty() ? "" : " " + slot));
        return std::nullopt;
    }
    // No store yet: the factory options, as the program's first start has them; none is made.
    const std::filesystem::path file = platform::DefaultRegistryFile();
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as an
    // existing store and goes on to Open. Only not_found leads to the reset options.
    if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) return std::nullopt;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    platform::Registry::OpenResult opened = platform::Registry::Open(file);
    std::string problem = opened.problem;
    std::unique_ptr<platform::Registry> store = std::move(opened.registry);
    std::optional<platform::Transaction> reading;
    // The read transaction is attempted only on a store that opened without a problem; if it
    // cannot start, the failure becomes the problem message.
    if (problem.empty()) {
        reading.emplace(*store, platform::Transaction::Mode::Read);
        if (!reading->IsActive()) problem = settings::StoreFailureMessage(settings::kSettingsNotRead, *store, language);
    }
    // The stored-options-needed hint is appended on its own line after the problem, and
    // storeUnreadable is set.
    if (!problem.empty()) return StartingProblem{problem + "\n" + std::string(kTextStoredOptionsNeeded.In(language)), true};
    std::vector<engine::ReplacedValue> replaced;
    // The read transaction stays open through this load. The return value is ignored here, unlike
    // on the --settings path.
    settings::LoadSettingsSet(*store, source.preset.value_or(0), options, &replaced);
    ReportReplacedValues(err, replaced, SlotLabel(source.preset.value_or(0)));
    return std::nullopt;
}

// The command name is checked against the list before the store is opened, so an unknown command
// never opens the store file.
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err, "settings needs a command");
    const std::string& command = args[0];
    static constexpr std::string_view kCommands[] = {"show", "set", "save-preset", "load-preset", "reset", "export",
                                                     "import", "pixel-limit", "jobs"};
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        return Usage(err, "unknown settings command '" + command + "'");
    // An open problem is printed and the run carries on with the registry Open returned.
    platform::Registry::OpenResult opened = platform::Registry::Open(platform::DefaultRegistryFile());
    if (!opened.problem.empty()) err << "kelvamiron-cli: " << opened.problem << '\n';
    // A store kept in memory only would make every command here look done while nothing is kept.
    if (opened.registry->File().empty()) return kExitFileFailed;
    platform::Registry& store = *opened.registry;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    if (command == "show") return Show(store, args, out, err);
    if (command == "set") return Set(store, args, err);
    if (command == "jobs") return Jobs(store, args, out, err);
    if (command == "save-preset") return SavePreset(store, args, err);
    if (command == "load-preset") return LoadPreset(store, args, out, err);
    // "reset", "export" and "import" with the wrong number of arguments fall through to the
    // wrong-arguments usage at the end.
    if (command == "reset" && args.size() == 1) return Reset(store, err);
    if (command == "pixel-limit") return PixelLimit(store, args, out, err);
    if (command == "export" && args.size() == 2) {
        const settings::ExportTarget target = settings::ChooseExportTarget(args[1]);
        const settings::ConfigResult result = settings::ExportConfiguration(store, target.path, language, nullptr);
        (result.ok ? out : err << "kelvamiron-cli: ") << result.message << '\n';
        return result.ok ? kExitOk : kExitFileFailed;
    }
    if (command == "import" && args.size() == 2) {
        const settings::ConfigResult result = settings::ImportConfiguration(store, args[1], language, nullptr);
        // Import messages go to err even on success, and a successful import is followed by
        // loading every slot to report out-of-range values.
        if (!result.message.empty()) err << "kelvamiron-cli: " << result.message << '\n';
        if (!result.ok) return kExitFileFailed;
        ReportStoredValuesOutOfRange(store, err);
        return kExitOk;
    }
    return Usage(err, "settings " + command + ": wrong arguments");
}

}  // namespace km::cli
