// `kelvamiron-cli convert`: the batch run driven from a terminal or a script.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/run_observer.h"

namespace km::cli {

enum class OnExists { Ask, Overwrite, Skip, Next };

struct ConvertArguments {
    std::vector<std::string> assignments;  // FIELD=VALUE, in order
    std::optional<OnExists> onExists;      // none: ask on a terminal, else skip
    bool recursive = false;
    bool listFields = false;
    bool help = false;
    bool factoryDefaults = false;          // --defaults: not the stored slot 0
    std::optional<int> preset;             // --preset N: stored slot N
    std::optional<std::string> settingsFile;  // --settings FILE.reg
    std::optional<int> jobs;               // --jobs N; none: one per processor core
    int shardIndex = 0, shardCount = 0;    // --shard K/N; 0/0: the whole list
    bool dryRun = false;
    bool json = false;                     // one JSON object per file on the output
    std::vector<std::filesystem::path> paths;
};

/// The arguments after "convert", or the usage error.
std::variant<ConvertArguments, std::string> ParseConvertArguments(const std::vector<std::string>& args);

/// Where the run reads answers and writes its words; the terminal flags pick prompts and the bar.
struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
};

enum ExitCode : int { kExitOk = 0, kExitFileFailed = 1, kExitUsage = 2, kExitCancelled = 130 };

/// Runs the conversion; Ctrl-C (SIGINT) acts as the Cancel button. Returns the exit status.
int RunConvert(const ConvertArguments& arguments, Console console);

/// The word a script reads for a file's outcome: converted, overwritten, next-number, kept,
/// unreadable, same-as-source, failed, cancelled; a dry run's words say what would happen:
/// convert, overwrite, next-number, skip-exists, unreadable, same-as-source.
std::string_view OutcomeStatus(const engine::FileOutcome& outcome);
/// Which run a JSON record belongs to: the digest of the options and of the file list
/// ("OPTIONS-LIST", 16 hex digits each) and the list's length.
struct RunIdentity {
    std::string digest;
    int count = 0;
};
/// The identity of a run of options over files (the whole list, also for a shard).
RunIdentity IdentifyRun(const engine::ConversionOptions& options, const std::vector<std::filesystem::path>& files);

/// One file's JSON object on one line: index, count, run, source, result, status,
/// milliseconds, message; sourceBytes and resultBytes (base64) beside a name that is not UTF-8.
std::string OutcomeJson(const engine::FileOutcome& outcome, const RunIdentity& run);
/// A name for a line of plain output: as it is, or in double quotes with C escapes when it
/// holds a control character, a quote or a backslash.
std::string QuotedName(const std::string& name);

/// `kelvamiron-cli html [option flags] RECORDS...`: writes the HTML page of a run from the
/// JSON lines its parts printed (shards of one list), numbered in list order.
int RunHtml(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
