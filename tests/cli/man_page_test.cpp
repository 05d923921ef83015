// The manual page of kvd2730-cli and its --help say the same: the same commands, and the same
// options, so neither can gain or lose one alone.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace kvd {
namespace {

using test::Cli;
using test::RunCommand;

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        found.insert((*m)[1]);
    return found;
}

TEST(ManPage, AgreesWithTheHelp) {
    const std::string man = test::ReadText(KVD2730_CLI_MAN_PAGE);
    ASSERT_FALSE(man.empty());
    const test::CommandResult help = RunCommand(Cli() + " --help");
    ASSERT_EQ(help.exitCode, 0) << help.output;

    // Commands: the indented words of the help's command list; the man page's entries under
    // COMMANDS, each a .TP followed by the command in bold.
    const std::string list = help.output.substr(help.output.find("Commands:\n"));
    const std::set<std::string> commands =
        Matches(list.substr(0, list.find("\n\n")), std::regex(R"(\n  ([a-z-]+)  )"));
    ASSERT_GE(commands.size(), 5u) << help.output;
    std::string manCommands = man.substr(man.find(".SH COMMANDS"));
    manCommands = manCommands.substr(0, manCommands.find("\n.SH ", 1));
    std::string unescaped = std::regex_replace(manCommands, std::regex(R"(\\-)"), "-");
    EXPECT_EQ(Matches(unescaped, std::regex(R"(\n\.TP\n\.BI? "?([a-z][a-z-]*))")), commands);

    // Options: every long option any help text shows, against every one the page names.
    std::string allHelp = help.output;
    for (const std::string& command : commands) {
        const test::CommandResult run = RunCommand(Cli() + " " + command + " --help");
        ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.output;
        allHelp += run.output;
    }
    const std::regex longOption(R"((--[a-z][a-z-]*))");
    const std::string manText = std::regex_replace(man, std::regex(R"(\\-)"), "-");
    EXPECT_EQ(Matches(manText, longOption), Matches(allHelp, longOption));
}

// The arguments of a font macro line (".BR a b"), each without its quotes.
std::vector<std::string> MacroArguments(const std::string& rest) {
    std::vector<std::string> arguments;
    const std::regex argument(R"re("([^"]*)"|(\S+))re");
    for (std::sregex_iterator m(rest.begin(), rest.end(), argument), end; m != end; ++m)
        arguments.push_back((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
    return arguments;
}

// A font-alternating macro (.BR, .IR, ...) joins its arguments without a space: two words in
// a row run together ("reported" and "afresh" become "reportedafresh"). Prose belongs on its
// own line after the macro.
TEST(ManPage, NoWordsRunTogether) {
    const std::regex alternating(R"(^\.(BR|BI|IB|IR|RB|RI)\s+(.*)$)");
    const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KVD2730_MAN_PAGE_FOLDER)) {
        if (entry.path().extension() != ".1") continue;
        ++pages;
        std::istringstream page(test::ReadText(entry.path()));
        int lineNumber = 0;
        for (std::string line; std::getline(page, line);) {
            ++lineNumber;
            std::smatch macro;
            if (!std::regex_match(line, macro, alternating)) continue;
            const std::vector<std::string> arguments = MacroArguments(macro[2].str());
            for (std::size_t k = 1; k < arguments.size(); ++k) {
                const std::string& before = arguments[k - 1];
                const std::string& after = arguments[k];
                EXPECT_FALSE(!before.empty() && !after.empty() && isWord(before.back()) &&
                             isWord(after.front()))
                    << entry.path().filename().string() << ":" << lineNumber << ": '" << before
                    << "' and '" << after << "' run together in: " << line;
            }
        }
    }
    EXPECT_EQ(pages, 3);  // kvd2730, kvd2730-cli, kvd2730-sim
}

}  // namespace
}  // namespace kvd
