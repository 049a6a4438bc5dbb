// The command line's own help: `--help`, `--version`, `COMMAND --help`, and what a wrong
// or missing command gets.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km::cli {

/// The program's version, "2.3".
std::string_view VersionText();

/// The usage text of a command ("convert", "settings", ...); nothing for an unknown one.
std::optional<std::string_view> CommandUsage(std::string_view command);

/// Answers the arguments when they ask for help or the version, name no command, or name an
/// unknown one: writes the text and returns the exit status. Nothing when a command should run.
std::optional<int> AnswerHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
