// Another program holding the save folder's record while the tool saves into it: the tool
// says what it waits for, a signal ends the wait at once, and the files it wrote stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "cli_test_support.h"
#include "support/flock_command.h"
#include "support/sim_process.h"
#include "transfer/saved_logs.h"

namespace kvd {
namespace {

using test::Cli;
using test::Quote;

std::string TextOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CliRecordWait, ASignalEndsTheWaitForAHeldRecordAndTheFilesStay) {
    const std::pair<const char*, int> cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
    for (const auto& [what, signalNumber] : cases) {
        test::SimProcess sim({"--trips", "1", "--fixes", "20"});
        test::TempDir dir;
        const std::string folder = (dir.path() / "logs").string();
        std::filesystem::create_directory(folder);
        std::optional<test::FlockCommand> other;
        other.emplace(std::filesystem::path(folder) / kSavedLogsLockName);
        ASSERT_TRUE(other->Holds()) << "the flock command of util-linux is needed";
        const auto said = dir.path() / "stderr";
        // exec: the signal reaches the tool itself, not a shell in front of it.
        const pid_t pid = test::Spawn({"/bin/sh", "-c",
                                       "exec " + Cli() + " --port " + Quote(sim.Port()) +
                                           " --offline get 0 --new -o " + Quote(folder) +
                                           " >/dev/null 2>" + Quote(said.string())});
        const std::string waiting =
            "kvd2730-cli: get: waiting for another program that is saving into " + folder + "\n";
        for (int k = 0; k < 600 && TextOf(said).find(waiting) == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(TextOf(said).find(waiting), std::string::npos) << what << "\n" << TextOf(said);
        ::kill(pid, signalNumber);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << what;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber) << what;
        const std::string text = TextOf(said);
        EXPECT_NE(text.find("the record of saved logs in " + folder + " was not updated for "),
                  std::string::npos)
            << what << "\n"
            << text;
        EXPECT_NE(text.find("was cancelled; its files stay, and it counts as new next time"),
                  std::string::npos)
            << what << "\n"
            << text;
        const std::vector<std::string> files = test::FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << what;
        EXPECT_TRUE(files[0].ends_with(".kml")) << what;
        // Once the other program is done, the log is new to the folder again.
        other.reset();
        const test::CommandResult again = test::RunCommand(
            Cli() + " --port " + Quote(sim.Port()) + " --offline get 0 --new -o " + Quote(folder));
        EXPECT_EQ(again.exitCode, 0) << what << "\n" << again.output;
        EXPECT_NE(again.output.find(files[0]), std::string::npos) << what << "\n" << again.output;
    }
}

}  // namespace
}  // namespace kvd
