// kelvamiron-cli: the command-line front end of the converter.
#include <unistd.h>

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "cli/info_command.h"
#include "cli/settings_command.h"
#include "cli/skins_command.h"

int main(int argc, char** argv) {
    using namespace km::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << kTextUsage() << kTextInfoUsage() << kTextSkinsUsage() << kTextSettingsUsage();
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "info") return RunInfo({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (args[0] == "settings") return RunSettings({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (args[0] == "skins") {
        return RunSkins({args.begin() + 1, args.end()}, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
    }
    if (args[0] != "convert") {
        std::cerr << "kelvamiron-cli: unknown command '" << args[0] << "'\n" << kTextUsage();
        return kExitUsage;
    }
    auto parsed = ParseConvertArguments({args.begin() + 1, args.end()});
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "kelvamiron-cli: " << *problem << '\n' << kTextUsage();
        return kExitUsage;
    }
    const Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                          isatty(STDERR_FILENO) != 0};
    return RunConvert(std::get<ConvertArguments>(parsed), console);
}
