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
#include "engine/batch_run.h"
#include "engine/engine_texts.h"
#include "engine/file_scan.h"
#include "engine/jpeg_file.h"
#include "engine/output_naming.h"
#include "engine/text_format.h"
#include "skins/skin_folder.h"

namespace km::cli {

namespace {

using engine::DuplicateDecision;
using engine::FormatText;

std::atomic<int>* g_cancelFlag = nullptr;

extern "C" void OnInterrupt(int) {
    if (g_cancelFlag != nullptr) g_cancelFlag->store(1);
}

// Installs the Ctrl-C handler for the lifetime of a run.
class InterruptGuard {
public:
    explicit InterruptGuard(std::atomic<int>& flag) {
        g_cancelFlag = &flag;
        previous_ = std::signal(SIGINT, OnInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, previous_);
        g_cancelFlag = nullptr;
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
    TerminalObserver(Console console, OnExists onExists, bool nextAllowed)
        : console_(console), onExists_(onExists), nextAllowed_(nextAllowed) {}

    void SetFileProgress(int percent) override { filePercent_ = percent; Draw(); }
    void SetRunProgress(int percent) override { runPercent_ = percent; Draw(); }
    void SetResultName(std::string_view name) override { name_ = name; Draw(); }
    void ClearBar() {
        if (console_.errIsTerminal && drawn_) console_.err << "\r\033[K" << std::flush;
        drawn_ = false;
    }

    DuplicateDecision AskDuplicate(std::string_view message) override {
        switch (onExists_) {
            case OnExists::Overwrite: return DuplicateDecision::YesAll;
            case OnExists::Skip: return DuplicateDecision::NoAll;
            case OnExists::Next: return DuplicateDecision::NextNumberAll;
            case OnExists::Ask: break;
        }
        ClearBar();
        console_.err << message << '\n' << engine::kTextReplaceExistingFile() << '\n';
        for (;;) {
            console_.err << FormatText(kTextDuplicateChoices(),
                                       nextAllowed_ ? std::string(kTextNextChoice()).c_str() : "",
                                       nextAllowed_ ? ", X" : "")
                         << std::flush;
            std::string answer;
            if (!std::getline(console_.in, answer)) return DuplicateDecision::Cancel;
            if (answer == "y") return DuplicateDecision::Yes;
            if (answer == "Y") return DuplicateDecision::YesAll;
            if (answer == "n") return DuplicateDecision::No;
            if (answer == "N") return DuplicateDecision::NoAll;
            if (answer == "x" && nextAllowed_) return DuplicateDecision::NextNumber;
            if (answer == "X" && nextAllowed_) return DuplicateDecision::NextNumberAll;
            if (answer == "c" || answer == "C") return DuplicateDecision::Cancel;
        }
    }

private:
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
    bool nextAllowed_;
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
    const bool nextAllowed = options.renameFiles && engine::SchemeHasNumber(options.namingScheme);
    const OnExists onExists = arguments.onExists.value_or(console.inIsTerminal ? OnExists::Ask : OnExists::Skip);
    if (onExists == OnExists::Next && !nextAllowed) {
        console.err << "kelvamiron-cli: " << kTextNextNeedsNumber() << '\n';
        return kExitUsage;
    }

    const engine::FileList list = engine::CollectFiles(arguments.paths, arguments.recursive);
    ReportPaths(console.err, list.unreadable, kTextCannotRead);
    if (const auto warning = engine::CheckBeforeConvert(options, static_cast<int>(list.files.size()))) {
        console.err << "kelvamiron-cli: " << *warning << '\n';
        if (!list.files.empty()) return kExitUsage;  // an option value stopped the run
        return list.unreadable.empty() ? kExitOk : kExitFileFailed;
    }

    options.stepsPerFile = engine::ComputeStepsPerFile(options) + 2;
    engine::RunState run;
    engine::Converter converter(options, run);
    if (!options.frameFile.empty()) {
        // The skin is chosen as the frame page does: by its place in the catalogue.
        const std::filesystem::path skinFolder = skins::SkinFolder();
        const skins::SkinCatalogue catalogue = LoadOrRebuildCatalogue(skinFolder, console.err, console.errIsTerminal);
        const std::filesystem::path definition = skins::ResolveSkinName(options.frameFile, skinFolder);
        options.frameIndex = skins::FindSkinIndex(catalogue, definition);
        if (options.frameIndex <= 0) {
            console.err << "kelvamiron-cli: option field 'frameFile': "
                        << FormatText(kTextNoSuchSkin(), options.frameFile.c_str()) << '\n';
            return kExitUsage;
        }
        options.frameFile = definition.string();
        converter.frameSkin = catalogue.skins[options.frameIndex];
        options.stepsPerFile = engine::ComputeStepsPerFile(options) + 2;
    }
    TerminalObserver observer(console, onExists, nextAllowed);
    engine::BatchRun batch(options, converter, run, &observer);
    // The JPEG adapter's own messages (English only) go to the error stream, one line each.
    engine::SetJpegMessageSink([&console](std::string_view title, std::string_view text) {
        std::string line(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        console.err << "kelvamiron-cli: " << title << ": " << line << '\n';
    });
    {
        InterruptGuard guard(run.cancelRequested);
        batch.Run(list.files);
    }
    engine::SetJpegMessageSink({});
    observer.ClearBar();

    const engine::RunSummary& summary = batch.Summary();
    ReportPaths(console.err, summary.unreadable, kTextCannotRead);
    ReportPaths(console.err, summary.sameAsSource, kTextSameAsSource);
    ReportPaths(console.err, summary.writeFailed, kTextCannotWrite);
    const int unreadable = static_cast<int>(list.unreadable.size() + summary.unreadable.size());
    const int failed = static_cast<int>(summary.writeFailed.size());
    console.out << FormatText(kTextSummary(), summary.converted, summary.kept,
                              unreadable + static_cast<int>(summary.sameAsSource.size()), failed)
                << '\n';
    if (summary.converted > 0) {
        const auto folder = engine::BuildOutputPath(options, list.files.front(), list.files.front(), 0)
                                .parent_path();
        console.out << FormatText(kTextResultsIn(), folder.string().c_str()) << '\n';
    }
    if (run.runStatus == static_cast<int>(engine::ConvertResult::Cancelled)) {
        console.err << "kelvamiron-cli: " << kTextCancelled() << '\n';
        return kExitCancelled;
    }
    const bool outOfMemory = run.runStatus == static_cast<int>(engine::ConvertResult::OutOfMemory);
    return unreadable > 0 || failed > 0 || outOfMemory ? kExitFileFailed : kExitOk;
}

}  // namespace km::cli
