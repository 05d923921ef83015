// A link that breaks during a run, end to end against kvd2730-sim: a garbled log costs one
// more try, an unplug is said as an unplug, and a delete that stalls says what is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli_test_support.h"
#include "support/sim_process.h"

namespace kvd {
namespace {

using test::Cli;
using test::FilesIn;
using test::Quote;
using test::RunCommand;

// How many journal lines are exactly `line`.
int Served(const std::filesystem::path& journal, const std::string& line) {
    std::ifstream in(journal, std::ios::binary);
    int count = 0;
    for (std::string entry; std::getline(in, entry);) count += entry == line ? 1 : 0;
    return count;
}

bool Has(const std::string& output, const std::string& line) {
    return output.find(line + "\n") != std::string::npos;
}

// get --all: a log whose transfer breaks is asked for once more; if it breaks again, it is
// said by slot and name and the run goes on with the next log (exit 3).
TEST(CliLinkFaults, AGarbledLogCostsOneMoreTryNotTheRun) {
    struct Case {
        const char* name;
        bool once;
        int exitCode;
    };
    for (const Case& c : {Case{"once", true, 0}, Case{"every time", false, 3}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto journal = dir.path() / "journal";
        std::vector<std::string> args{
            "--trips",       "3", "--fixes", "300", "--fault", "bad-crc:3@GetLog 1", "--journal",
            journal.string()};
        if (c.once) args.push_back("--fault-once");
        test::SimProcess sim(args);
        const std::vector<std::string> logs = test::LogNames(sim.Port()).value();
        const auto out = dir.path() / "out";
        const test::CommandResult run =
            RunCommand("{ " + Cli() + " --timeout 300 --offline --port " + Quote(sim.Port()) +
                       " get --all -o " + Quote(out.string()) + " >/dev/null; } 2>&1");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(Served(journal, "GetLog 0"), 1);
        EXPECT_EQ(Served(journal, "GetLog 1"), 2) << "exactly one retry";
        EXPECT_EQ(Served(journal, "GetLog 2"), 1);
        const std::string broke = "slot 1 (" + logs[1] + "): the transfer was garbled at block 2";
        EXPECT_TRUE(Has(run.output, broke + "; asking for it once more")) << run.output;
        std::vector<std::string> expected{logs[0] + ".kml", logs[2] + ".kml"};
        if (c.once) {
            expected.push_back(logs[1] + ".kml");
            EXPECT_EQ(run.output.find("kvd2730-cli:"), std::string::npos) << run.output;
        } else {
            EXPECT_TRUE(Has(run.output, "kvd2730-cli: get: " + broke +
                                            "; not received in two tries, the log stays on "
                                            "the device"))
                << run.output;
            EXPECT_TRUE(Has(run.output, "summary: 2 logs saved, 1 not received")) << run.output;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(out), expected);
    }
}

// The port goes away in the middle of a log: said at once as an unplug, with the log, however
// long the time-out (an outer bound of two minutes tells "at once" from 600 s).
TEST(CliLinkFaults, AnUnplugIsSaidAsAnUnplugWithItsLog) {
    test::TempDir dir;
    test::SimProcess sim({"--trips", "3", "--fixes", "300", "--fault", "unplug:2@GetLog 1"});
    const std::vector<std::string> logs = test::LogNames(sim.Port()).value();
    const test::CommandResult run =
        RunCommand("{ timeout 120 " + Cli() + " --timeout 600000 --offline --port " +
                   Quote(sim.Port()) + " get --all -o " + Quote(dir.str()) + " >/dev/null; } 2>&1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(
        Has(run.output, "kvd2730-cli: get: slot 1 (" + logs[1] + "): the device was disconnected"))
        << run.output;
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{logs[0] + ".kml"});
}

// The device falls silent after deleting slot 1 (its answer never comes): the run says what is
// gone, that slot 1 cannot be told, and what was not tried, by the delete command and by a get
// that deletes what it saved.
TEST(CliLinkFaults, ADeleteThatStallsSaysWhatIsAlreadyGone) {
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> lines;  // {0}, {1}, {2}: the logs of slots 0, 1, 2
    };
    test::TempDir dir;
    const Case cases[] = {
        {"delete",
         "delete --yes 0 1 2",
         {"deleted slot 0",
          "kvd2730-cli: delete: slot 1: the device stopped answering (timed out after 300 ms)",
          "kvd2730-cli: delete: whether slot 1 was deleted is not known: its answer did not come",
          "kvd2730-cli: delete: not tried: slot 2"}},
        {"get --delete-saved",
         "get --all --new --delete-saved -o " + Quote((dir.path() / "out").string()) +
             " </dev/null",
         {"deleted slot 0 ({0})",
          "kvd2730-cli: get: slot 1 ({1}): the device stopped answering (timed out after 300 ms)",
          "kvd2730-cli: get: whether slot 1 ({1}) was deleted is not known: its answer did not "
          "come",
          "kvd2730-cli: get: not tried: slot 2 ({2})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SimProcess sim(
            {"--trips", "3", "--fixes", "20", "--fault", "silence-after:0@DeleteLog 1"});
        const std::vector<std::string> logs = test::LogNames(sim.Port()).value();
        const test::CommandResult run =
            RunCommand("{ " + Cli() + " --timeout 300 --offline --port " + Quote(sim.Port()) + " " +
                       c.command + " >/dev/null; } 2>&1");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        for (std::string line : c.lines) {
            for (std::size_t k = 0; k < logs.size(); ++k) {
                const std::string mark = "{" + std::to_string(k) + "}";
                if (const auto at = line.find(mark); at != std::string::npos)
                    line.replace(at, mark.size(), logs[k]);
            }
            EXPECT_TRUE(Has(run.output, line)) << line << "\n" << run.output;
        }
    }
}

}  // namespace
}  // namespace kvd
