/*
 * Implements the `convert` and `html` subcommands. ParseConvertArguments turns the words after the
 * subcommand into ConvertArguments. RunConvert then loads the starting options and applies the
 * --set assignments, collects the files (sorted when sharded) and loads a skin catalogue only when
 * a frame is set. It fixes the run identity before the run, then drives engine::ConversionRun
 * through a TerminalObserver, which draws the stderr progress bar, answers duplicate questions and
 * prints one JSON or dry-run line per file. While Convert runs, InterruptGuard points SIGINT and
 * SIGTERM at the run's cancel through the global g_run. RunHtml reads those JSON lines back,
 * requires one run identity and every index exactly once, and writes the HTML page of the
 * converted results in index order.
 */
#include "cli/convert_command.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>

#include <QByteArray>
#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include "cli/cli_texts.h"
#include "cli/option_fields.h"
#include "cli/settings_command.h"
#include "cli/skins_command.h"
#include "engine/engine_texts.h"
#include "engine/file_scan.h"
#include "engine/html_page.h"
#include "engine/run.h"
#include "engine/run_wording.h"
#include "engine/text_format.h"
#include "platform/paths.h"
#include "skins/skin_folder.h"

namespace km::cli {

namespace {

using engine::DuplicateDecision;
using engine::FormatText;

// The one piece of state the signal handler reads; it is atomic so the handler sees the pointer
// the guard stores, and it is non-null only while an InterruptGuard is alive.
std::atomic<engine::ConversionRun*> g_run{nullptr};

// Does nothing when no run is registered; otherwise it only asks the run to cancel, leaving the
// run to finish its files in work.
extern "C" void OnInterrupt(int) {
    if (engine::ConversionRun* run = g_run.load()) run->RequestCancel();
}

// Ctrl-C, and SIGTERM (what timeout, Slurm and Kubernetes send before they kill), act as the
// Cancel button for the lifetime of a run: whole results only, a record for every file in work.
class InterruptGuard {
public:
    // g_run is set before the handlers are installed, so a signal that arrives right after
    // installation already finds the run; the previous handlers are kept for the destructor.
    explicit InterruptGuard(engine::ConversionRun& run) {
        g_run = &run;
        previousInterrupt_ = std::signal(SIGINT, OnInterrupt);
        previousTerminate_ = std::signal(SIGTERM, OnInterrupt);
    }
    // The previous handlers go back first and the pointer is cleared after, so while OnInterrupt
    // is still installed the pointer names the run, which outlives the guard's inner scope in
    // RunConvert.
    ~InterruptGuard() {
        std::signal(SIGINT, previousInterrupt_);
        std::signal(SIGTERM, previousTerminate_);
        g_run = nullptr;
    }
    // A copy's destructor would restore the handlers and clear g_run a second time, under the
    // original guard.
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previousInterrupt_)(int) = SIG_DFL;
    void (*previousTerminate_)(int) = SIG_DFL;
};

// Upper bound for --jobs; ParseConvertArguments rejects anything outside 1..kMaxJobs.
constexpr int kMaxJobs = 256;

// "K/N" with 1 <= K <= N.
std::optional<std::pair<int, int>> ParseShard(std::string_view text) {
    // from_chars must consume each side entirely, so "2/5" gives {2, 5}, while "2/", "/5", "2/5x",
    // "0/3" and "4/3" all give nullopt; k >= 1 and k <= n together force n >= 1.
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

// Exact lowercase words only; "Skip" or "SKIP" is rejected with the usage message.
std::optional<OnExists> ParseOnExists(std::string_view text) {
    if (text == "ask") return OnExists::Ask;
    if (text == "overwrite") return OnExists::Overwrite;
    if (text == "skip") return OnExists::Skip;
    if (text == "next") return OnExists::Next;
    return std::nullopt;
}

// Receives the engine's callbacks for one run: the progress bar goes to err only when it is a
// terminal, and per-file records go to out in JSON or dry-run form. Each message line on err first
// erases the bar so the two never share a line.
class TerminalObserver final : public engine::RunObserver {
public:
    struct Output {
        bool json = false;
        bool dryRun = false;
        bool sharded = false;  // a taken number may belong to another shard: no Next Number
        RunIdentity run;       // carried by every JSON record
    };
    TerminalObserver(Console console, OnExists onExists, Output output)
        : console_(console), onExists_(onExists), output_(output) {}

    // Every progress or name change redraws the whole bar line; the file index argument is
    // ignored, so the bar shows the latest reporting file.
    void SetFileProgress(int, int percent) override { filePercent_ = percent; Draw(); }
    void SetRunProgress(int percent) override { runPercent_ = percent; Draw(); }
    void SetResultName(int, std::string_view name) override { name_ = name; Draw(); }
    // Carriage return plus erase-line clears the drawn bar; it writes nothing when no bar is on
    // screen, and callers invoke it before any other text so that text starts on a clean line.
    void ClearBar() {
        if (console_.errIsTerminal && drawn_) console_.err << "\r\033[K" << std::flush;
        drawn_ = false;
    }

    // A fixed --on-exists mode answers with the "All" decision without prompting. Only Ask reaches
    // the prompt, and a dry run never prompts.
    DuplicateDecision AskDuplicate(const engine::DuplicateQuestion& question) override {
        switch (onExists_) {
            case OnExists::Overwrite: return DuplicateDecision::YesAll;
            case OnExists::Skip: return DuplicateDecision::NoAll;
            case OnExists::Next: return DuplicateDecision::NextNumberAll;
            case OnExists::Ask: break;
        }
        if (output_.dryRun) return DuplicateDecision::No;  // told as "skip-exists", nobody asked
        ClearBar();
        // Next Number is offered only when the engine allows it for this question and the run is
        // not sharded, so 'x' and 'X' are refused otherwise.
        const bool next = question.nextNumberAllowed && !output_.sharded;
        console_.err << engine::DuplicateQuestionText(question) << '\n' << engine::kTextReplaceExistingFile() << '\n';
        // Loops until a recognised answer; lowercase means this file only and uppercase means all
        // files, and any other text, including an empty line, prompts again.
        for (;;) {
            console_.err << FormatText(kTextDuplicateChoices(), next ? std::string(kTextNextChoice()).c_str() : "",
                                       next ? ", X" : "")
                         << std::flush;
            std::string answer;
            // End of input cancels, so a script whose stdin closes cannot spin in this loop
            // forever.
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
        // In JSON mode each outcome is one flushed line on out, so a reader piping the output sees
        // records as files finish; the bar is cleared first because both streams may share one
        // terminal.
        if (output_.json) {
            ClearBar();
            console_.out << OutcomeJson(outcome, output_.run) << '\n' << std::flush;
        } else if (output_.dryRun) {
            console_.out << OutcomeStatus(outcome) << ' ' << QuotedName(outcome.source.string()) << " -> "
                         << QuotedName(outcome.result.string()) << '\n';
        }
        // An empty OutcomeText means the file has nothing to report on err.
        if (const std::string text = engine::OutcomeText(outcome); !text.empty()) Say(text);
    }
    void Warning(const engine::RunWarning& warning) override { Say(engine::WarningText(warning)); }
    // The JPEG adapter's own messages (English only) on one line each.
    void JpegMessage(int, std::string_view title, std::string_view text) override {
        // Newlines become spaces so each adapter message stays on one prefixed line.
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
        // Example: runPercent_ 50 with kWidth 30 gives 15 '#' and 15 '.', followed by the percent,
        // the current name and the file's own percent.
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

bool IsUtf8(const std::string& text) {
    // nlohmann's default dump throws type_error on invalid UTF-8; that throw is the test, and the
    // dumped text is discarded.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string Base64(const std::string& bytes) {
    // Raw bytes of a name for the sourceBytes and resultBytes fields, decoded again by RecordPath.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// One prefixed line on err per path, with the path's text inserted into the given message.
void ReportPaths(std::ostream& err, const std::vector<std::filesystem::path>& paths, const UiText& format) {
    for (const auto& path : paths) err << "kelvamiron-cli: " << FormatText(format(), path.string().c_str()) << '\n';
}

}  // namespace

// Options may come before or after paths; the value lambda consumes the next argument by advancing
// i, or yields nullopt at the end. Repeated scalar options keep the last value, assignments
// accumulate in order, and the first problem returns its message.
std::variant<ConvertArguments, std::string> ParseConvertArguments(const std::vector<std::string>& args) {
    ConvertArguments parsed;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // An empty argument counts as a path; a lone "-" starts with '-' and therefore falls
        // through to "unknown option".
        if (onlyPaths || arg.empty() || arg[0] != '-') {
            parsed.paths.emplace_back(arg);
        } else if (arg == "--") {
            // Everything after "--" is a path, even words that begin with '-'.
            onlyPaths = true;
        } else if (arg == "--set") {
            const auto v = value();
            if (!v) return std::string("--set needs FIELD=VALUE");
            parsed.assignments.push_back(*v);
        } else if (arg.starts_with("--set=")) {
            // 6 is the length of "--set="; likewise 12, 7 and 8 below strip "--on-exists=",
            // "--jobs=" and "--shard=".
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
            // The whole value must be digits forming 1..30; "3x" or "0" fails.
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
    // --help and --list-fields need no paths; any other use needs at least one.
    if (!parsed.help && !parsed.listFields && parsed.paths.empty()) {
        return std::string("no PATH to convert");
    }
    return parsed;
}

namespace {

// The options of a run: the stored (or named) starting options, then the --set assignments.
// kExitOk, or the exit status of the problem told.
int LoadRunOptions(const ConvertArguments& arguments, engine::ConversionOptions& options, std::ostream& err) {
    // Like the program, convert starts from the stored options unless told otherwise.
    if (const auto problem = LoadStartingOptions(
            {arguments.factoryDefaults, arguments.preset, arguments.settingsFile}, options, err)) {
        // An unreadable store is a file failure (exit 1); any other problem with the starting
        // options is a usage error (exit 2).
        err << "kelvamiron-cli: " << problem->message << '\n';
        return problem->storeUnreadable ? kExitFileFailed : kExitUsage;
    }
    std::error_code error;
    // With --defaults the results go to the current directory; if it cannot be read, the error
    // overload yields an empty path and so an empty outputPath.
    if (arguments.factoryDefaults) options.outputPath = std::filesystem::current_path(error).string();
    // Assignments are applied in command-line order, and the first one SetOptionField rejects
    // stops with a usage error.
    for (const std::string& assignment : arguments.assignments) {
        if (const auto problem = SetOptionField(options, assignment)) {
            err << "kelvamiron-cli: " << *problem << '\n';
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace

std::string_view OutcomeStatus(const engine::FileOutcome& outcome) {
    using engine::ConvertResult;
    using engine::FileProblem;
    // File problems decide first; any problem not listed maps to "failed".
    switch (outcome.problem) {
        case FileProblem::None: break;
        case FileProblem::Unreadable: return "unreadable";
        case FileProblem::SameAsSource: return "same-as-source";
        case FileProblem::Cancelled: return "cancelled";
        default: return "failed";
    }
    // With no file problem, the engine code decides. A code that does not count as converted is
    // "kept" (or "skip-exists" in a dry run). Otherwise, e.g. code Converted, not replaced, not
    // next-number, with dryRun gives "convert".
    if (outcome.code == ConvertResult::Cancelled) return "cancelled";
    if (!engine::CountsAsConverted(outcome.code)) return outcome.dryRun ? "skip-exists" : "kept";
    if (outcome.nextNumber) return "next-number";
    if (outcome.replaced || outcome.code != ConvertResult::Converted) return outcome.dryRun ? "overwrite" : "overwritten";
    return outcome.dryRun ? "convert" : "converted";
}

std::string OutcomeJson(const engine::FileOutcome& outcome, const RunIdentity& run) {
    // ordered_json keeps the keys in the order written, so every record lists index, count, run
    // and so on in the same order.
    nlohmann::ordered_json object = {
        {"index", outcome.index},
        {"count", run.count},
        {"run", run.digest},
        {"source", outcome.source.string()},
        {"result", outcome.result.string()},
        {"status", OutcomeStatus(outcome)},
        {"milliseconds", outcome.milliseconds},
        {"message", engine::OutcomeText(outcome)},
    };
    // A name that is not UTF-8 shows U+FFFD in its text; its bytes ride along for html.
    if (!IsUtf8(outcome.source.string())) object["sourceBytes"] = Base64(outcome.source.string());
    if (!IsUtf8(outcome.result.string())) object["resultBytes"] = Base64(outcome.result.string());
    // Indent -1 gives one line; the replace handler turns invalid UTF-8 into U+FFFD instead of
    // throwing, which is why the raw bytes travel separately.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string QuotedName(const std::string& name) {
    // Bytes 0x80 and up count as plain, so UTF-8 names pass unquoted; only C0 controls, DEL, '"'
    // and '\\' force quoting.
    const auto plain = [](unsigned char c) { return c >= 0x20 && c != 0x7f && c != '"' && c != '\\'; };
    if (std::all_of(name.begin(), name.end(), [&](char c) { return plain(static_cast<unsigned char>(c)); }))
        return name;
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: a name holding a tab between 'a' and 'b' becomes "a\tb" in quotes, and byte
        // 0x01 becomes \x01.
        switch (c) {
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            default:
                if (plain(byte)) {
                    quoted += c;
                } else {
                    char escaped[8];
                    // "\\x" plus two hex digits plus the NUL is 5 bytes, within the 8-byte buffer.
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                    quoted += escaped;
                }
        }
    }
    return quoted + '"';
}

// Two SHA-256 hashes: one over name=value lines in OptionFieldValues order, one over the file
// paths. The first 8 bytes of each become 16 hex digits, and the two halves are joined by '-';
// count is the number of files.
RunIdentity IdentifyRun(const engine::ConversionOptions& options, const std::vector<std::filesystem::path>& files) {
    QCryptographicHash optionsHash(QCryptographicHash::Sha256), listHash(QCryptographicHash::Sha256);
    for (const auto& [name, value] : OptionFieldValues(options)) {
        const std::string line = name + '=' + value + '\n';
        optionsHash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    }
    for (const std::filesystem::path& file : files) {
        const std::string& bytes = file.native();
        // The terminating NUL std::string keeps after its data is hashed too, so the list ["ab",
        // "c"] hashes differently from ["a", "bc"].
        listHash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size() + 1)));  // with its NUL
    }
    const auto hex = [](const QByteArray& digest) { return digest.left(8).toHex().toStdString(); };
    return {hex(optionsHash.result()) + "-" + hex(listHash.result()), static_cast<int>(files.size())};
}

int RunConvert(const ConvertArguments& arguments, Console console) {
    // Help and --list-fields answer before any option store or folder is touched.
    if (arguments.help) {
        console.out << kTextUsage();
        return kExitOk;
    }
    if (arguments.listFields) {
        console.out << ListFieldsText(platform::CurrentUiLanguage(), engine::TodayLocalDate());
        return kExitOk;
    }
    // A rejected pixel-limit environment value stops the run as a usage error.
    if (!CheckPixelLimitVariable(console.err)) return kExitUsage;
    engine::ConversionOptions options;
    if (const int status = LoadRunOptions(arguments, options, console.err); status != kExitOk) return status;
    const bool sharded = arguments.shardCount > 0;
    // Without --on-exists an interactive stdin gets the prompt, and anything else skips existing
    // results, so an unattended run never blocks waiting for input.
    const OnExists onExists = arguments.onExists.value_or(console.inIsTerminal ? OnExists::Ask : OnExists::Skip);
    // Next Number needs options under which the engine allows numbering.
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
    // A dry run leaves the disk as it is: no skin folders, no catalogue, no thumbnails.
    if (!arguments.dryRun) engine::PrepareProgramFolders(platform::ProgramFolder());
    engine::FileList list = engine::CollectFiles(arguments.paths, arguments.recursive);
    // Every shard must see the same list, whatever order its shell or file system gave.
    if (sharded) std::sort(list.files.begin(), list.files.end());
    // Paths that could not be read are reported before the run starts; they count toward the
    // unreadable total at the end.
    ReportPaths(console.err, list.unreadable, kTextCannotRead);
    // The catalogue is read (or rebuilt) only when a frame is asked for.
    std::optional<skins::SkinCatalogue> catalogue;
    // Without a frame, or with no files, no catalogue is built. A dry run loads a stored catalogue
    // and falls back to a scan, while a real run may rebuild it.
    if (!options.frameFile.empty() && !list.files.empty()) {
        const std::filesystem::path skinFolder = skins::SkinFolder();
        if (!arguments.dryRun) {
            catalogue = LoadOrRebuildCatalogue(skinFolder, console.err, console.errIsTerminal);
        } else if (!(catalogue = skins::LoadSkinCatalogue(skinFolder, platform::CurrentUiLanguage()))) {
            catalogue = skins::ScanSkinCatalogue(skinFolder, platform::CurrentUiLanguage());
        }
    }
    // Before the run: the pipeline writes its mark corrections back into the options.
    const RunIdentity identity = IdentifyRun(options, list.files);
    // The catalogue is passed by pointer and lives in this function's scope, past the end of the
    // run.
    engine::ConversionRun run(options, catalogue ? &*catalogue : nullptr);
    TerminalObserver observer(console, onExists, {arguments.json, arguments.dryRun, sharded, identity});
    engine::RunControl control;
    // 0 stands for "no --jobs given"; the shard fields stay 0/0 for an unsharded run.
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
    // A refusal carrying a field name blames an option value (exit 2). Any other refusal exits 0
    // unless paths were unreadable.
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
    // Unreadable files come both from collecting the list and from the run's own outcomes.
    const int unreadable = static_cast<int>(list.unreadable.size()) + summary.Count(engine::FileProblem::Unreadable);
    // With --json the output holds the files' objects only; the closing words go with the messages.
    std::ostream& words = arguments.json ? console.err : console.out;
    if (arguments.dryRun) {
        // In a dry run, converted counts the files that would be converted; only unreadable files
        // make the exit status 1.
        words << FormatText(kTextDryRunSummary(), summary.converted) << '\n';
        return unreadable > 0 ? kExitFileFailed : kExitOk;
    }
    words << engine::SummaryText(summary, static_cast<int>(list.unreadable.size())) << '\n';
    if (const std::string folders = engine::ResultFoldersText(summary); !folders.empty()) {
        words << folders << '\n';
    }
    // A cancelled run still prints its summary, then exits 130, the shell status for a process
    // stopped by SIGINT.
    if (summary.cancelled) {
        console.err << "kelvamiron-cli: " << kTextCancelled() << '\n';
        return kExitCancelled;
    }
    // Exit 1 when any file was unreadable or failed, otherwise 0.
    return unreadable > 0 || summary.Failed() > 0 ? kExitFileFailed : kExitOk;
}

namespace {

// One file's record as html takes it, with the place it was read from.
struct FileRecord {
    // The index stays 64-bit so an oversized value from a record can be range-checked instead of
    // wrapping.
    std::int64_t index = 0;
    std::filesystem::path source, result;
    std::string status;
    std::string where;  // "FILE:LINE"
};

// Converted records go on the page, NotConverted records only fill their slot, DryRun records are
// refused and Unknown makes the line not a record.
enum class RecordStatus { Converted, NotConverted, DryRun, Unknown };

// Exact word lists matching the words OutcomeStatus can produce; any other status is Unknown.
RecordStatus ClassifyStatus(const std::string& status) {
    for (const char* word : {"converted", "overwritten", "next-number"})
        if (status == word) return RecordStatus::Converted;
    for (const char* word : {"kept", "unreadable", "same-as-source", "failed", "cancelled"})
        if (status == word) return RecordStatus::NotConverted;
    for (const char* word : {"convert", "overwrite", "skip-exists"})
        if (status == word) return RecordStatus::DryRun;
    return RecordStatus::Unknown;
}

// The name a record gives: its bytes when it carries them (a name that is not UTF-8), else its text.
std::optional<std::filesystem::path> RecordPath(const nlohmann::json& record, const char* text, const char* bytes) {
    // The text field must be a string. When the bytes field is present, it must be a string that
    // decodes as strict base64 to a non-empty name, and it then wins over the text.
    if (!record.contains(text) || !record[text].is_string()) return std::nullopt;
    if (!record.contains(bytes)) return std::filesystem::path(record[text].get<std::string>());
    if (!record[bytes].is_string()) return std::nullopt;
    const std::string encoded = record[bytes].get<std::string>();
    // AbortOnBase64DecodingErrors makes a malformed encoding a failed decode instead of a partial
    // one.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return std::filesystem::path(decoded.decoded.toStdString());
}

// Fields of the right types, or nothing.
std::optional<FileRecord> ReadRecord(const nlohmann::json& record) {
    // Requires an object with integer index and count and string run and status; message and
    // milliseconds are optional but must have the right type when present.
    if (!record.is_object()) return std::nullopt;
    const auto integer = [&](const char* key) { return record.contains(key) && record[key].is_number_integer(); };
    const auto text = [&](const char* key) { return record.contains(key) && record[key].is_string(); };
    if (!integer("index") || !integer("count") || !text("run") || !text("status")) return std::nullopt;
    if (record.contains("message") && !record["message"].is_string()) return std::nullopt;
    if (record.contains("milliseconds") && !record["milliseconds"].is_number()) return std::nullopt;
    FileRecord file;
    // An index past every int64 is as far out of range as any other.
    file.index = record["index"].is_number_unsigned() && record["index"].get<std::uint64_t>() > INT64_MAX
                     ? INT64_MAX
                     : record["index"].get<std::int64_t>();
    file.status = record["status"].get<std::string>();
    const auto source = RecordPath(record, "source", "sourceBytes");
    const auto result = RecordPath(record, "result", "resultBytes");
    // Both names must be readable and the status must be a known word.
    if (!source || !result || ClassifyStatus(file.status) == RecordStatus::Unknown) return std::nullopt;
    file.source = *source;
    file.result = *result;
    return file;
}

// Returns the exit status so callers can report and return in one statement.
int RecordProblem(std::ostream& err, const std::string& message) {
    err << "kelvamiron-cli: " << message << '\n';
    return kExitFileFailed;
}

}  // namespace

int RunHtml(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Reuses the convert parser: its paths are record files and its option flags rebuild the
    // options; flags such as --json or --shard parse but play no part here.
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
    if (const int status = LoadRunOptions(arguments, options, err); status != kExitOk) return status;
    // The options half of the run identity: the list half comes with the records.
    const std::string ownOptions = IdentifyRun(options, {}).digest.substr(0, 16);
    // Every record of one run, each position exactly once.
    std::map<std::int64_t, FileRecord> records;
    std::string run, firstWhere;
    std::int64_t count = 0;
    for (const std::filesystem::path& path : arguments.paths) {
        std::ifstream file(path);
        if (!file) return RecordProblem(err, FormatText(kTextRecordsUnreadable(), path.string().c_str()));
        std::string line;
        // Line numbers start at 1 and still advance over blank lines, so each "FILE:LINE" points
        // at the real line.
        for (int number = 1; std::getline(file, line); ++number) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            const std::string where = path.string() + ":" + std::to_string(number);
            // With exceptions off, bad JSON yields a discarded value and the line is reported as
            // not a record.
            const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
            const std::optional<FileRecord> record = json.is_discarded() ? std::nullopt : ReadRecord(json);
            if (!record) return RecordProblem(err, FormatText(kTextNotARecord(), where.c_str()));
            const std::string recordRun = json["run"].get<std::string>();
            const std::int64_t recordCount = json["count"].get<std::int64_t>();
            if (!recordRun.starts_with(ownOptions + "-"))
                return RecordProblem(err, FormatText(kTextRecordOtherOptions(), where.c_str()));
            // The first record fixes the run digest and count; every later record must match both,
            // and a mismatch names the first record's place.
            if (run.empty()) {
                run = recordRun;
                count = recordCount;
                firstWhere = where;
            } else if (recordRun != run || recordCount != count) {
                return RecordProblem(err, FormatText(kTextRecordOtherRun(), where.c_str(), firstWhere.c_str()));
            }
            if (ClassifyStatus(record->status) == RecordStatus::DryRun)
                return RecordProblem(err, FormatText(kTextRecordOfDryRun(), where.c_str()));
            // Each index must lie in 0..count-1; with count 3, index 3 or -1 is refused.
            if (record->index < 0 || record->index >= count)
                return RecordProblem(err, FormatText(kTextRecordOutOfRange(), where.c_str(),
                                                     static_cast<long long>(record->index), static_cast<long long>(count)));
            // operator[] inserts an empty record for a new index, whose empty where marks the slot
            // as not yet taken.
            FileRecord& slot = records[record->index];
            if (!slot.where.empty())
                return RecordProblem(err, FormatText(kTextRecordTwice(), where.c_str(),
                                                     static_cast<long long>(record->index), slot.where.c_str()));
            slot = *record;
            slot.where = where;
        }
    }
    if (records.empty()) return RecordProblem(err, std::string(kTextNoRecords()));
    // Up to ten missing indices are named, then ", ..."; e.g. count 5 with records 0, 1 and 3
    // reports 2 of 5 missing: "2, 4".
    if (static_cast<std::int64_t>(records.size()) != count) {
        std::string missing;
        int named = 0;
        for (std::int64_t index = 0; index < count && named < 10; ++index) {
            if (records.count(index)) continue;
            missing += (named++ ? ", " : "") + std::to_string(index);
        }
        if (count - static_cast<std::int64_t>(records.size()) > named) missing += ", ...";
        return RecordProblem(err, FormatText(kTextRecordsMissing(), static_cast<long long>(count - records.size()),
                                             static_cast<long long>(count), missing.c_str()));
    }
    engine::HtmlPage page;
    // The page is opened from the options and the source of the lowest-index record; converted
    // results are numbered 1, 2, ... in index order.
    page.Open(options, records.begin()->second.source);
    int converted = 0;
    for (const auto& [index, record] : records) {
        if (ClassifyStatus(record.status) == RecordStatus::Converted) page.AddLine(++converted, record.result);
    }
    // Taken before Close, which receives the number of converted lines.
    const bool written = page.IsOpen();
    page.Close(converted);
    // Converted lines with no open page mean the page could not be written (exit 1); with no
    // converted lines, no page is not a failure.
    if (converted > 0 && !written) {
        err << "kelvamiron-cli: " << FormatText(kTextPageNotWritten(), page.Path().string().c_str()) << '\n';
        return kExitFileFailed;
    }
    // Only a written page's path goes to out, one line for a script to read.
    if (written) out << page.Path().string() << '\n';
    return kExitOk;
}

}  // namespace km::cli
