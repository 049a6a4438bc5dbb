/*
 * Tests the top-level help. AnswerHelp either answers the arguments itself, returning an exit
 * status with text on out or err, or returns no value so that the named command runs. The tests
 * also keep the usage texts in step with the code: every extension a folder scan accepts must
 * appear in both languages of the convert usage, and every command in the main usage must have its
 * own --help text. The output of the placeholders command is checked line by line against the
 * placeholder table.
 */
#include "cli/help_command.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "cli/placeholders_command.h"
#include "engine/file_scan.h"
#include "metadata/mark_placeholders.h"

namespace km::cli {
namespace {

struct Answer {
    std::optional<int> status;
    std::string out, err;
};

// Captures both streams so that each test can compare the status and the text together.
Answer Ask(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const auto status = AnswerHelp(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(AnswerHelp, AnswersHelpVersionAndWrongCommands) {
    const Answer none = Ask({});
    EXPECT_EQ(none.status, kExitUsage);
    EXPECT_EQ(none.err, std::string(kTextMainUsage()));
    const Answer help = Ask({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_EQ(help.out, std::string(kTextMainUsage()));
    EXPECT_EQ(Ask({"-h"}).out, help.out);
    const Answer version = Ask({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("kelvamiron-cli [0-9]+\\.[0-9]+\n"))) << version.out;
    const Answer unknown = Ask({"frobnicate", "--help"});
    EXPECT_EQ(unknown.status, kExitUsage);
    EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
    // A known command without a help flag is left to run, which shows as an empty status.
    EXPECT_EQ(Ask({"convert", "photo.jpg"}).status, std::nullopt);
    EXPECT_EQ(Ask({"settings", "show"}).status, std::nullopt);
}

// The convert usage names every extension a folder scan takes, in both languages.
TEST(AnswerHelp, ConvertUsageNamesEveryScannedExtension) {
    for (const std::string_view text : {kTextUsage.english, kTextUsage.korean}) {
        const std::string usage(text);
        for (const engine::PhotoType& type : engine::PhotoTypes())
            for (const std::string_view extension : type.extensions) {
                // The extension must stand between spaces or line breaks, so .tif cannot match
                // inside .tiff.
                const std::regex named("[ \n]\\." + std::string(extension) + "[ \n]");
                EXPECT_TRUE(std::regex_search(usage, named)) << extension << " in\n" << usage;
            }
    }
}

// Every command the main help lists explains itself with --help.
TEST(AnswerHelp, EveryListedCommandHasItsOwnHelp) {
    const std::string usage(kTextMainUsage());
    // 10 is the length of "Commands:\n", and the list ends at the first blank line.
    const std::string list = usage.substr(usage.find("Commands:\n") + 10);
    std::istringstream lines(list.substr(0, list.find("\n\n")));
    int commands = 0;
    for (std::string line; std::getline(lines, line); ++commands) {
        // Each listed line is indented by two spaces, so the command is the word from index 2 up
        // to the next space: "  convert ..." gives "convert".
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        SCOPED_TRACE(command);
        const auto own = CommandUsage(command);
        ASSERT_TRUE(own.has_value());
        EXPECT_TRUE(own->starts_with("usage: kelvamiron-cli " + command));
        for (const char* flag : {"--help", "-h"}) {
            const Answer answer = Ask({command, flag});
            EXPECT_EQ(answer.status, kExitOk);
            EXPECT_EQ(answer.out, std::string(*own));
        }
    }
    EXPECT_EQ(commands, 6);
}

TEST(PlaceholdersCommand, PrintsEveryPlaceholder) {
    std::ostringstream out, err;
    ASSERT_EQ(RunPlaceholders({}, out, err), kExitOk);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // the heading
    for (const metadata::Placeholder& p : metadata::kPlaceholders) {
        ASSERT_TRUE(std::getline(lines, line));
        SCOPED_TRACE(line);
        const std::string token = p.text.empty() ? std::string() : std::string(p.text);
        EXPECT_TRUE(line.starts_with("      " + token)) << token;
        EXPECT_NE(line.find(p.meaning()), std::string::npos);
        const std::size_t colon = line.find(": ");
        // A line with a token puts its ": " right after the padding that follows the token. A line
        // without a token must not have that shape.
        EXPECT_EQ(colon != std::string::npos && line.find_first_not_of(' ', 6 + token.size()) == colon, !token.empty());
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(RunPlaceholders({"extra"}, out, err), kExitUsage);
}

}  // namespace
}  // namespace km::cli
