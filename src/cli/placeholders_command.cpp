/*
 * Prints the placeholder help for a text mark's own text in the current UI language, after an
 * intro line; any argument is a usage error.
 */
#include "cli/placeholders_command.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "metadata/mark_placeholders.h"

namespace km::cli {

int RunPlaceholders(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Arguments are refused before anything reaches out, so nothing is printed on a usage error.
    if (!args.empty()) {
        err << "kelvamiron-cli: placeholders takes no arguments\n" << kTextPlaceholdersUsage();
        return kExitUsage;
    }
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    out << kTextPlaceholdersIntro.In(language);
    for (const std::string& line : metadata::PlaceholderHelpLines(language)) out << line << '\n';
    return kExitOk;
}

}  // namespace km::cli
