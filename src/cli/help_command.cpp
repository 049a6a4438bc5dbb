/*
 * Decides, before any command runs, whether the arguments only ask for help or the version, and
 * prints the matching usage text; CommandUsage also serves as the list of known commands.
 */
#include "cli/help_command.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"

namespace km::cli {

std::string_view VersionText() { return KM_VERSION; }

std::optional<std::string_view> CommandUsage(std::string_view command) {
    if (command == "convert") return kTextUsage();
    if (command == "settings") return kTextSettingsUsage();
    if (command == "info") return kTextInfoUsage();
    if (command == "skins") return kTextSkinsUsage();
    if (command == "placeholders") return kTextPlaceholdersUsage();
    if (command == "html") return kTextHtmlUsage();
    return std::nullopt;
}

// Checks run in order: no arguments, a help flag first, --version first, an unknown command, then
// a help flag right after the command; any other case returns nothing so the command runs, even
// with options it will reject.
std::optional<int> AnswerHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto asksHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    if (args.empty()) {
        err << kTextMainUsage();
        return kExitUsage;
    }
    if (asksHelp(args[0])) {
        out << kTextMainUsage();
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << "kelvamiron-cli " << VersionText() << '\n';
        return kExitOk;
    }
    const auto usage = CommandUsage(args[0]);
    if (!usage) {
        err << "kelvamiron-cli: unknown command '" << args[0] << "'\n" << kTextMainUsage();
        return kExitUsage;
    }
    if (args.size() >= 2 && asksHelp(args[1])) {
        out << *usage;
        return kExitOk;
    }
    return std::nullopt;
}

}  // namespace km::cli
