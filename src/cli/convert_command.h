// `kelvamiron-cli convert`: the batch run driven from a terminal or a script.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

}  // namespace km::cli
