#include "cli/convert_command.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <csignal>
#include <iostream>
#include <string_view>

#include "cli/cli_texts.h"
#include "cli/option_fields.h"
#include "cli/settings_command.h"
#include "cli/skins_command.h"
#include "engine/engine_texts.h"
#include "engine/file_scan.h"
#include "engine/run.h"
#include "engine/text_format.h"
#include "platform/paths.h"
#include "skins/skin_folder.h"

namespace km::cli {

namespace {

using engine::DuplicateDecision;
using engine::FormatText;

std::atomic<engine::ConversionRun*> g_run{nullptr};

extern "C" void OnInterrupt(int) {
    if (engine::ConversionRun* run = g_run.load()) run->RequestCancel();
}

// Installs the Ctrl-C handler for the lifetime of a run.
class InterruptGuard {
public:
    explicit InterruptGuard(engine::ConversionRun& run) {
        g_run = &run;
        previous_ = std::signal(SIGINT, OnInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, previous_);
        g_run = nullptr;
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

std::optional<OnExists> ParseOnExists(std::string_view text) {
    if (text == "ask") return OnExists::Ask;
    if (text == "overwrite") return OnExists::Overwrite;
    if (text == "skip") return OnExists::Skip;
    if (text == "next") return OnExists::Next;
    return std::nullopt;
}

class TerminalObserver final : public engine::RunObserver {
public:
    TerminalObserver(Console console, OnExists onExists) : console_(console), onExists_(onExists) {}

    void SetFileProgress(int, int percent) override { filePercent_ = percent; Draw(); }
    void SetRunProgress(int percent) override { runPercent_ = percent; Draw(); }
    void SetResultName(int, std::string_view name) override { name_ = name; Draw(); }
    void ClearBar() {
        if (console_.errIsTerminal && drawn_) console_.err << "\r\033[K" << std::flush;
        drawn_ = false;
    }

    DuplicateDecision AskDuplicate(const engine::DuplicateQuestion& question) override {
        switch (onExists_) {
            case OnExists::Overwrite: return DuplicateDecision::YesAll;
            case OnExists::Skip: return DuplicateDecision::NoAll;
            case OnExists::Next: return DuplicateDecision::NextNumberAll;
            case OnExists::Ask: break;
        }
        ClearBar();
        const bool next = question.nextNumberAllowed;
        console_.err << question.message << '\n' << engine::kTextReplaceExistingFile() << '\n';
        for (;;) {
            console_.err << FormatText(kTextDuplicateChoices(), next ? std::string(kTextNextChoice()).c_str() : "",
                                       next ? ", X" : "")
                         << std::flush;
            std::string answer;
            if (!std::getline(console_.in, answer)) return DuplicateDecision::Cancel;
            if (answer == "y") return DuplicateDecision::Yes;
            if (answer == "Y") return DuplicateDecision::YesAll;
            if (answer == "n") return DuplicateDecision::No;
            if (answer == "N") return DuplicateDecision::NoAll;
            if (answer == "x" && next) return DuplicateDecision::NextNumber;
            if (answer == "X" && next) return DuplicateDecision::NextNumberAll;
            if (answer == "c" || answer == "C") return DuplicateDecision::Cancel;
        }
    }

    // Every file that gave no result gets its own line with the reason, as it happens.
    void FileFinished(const engine::FileOutcome& outcome) override {
        if (!outcome.message.empty()) Say(outcome.message);
    }
    void Warning(const engine::RunWarning& warning) override { Say(warning.message); }
    // The JPEG adapter's own messages (English only) on one line each.
    void JpegMessage(int, std::string_view title, std::string_view text) override {
        std::string line(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        Say(std::string(title) + ": " + line);
    }

private:
    void Say(std::string_view line) {
        ClearBar();
        console_.err << "kelvamiron-cli: " << line << '\n';
    }
    void Draw() {
        if (!console_.errIsTerminal) return;
        constexpr int kWidth = 30;
        const int filled = runPercent_ * kWidth / 100;
        console_.err << "\r\033[K[" << std::string(filled, '#') << std::string(kWidth - filled, '.')
                     << "] " << runPercent_ << "% " << name_ << " " << filePercent_ << "%" << std::flush;
        drawn_ = true;
    }

    Console console_;
    OnExists onExists_;
    int filePercent_ = 0, runPercent_ = 0;
    std::string name_;
    bool drawn_ = false;
};

void ReportPaths(std::ostream& err, const std::vector<std::filesystem::path>& paths, const UiText& format) {
    for (const auto& path : paths) err << "kelvamiron-cli: " << FormatText(format(), path.string().c_str()) << '\n';
}

}  // namespace

std::variant<ConvertArguments, std::string> ParseConvertArguments(const std::vector<std::string>& args) {
    ConvertArguments parsed;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (onlyPaths || arg.empty() || arg[0] != '-') {
            parsed.paths.emplace_back(arg);
        } else if (arg == "--") {
            onlyPaths = true;
        } else if (arg == "--set") {
            const auto v = value();
            if (!v) return std::string("--set needs FIELD=VALUE");
            parsed.assignments.push_back(*v);
        } else if (arg.starts_with("--set=")) {
            parsed.assignments.push_back(arg.substr(6));
        } else if (arg == "--on-exists" || arg.starts_with("--on-exists=")) {
            const auto v = arg == "--on-exists" ? value() : std::optional(arg.substr(12));
            const auto mode = v ? ParseOnExists(*v) : std::nullopt;
            if (!mode) return std::string("--on-exists takes ask, overwrite, skip or next");
            parsed.onExists = mode;
        } else if (arg == "--defaults") {
            parsed.factoryDefaults = true;
        } else if (arg == "--preset") {
            const auto v = value();
            int slot = 0;
            if (!v || std::from_chars(v->data(), v->data() + v->size(), slot).ptr != v->data() + v->size() ||
                slot < 1 || slot > 30) {
                return std::string("--preset takes a slot from 1 to 30");
            }
            parsed.preset = slot;
        } else if (arg == "--settings") {
            const auto v = value();
            if (!v) return std::string("--settings needs FILE.reg");
            parsed.settingsFile = *v;
        } else if (arg == "--recursive" || arg == "-r") {
            parsed.recursive = true;
        } else if (arg == "--list-fields") {
            parsed.listFields = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (!parsed.help && !parsed.listFields && parsed.paths.empty()) {
        return std::string("no PATH to convert");
    }
    return parsed;
}

int RunConvert(const ConvertArguments& arguments, Console console) {
    if (arguments.help) {
        console.out << kTextUsage();
        return kExitOk;
    }
    if (arguments.listFields) {
        console.out << ListFieldsText(platform::CurrentUiLanguage(), engine::TodayLocalDate());
        return kExitOk;
    }
    engine::ConversionOptions options;
    // Like the program, convert starts from the stored options unless told otherwise.
    if (const auto problem = LoadStartingOptions(
            {arguments.factoryDefaults, arguments.preset, arguments.settingsFile}, options, console.err)) {
        console.err << "kelvamiron-cli: " << *problem << '\n';
        return kExitUsage;
    }
    std::error_code error;
    if (arguments.factoryDefaults) options.outputPath = std::filesystem::current_path(error).string();
    for (const std::string& assignment : arguments.assignments) {
        if (const auto problem = SetOptionField(options, assignment)) {
            console.err << "kelvamiron-cli: " << *problem << '\n';
            return kExitUsage;
        }
    }
    const OnExists onExists = arguments.onExists.value_or(console.inIsTerminal ? OnExists::Ask : OnExists::Skip);
    if (onExists == OnExists::Next && !engine::NextNumberAllowed(options)) {
        console.err << "kelvamiron-cli: " << kTextNextNeedsNumber() << '\n';
        return kExitUsage;
    }

    ApplyStoredPixelLimit(console.err);
    engine::PrepareProgramFolders(platform::ProgramFolder());
    const engine::FileList list = engine::CollectFiles(arguments.paths, arguments.recursive);
    ReportPaths(console.err, list.unreadable, kTextCannotRead);
    // The catalogue is read (or rebuilt) only when a frame is asked for.
    std::optional<skins::SkinCatalogue> catalogue;
    if (!options.frameFile.empty() && !list.files.empty()) {
        catalogue = LoadOrRebuildCatalogue(skins::SkinFolder(), console.err, console.errIsTerminal);
    }
    engine::ConversionRun run(options, catalogue ? &*catalogue : nullptr);
    TerminalObserver observer(console, onExists);
    engine::RunOutcome outcome;
    {
        InterruptGuard guard(run);
        outcome = run.Convert(list.files, observer);
    }
    observer.ClearBar();
    if (const auto& refused = outcome.refused) {
        if (!refused->field.empty()) {
            // An option value stopped the run.
            console.err << "kelvamiron-cli: option field '" << refused->field << "': " << refused->message << '\n';
            return kExitUsage;
        }
        console.err << "kelvamiron-cli: " << refused->message << '\n';
        return list.unreadable.empty() ? kExitOk : kExitFileFailed;
    }

    const engine::RunSummary& summary = outcome.summary;
    const int unreadable = static_cast<int>(list.unreadable.size()) + summary.Count(engine::FileProblem::Unreadable);
    console.out << engine::SummaryText(summary, static_cast<int>(list.unreadable.size())) << '\n';
    if (const std::string folders = engine::ResultFoldersText(summary); !folders.empty()) {
        console.out << folders << '\n';
    }
    if (summary.cancelled) {
        console.err << "kelvamiron-cli: " << kTextCancelled() << '\n';
        return kExitCancelled;
    }
    return unreadable > 0 || summary.Failed() > 0 ? kExitFileFailed : kExitOk;
}

}  // namespace km::cli
