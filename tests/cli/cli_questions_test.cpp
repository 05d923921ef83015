// The questions before a step that cannot be undone: an upload that replaces the device's data
// and a delete. A person answers on a terminal (a pseudo-terminal here); without one, --yes
// must be given. The virtual device's journal shows what reached it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "support/sim_process.h"

namespace kvd {
namespace {

using test::Cli;
using test::Quote;
using test::RunCommand;

// Outcome of one RunOnTerminal call; exitCode stays -1 when no pseudo-terminal could be opened or
// when the tool ended by a signal, including the SIGKILL sent at the deadline.
struct TerminalRun {
    int exitCode = -1;
    std::string screen;  // what the terminal showed: standard error and the typed answers
    // Total of "[y/N] " prompts found on the whole screen at the last pass, so it counts prompts
    // left unanswered as well as answered ones.
    int questions = 0;
};

// Runs kvd2730-cli with standard input and standard error on a new pseudo-terminal and types
// the answers, one after each "[y/N] " it shows; standard output goes nowhere.
TerminalRun RunOnTerminal(const std::vector<std::string>& args,
                          const std::vector<std::string>& answers) {
    TerminalRun run;
    // O_NOCTTY keeps the test process from taking the terminal as its own; grantpt and unlockpt
    // must both succeed before the slave side can be opened in the child.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    // Copied into a string because ptsname returns a static buffer; the name and the program path
    // are both found before fork, so the child only opens, duplicates and execs.
    const std::string slaveName = ::ptsname(master);
    const std::string program = test::ProgramPath("KVD2730_CLI", KVD2730_CLI_PATH);
    const pid_t pid = ::fork();
    // setsid leaves the child with no controlling terminal, so opening the slave without O_NOCTTY
    // makes it the controlling one; the tool then sees a terminal on standard input and standard
    // error, while standard output goes to /dev/null.
    if (pid == 0) {
        ::setsid();
        const int slave = ::open(slaveName.c_str(), O_RDWR);
        const int nothing = ::open("/dev/null", O_WRONLY);
        // Status 126 marks a child that could not open its terminal or /dev/null and 127 a failed
        // execv, so either shows up as a wrong exit code; _Exit skips the atexit handlers copied
        // from the test process.
        if (slave < 0 || nothing < 0) std::_Exit(126);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    std::size_t answered = 0;
    // A run still going after 60 seconds, such as one waiting for an answer that was never given,
    // is killed so the test cannot hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 100) > 0) {
            char buffer[512];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;  // the program has ended and closed the terminal
            run.screen.append(buffer, static_cast<std::size_t>(got));
        }
        // Prompts are counted over the whole screen each pass, ++at stepping past each match; a
        // screen holding one prompt, the echoed "y" and a second prompt gives asked 2.
        std::size_t asked = 0;
        for (std::size_t at = 0; (at = run.screen.find("[y/N] ", at)) != std::string::npos; ++at)
            ++asked;
        run.questions = static_cast<int>(asked);
        // At most one answer per pass, and only once a prompt without an answer has appeared:
        // after the first prompt asked is 1 and answered 0, so answers[0] is typed; with the
        // answers used up, further prompts wait until the deadline.
        if (asked > answered && answered < answers.size()) {
            const std::string line = answers[answered++] + "\n";
            // The newline ends the line, which the terminal needs before it hands the answer to
            // the tool; its echo then shows in screen.
            if (::write(master, line.data(), line.size()) < 0) break;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the program did not end: " << run.screen;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Non-empty lines of the virtual device's journal; a journal that was never written reads as no
// lines, since the stream fails and getline gets nothing.
std::vector<std::string> JournalLines(const std::filesystem::path& journal) {
    std::ifstream in(journal);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each upload case on a virtual device of its own: whether it asks, how often, what it says
// and whether the device got the file.
TEST(CliQuestions, AnUploadAsksAndOnlyYesSends) {
    // One upload case: terminal chooses between RunOnTerminal and a shell run with standard input
    // from /dev/null, questions is only compared on the terminal, and says must appear somewhere
    // in what the tool showed.
    struct Case {
        const char* name;
        const char* command;
        const char* file;
        bool terminal;
        bool yesOption;
        std::vector<std::string> answers;
        int questions;
        int exitCode;
        bool sent;
        const char* says;  // on the terminal or on standard error
    };
    // A file whose ending does not fit the command brings a second question after the first yes,
    // so those cases give two answers and expect two prompts; with --yes and no terminal it is
    // sent with only a remark.
    const Case cases[] = {
        {"no terminal",
         "update-gps",
         "points.FPT",
         false,
         false,
         {},
         0,
         2,
         false,
         "kvd2730-cli update-gps: no terminal to ask on: add --yes to upload\n"},
        {"no terminal, --yes",
         "update-gps",
         "points.FPT",
         false,
         true,
         {},
         0,
         0,
         true,
         "uploaded "},
        {"no terminal, --yes, a text file",
         "update-gps",
         "notes.txt",
         false,
         true,
         {},
         0,
         0,
         true,
         "does not end in .FPT\n"},
        {"yes",
         "update-gps",
         "points.FPT",
         true,
         false,
         {"y"},
         1,
         0,
         true,
         "Replace the device's GPS point data with "},
        {"no", "update-gps", "points.FPT", true, false, {"n"}, 1, 0, false, "nothing sent"},
        {"just Enter", "update-gps", "points.FPT", true, false, {""}, 1, 0, false, "nothing sent"},
        {"a text file, yes twice",
         "update-gps",
         "notes.txt",
         true,
         false,
         {"y", "yes"},
         2,
         0,
         true,
         "does not end in .FPT, as GPS point data files do. Send it to the device anyway?"},
        {"a text file, then no",
         "update-gps",
         "notes.txt",
         true,
         false,
         {"y", "n"},
         2,
         0,
         false,
         "nothing sent"},
        {"voice data, yes",
         "update-voice",
         "speech.mem",
         true,
         false,
         {"y"},
         1,
         0,
         true,
         "Replace the device's voice-synthesis data with "},
        {"point data as voice data, then no",
         "update-voice",
         "points.FPT",
         true,
         false,
         {"y", "n"},
         2,
         0,
         false,
         "does not end in .mem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto store = dir.path() / "store";
        const auto journal = dir.path() / "journal.txt";
        std::filesystem::create_directory(store);
        const std::vector<uint8_t> bytes(5000, 0x42);
        const auto file = dir.path() / c.file;
        test::WriteBytes(file, bytes);
        test::SimProcess sim({"--store", store.string(), "--journal", journal.string()});
        std::vector<std::string> args{"--port", sim.Port(), c.command};
        if (c.yesOption) args.push_back("--yes");
        args.push_back(file.string());

        std::string said;
        int exitCode = -1;
        if (c.terminal) {
            const TerminalRun run = RunOnTerminal(args, c.answers);
            EXPECT_EQ(run.questions, c.questions) << run.screen;
            said = run.screen;
            exitCode = run.exitCode;
        } else {
            // Without a terminal the arguments are quoted into one shell line and standard input
            // comes from /dev/null, so the tool has nothing to ask on.
            std::string line = Cli();
            for (const std::string& arg : args) line += " " + Quote(arg);
            const test::CommandResult run = RunCommand(line + " </dev/null");
            said = run.output;
            exitCode = run.exitCode;
        }
        EXPECT_EQ(exitCode, c.exitCode) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // The full wording of the first question, with the file path as given and the 5000 bytes
        // written above, is checked only where a question is expected.
        if (c.questions > 0) {
            const std::string what =
                std::string(c.command) == "update-gps" ? "GPS point data" : "voice-synthesis data";
            EXPECT_NE(said.find("Replace the device's " + what + " with " + file.string() +
                                " (5000 bytes, about 1 s)? [y/N] "),
                      std::string::npos)
                << said;
        }
        const std::string deviceName =
            std::string(c.command) == "update-gps" ? "gps.FPT" : "voice.mem";
        const std::string commandWord =
            std::string(c.command) == "update-gps" ? "UpdateGpsDataX" : "UpdateVoiceData";
        const std::vector<std::string> lines = JournalLines(journal);
        // The journal names the device command only when the upload happened; when it did, the
        // stored file must hold the 5000 bytes unchanged.
        EXPECT_EQ(Contains(lines, commandWord), c.sent);
        if (c.sent) {
            EXPECT_EQ(test::ReadBytes(store / deviceName), bytes);
        } else {
            EXPECT_FALSE(std::filesystem::exists(store / deviceName));
            // The question comes before the device is even looked for.
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
}

// The delete question names each log with its size, as the device lists it now; an empty
// slot says so. No deletes without a yes.
TEST(CliQuestions, TheDeleteQuestionNamesTheLogs) {
    test::TempDir dir;
    const auto journal = dir.path() / "journal.txt";
    // Two logs of five fixes each; LogNames asks the device for their names, and slot 1's name
    // goes into the expected question.
    test::SimProcess sim({"--trips", "2", "--fixes", "5", "--journal", journal.string()});
    const auto names = test::LogNames(sim.Port());
    ASSERT_TRUE(names && names->size() == 2);
    // The slots are given below as "2 1", yet the question lists slot 1 first with its size and
    // calls slot 2 empty.
    const std::string expected =
        "delete slot 1 " + (*names)[1] + " (96 bytes), slot 2 (empty) from the device? [y/N] ";

    const TerminalRun no = RunOnTerminal({"--port", sim.Port(), "delete", "2", "1"}, {"n"});
    EXPECT_EQ(no.exitCode, 0) << no.screen;
    EXPECT_EQ(no.questions, 1) << no.screen;
    EXPECT_NE(no.screen.find(expected), std::string::npos) << no.screen;
    EXPECT_NE(no.screen.find("nothing deleted"), std::string::npos) << no.screen;
    // rfind with position 0 tests whether a line starts with DeleteLog; after the "n" no line may.
    for (const std::string& line : JournalLines(journal))
        EXPECT_EQ(line.rfind("DeleteLog", 0), std::string::npos) << line;

    // A second run on the same device deleting slot 1 alone; the yes must reach the device as the
    // journal line "DeleteLog 1".
    const TerminalRun yes = RunOnTerminal({"--port", sim.Port(), "delete", "1"}, {"y"});
    EXPECT_EQ(yes.exitCode, 0) << yes.screen;
    EXPECT_NE(yes.screen.find("delete slot 1 " + (*names)[1] + " (96 bytes) from the device?"),
              std::string::npos)
        << yes.screen;
    EXPECT_NE(yes.screen.find("deleted slot 1"), std::string::npos) << yes.screen;
    EXPECT_TRUE(Contains(JournalLines(journal), "DeleteLog 1"));
}

// A reader that has taken what it wanted and gone (`list | head -1`) ends the tool quietly:
// no word on standard error, whether the broken pipe's signal is ignored or not.
TEST(CliQuestions, AClosedPipeEndsTheToolQuietly) {
    // An ignored SIGPIPE stays ignored across execl, while SIG_DFL lets the signal end the tool,
    // so both ways a program can inherit it are covered.
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        test::TempDir dir;
        const auto errors = dir.path() / "errors.txt";
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ::close(pipeEnds[0]);  // the reader has gone before anything is written
        const std::string program = test::ProgramPath("KVD2730_CLI", KVD2730_CLI_PATH);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::dup2(errorFile, STDERR_FILENO);
            ::execl(program.c_str(), program.c_str(), "--simulate", "list", nullptr);
            std::_Exit(127);
        }
        ::close(pipeEnds[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Either ending counts: killed by SIGPIPE, or exiting with 128 plus SIGPIPE's number, 141
        // where SIGPIPE is 13, as a shell reports such a death.
        const bool endedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
        const bool endedAsBySignal = WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE;
        EXPECT_TRUE(endedBySignal || endedAsBySignal) << status;
        EXPECT_EQ(test::ReadText(errors), "");
    }
}

}  // namespace
}  // namespace kvd
