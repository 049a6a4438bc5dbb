#include "cli/convert_command.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/cli_texts.h"
#include "cli/option_fields.h"
#include "cli/settings_command.h"
#include "cli/skins_command.h"
#include "engine/engine_texts.h"
#include "engine/file_scan.h"
#include "engine/html_page.h"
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

constexpr int kMaxJobs = 256;

// "K/N" with 1 <= K <= N.
std::optional<std::pair<int, int>> ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    int k = 0, n = 0;
    const std::string_view a = text.substr(0, slash), b = text.substr(slash + 1);
    if (a.empty() || b.empty() || std::from_chars(a.data(), a.data() + a.size(), k).ptr != a.data() + a.size() ||
        std::from_chars(b.data(), b.data() + b.size(), n).ptr != b.data() + b.size() || k < 1 || k > n) {
        return std::nullopt;
    }
    return std::pair{k, n};
}

std::optional<OnExists> ParseOnExists(std::string_view text) {
    if (text == "ask") return OnExists::Ask;
    if (text == "overwrite") return OnExists::Overwrite;
    if (text == "skip") return OnExists::Skip;
    if (text == "next") return OnExists::Next;
    return std::nullopt;
}

class TerminalObserver final : public engine::RunObserver {
public:
    struct Output {
        bool json = false;
        bool dryRun = false;
        bool sharded = false;  // a taken number may belong to another shard: no Next Number
    };
    TerminalObserver(Console console, OnExists onExists, Output output)
        : console_(console), onExists_(onExists), output_(output) {}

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
        if (output_.dryRun) return DuplicateDecision::No;  // told as "skip-exists", nobody asked
        ClearBar();
        const bool next = question.nextNumberAllowed && !output_.sharded;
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
        if (output_.json) {
            ClearBar();
            console_.out << OutcomeJson(outcome) << '\n' << std::flush;
        } else if (output_.dryRun) {
            console_.out << OutcomeStatus(outcome) << ' ' << outcome.source.string() << " -> "
                         << outcome.result.string() << '\n';
        }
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
    Output output_;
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
        } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            const auto v = arg == "--jobs" ? value() : std::optional(arg.substr(7));
            int jobs = 0;
            if (!v || std::from_chars(v->data(), v->data() + v->size(), jobs).ptr != v->data() + v->size() ||
                jobs < 1 || jobs > kMaxJobs) {
                return std::string("--jobs takes a number of files from 1 to ") + std::to_string(kMaxJobs);
            }
            parsed.jobs = jobs;
        } else if (arg == "--shard" || arg.starts_with("--shard=")) {
            const auto v = arg == "--shard" ? value() : std::optional(arg.substr(8));
            const auto shard = v ? ParseShard(*v) : std::nullopt;
            if (!shard) return std::string("--shard takes K/N with 1 <= K <= N");
            parsed.shardIndex = shard->first;
            parsed.shardCount = shard->second;
        } else if (arg == "--dry-run" || arg == "-n") {
            parsed.dryRun = true;
        } else if (arg == "--json") {
            parsed.json = true;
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

namespace {

// The options of a run: the stored (or named) starting options, then the --set assignments.
// False when a usage error was told.
bool LoadRunOptions(const ConvertArguments& arguments, engine::ConversionOptions& options, std::ostream& err) {
    // Like the program, convert starts from the stored options unless told otherwise.
    if (const auto problem = LoadStartingOptions(
            {arguments.factoryDefaults, arguments.preset, arguments.settingsFile}, options, err)) {
        err << "kelvamiron-cli: " << *problem << '\n';
        return false;
    }
    std::error_code error;
    if (arguments.factoryDefaults) options.outputPath = std::filesystem::current_path(error).string();
    for (const std::string& assignment : arguments.assignments) {
        if (const auto problem = SetOptionField(options, assignment)) {
            err << "kelvamiron-cli: " << *problem << '\n';
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view OutcomeStatus(const engine::FileOutcome& outcome) {
    using engine::ConvertResult;
    using engine::FileProblem;
    switch (outcome.problem) {
        case FileProblem::None: break;
        case FileProblem::Unreadable: return "unreadable";
        case FileProblem::SameAsSource: return "same-as-source";
        case FileProblem::Cancelled: return "cancelled";
        default: return "failed";
    }
    if (outcome.code == ConvertResult::Cancelled) return "cancelled";
    if (!engine::CountsAsConverted(outcome.code)) return outcome.dryRun ? "skip-exists" : "kept";
    if (outcome.nextNumber) return "next-number";
    if (outcome.code != ConvertResult::Converted) return outcome.dryRun ? "overwrite" : "overwritten";
    return outcome.dryRun ? "convert" : "converted";
}

std::string OutcomeJson(const engine::FileOutcome& outcome) {
    const nlohmann::ordered_json object = {
        {"index", outcome.index},
        {"source", outcome.source.string()},
        {"result", outcome.result.string()},
        {"status", OutcomeStatus(outcome)},
        {"milliseconds", outcome.milliseconds},
        {"message", outcome.message},
    };
    // Paths need not be UTF-8: a stray byte becomes U+FFFD rather than ending the run.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
    if (!LoadRunOptions(arguments, options, console.err)) return kExitUsage;
    const bool sharded = arguments.shardCount > 0;
    const OnExists onExists = arguments.onExists.value_or(console.inIsTerminal ? OnExists::Ask : OnExists::Skip);
    if (onExists == OnExists::Next && !engine::NextNumberAllowed(options)) {
        console.err << "kelvamiron-cli: " << kTextNextNeedsNumber() << '\n';
        return kExitUsage;
    }
    // The next free number moves the numbers of later files, which other shards convert.
    if (onExists == OnExists::Next && sharded) {
        console.err << "kelvamiron-cli: " << kTextShardNoNext() << '\n';
        return kExitUsage;
    }

    ApplyStoredPixelLimit(console.err);
    engine::PrepareProgramFolders(platform::ProgramFolder());
    engine::FileList list = engine::CollectFiles(arguments.paths, arguments.recursive);
    // Every shard must see the same list, whatever order its shell or file system gave.
    if (sharded) std::sort(list.files.begin(), list.files.end());
    ReportPaths(console.err, list.unreadable, kTextCannotRead);
    // The catalogue is read (or rebuilt) only when a frame is asked for.
    std::optional<skins::SkinCatalogue> catalogue;
    if (!options.frameFile.empty() && !list.files.empty()) {
        catalogue = LoadOrRebuildCatalogue(skins::SkinFolder(), console.err, console.errIsTerminal);
    }
    engine::ConversionRun run(options, catalogue ? &*catalogue : nullptr);
    TerminalObserver observer(console, onExists, {arguments.json, arguments.dryRun, sharded});
    engine::RunControl control;
    control.jobs = arguments.jobs.value_or(0);
    if (sharded) {
        control.shardIndex = arguments.shardIndex;
        control.shardCount = arguments.shardCount;
    }
    control.dryRun = arguments.dryRun;
    engine::RunOutcome outcome;
    {
        InterruptGuard guard(run);
        outcome = run.Convert(list.files, observer, control);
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
    // With --json the output holds the files' objects only; the closing words go with the messages.
    std::ostream& words = arguments.json ? console.err : console.out;
    if (arguments.dryRun) {
        words << FormatText(kTextDryRunSummary(), summary.converted) << '\n';
        return unreadable > 0 ? kExitFileFailed : kExitOk;
    }
    words << engine::SummaryText(summary, static_cast<int>(list.unreadable.size())) << '\n';
    if (const std::string folders = engine::ResultFoldersText(summary); !folders.empty()) {
        words << folders << '\n';
    }
    if (summary.cancelled) {
        console.err << "kelvamiron-cli: " << kTextCancelled() << '\n';
        return kExitCancelled;
    }
    return unreadable > 0 || summary.Failed() > 0 ? kExitFileFailed : kExitOk;
}

int RunHtml(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto parsed = ParseConvertArguments(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        err << "kelvamiron-cli: " << *problem << '\n' << kTextHtmlUsage();
        return kExitUsage;
    }
    const ConvertArguments& arguments = std::get<ConvertArguments>(parsed);
    if (arguments.help) {
        out << kTextHtmlUsage();
        return kExitOk;
    }
    engine::ConversionOptions options;
    if (!LoadRunOptions(arguments, options, err)) return kExitUsage;
    // Every record by its list position; a position told twice must agree.
    std::map<int, nlohmann::json> records;
    for (const std::filesystem::path& path : arguments.paths) {
        std::ifstream file(path);
        if (!file) {
            err << "kelvamiron-cli: " << FormatText(kTextRecordsUnreadable(), path.string().c_str()) << '\n';
            return kExitFileFailed;
        }
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.is_object() || !record.contains("index") ||
                !record["index"].is_number_integer() || !record.contains("source") || !record.contains("result") ||
                !record.contains("status")) {
                err << "kelvamiron-cli: " << FormatText(kTextNotARecord(), path.string().c_str(), number) << '\n';
                return kExitUsage;
            }
            records[record["index"].get<int>()] = record;
        }
    }
    if (records.empty() || records.begin()->first != 0) {
        err << "kelvamiron-cli: " << kTextHtmlNeedsFirst() << '\n';
        return kExitUsage;
    }
    engine::HtmlPage page;
    page.Open(options, records.begin()->second["source"].get<std::string>());
    int converted = 0;
    for (const auto& [index, record] : records) {
        const std::string status = record["status"].get<std::string>();
        if (status != "converted" && status != "overwritten" && status != "next-number") continue;
        page.AddLine(++converted, record["result"].get<std::string>());
    }
    const bool written = page.IsOpen();
    page.Close(converted);
    if (converted > 0 && !written) {
        err << "kelvamiron-cli: " << FormatText(kTextPageNotWritten(), page.Path().string().c_str()) << '\n';
        return kExitFileFailed;
    }
    if (written) out << page.Path().string() << '\n';
    return kExitOk;
}

}  // namespace km::cli
