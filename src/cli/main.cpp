// kelvamiron-cli: the command-line front end of the converter.
#include <unistd.h>

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "cli/help_command.h"
#include "cli/info_command.h"
#include "cli/placeholders_command.h"
#include "cli/settings_command.h"
#include "cli/skins_command.h"
#include "platform/program_home.h"

int main(int argc, char** argv) {
    using namespace km::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // AnswerHelp returns a status for empty arguments, so from here args[0] always exists.
    if (const auto answered = AnswerHelp(args, std::cout, std::cerr)) return *answered;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Only convert parses its arguments now, because its dry-run flag is needed before the program
    // folder is chosen; other commands get a default-constructed ConvertArguments.
    auto parsed = args[0] == "convert" ? ParseConvertArguments(rest) : ConvertArguments{};
    const auto* convert = std::get_if<ConvertArguments>(&parsed);
    // Installed, the program folder is the user's copy of the installed data, as for the
    // window; a dry run copies nothing either.
    km::platform::UseUserProgramFolderWhenInstalled(!(convert && convert->dryRun));
    if (args[0] == "info") return RunInfo(rest, std::cout, std::cerr);
    if (args[0] == "settings") return RunSettings(rest, std::cout, std::cerr);
    if (args[0] == "html") return RunHtml(rest, std::cout, std::cerr);
    if (args[0] == "placeholders") return RunPlaceholders(rest, std::cout, std::cerr);
    if (args[0] == "skins") return RunSkins(rest, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
    // A string in parsed is a convert parse error, reported only now, after the program folder was
    // set; every other known command has already returned above.
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "kelvamiron-cli: " << *problem << '\n' << kTextUsage();
        return kExitUsage;
    }
    // Console carries the three streams and whether stdin and stderr are terminals.
    const Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                          isatty(STDERR_FILENO) != 0};
    return RunConvert(std::get<ConvertArguments>(parsed), console);
}
