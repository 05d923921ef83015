// Whole exchanges with kvd2730-sim over a pseudo-terminal, with and without its line faults.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "devicelink/devicelink.h"
#include "support/sim_process.h"
#include "ymodem_test_wire.h"

namespace kvd {
namespace {

using test::SimProcess;

using test::kDone;
using test::kFailed;

CallStatus Exchange(const SimProcess& sim, const std::string& command, std::string* reply = nullptr,
                    int32_t timeoutMs = 300) {
    DeviceCall call;
    call.timeoutMs = timeoutMs;
    call.replyOut = reply;
    return RunDeviceCommand(sim.Port(), command, call).status;
}

TEST(SimulatorLink, IdentifiesListsAndDeletes) {
    SimProcess sim({"--trips", "2", "--fixes", "10"});
    EXPECT_EQ(Exchange(sim, command_line::kIdentify), kDone);
    EXPECT_EQ(Exchange(sim, command_line::kSetMode), kDone);
    std::string list;
    ASSERT_EQ(Exchange(sim, command_line::kLogList, &list), kDone);
    EXPECT_EQ(list.rfind("GetLogList 0 \"", 0), 0u) << list;
    EXPECT_NE(list.find(",176 "), std::string::npos) << list;  // 16-byte header + 10 fixes
    EXPECT_TRUE(list.ends_with(",176 0 0 0 0 0 0 0 0 \n")) << list;

    EXPECT_EQ(Exchange(sim, "DeleteLog 1\n"), kDone);
    EXPECT_EQ(Exchange(sim, "DeleteLog 1\n"), kFailed);  // now empty: refused
    EXPECT_EQ(Exchange(sim, "DeleteLog 12\n"), kFailed);
    ASSERT_EQ(Exchange(sim, command_line::kLogList, &list), kDone);
    EXPECT_NE(list.find("\",176 0 0 "), std::string::npos) << list;
}

TEST(SimulatorLink, RecordListHasTwentySlots) {
    SimProcess sim;
    std::string list;
    ASSERT_EQ(Exchange(sim, command_line::kRecordList, &list), kDone);
    int entries = 0;
    bool quoted = false;
    for (std::size_t i = std::string("GetRecordList 0 ").size(); i < list.size(); ++i) {
        if (list[i] == '"') quoted = !quoted;
        if (list[i] == ' ' && !quoted) ++entries;
    }
    EXPECT_EQ(entries, 20) << list;
}

TEST(SimulatorLink, VersionsAndUnknownCommands) {
    SimProcess sim;
    std::string reply;
    EXPECT_EQ(Exchange(sim, command_line::kGpsDataVersion, &reply), kDone);
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(Exchange(sim, "Frobnicate\n"), kDone);
    EXPECT_EQ(Exchange(sim, command_line::kIdentify),
              kDone);  // the unread rest was flushed at the next open
}

struct LinkFaultCase {
    const char* name;
    std::vector<std::string> args;
    std::string command;
    CallStatus result;
};

class SimulatorFault : public testing::TestWithParam<LinkFaultCase> {};

TEST_P(SimulatorFault, GivesTheExpectedResultAndLeavesThePortUsable) {
    const LinkFaultCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("--fault-once");
    SimProcess sim(args);
    EXPECT_EQ(Exchange(sim, c.command, nullptr, 150), c.result);
    // The fault is spent; the port was closed and opens again. The unread rest of a broken
    // reply may still be on its way through the terminal after the flush at open, as on a
    // real line, so the device is given the tries the identification loop also makes, 100 ms
    // apart (on a loaded machine the rest can take that long to arrive).
    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answered = Exchange(sim, command_line::kIdentify) == kDone;
    }
    EXPECT_TRUE(answered);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorFault,
    testing::Values(
        LinkFaultCase{"NoEcho", {"--fault", "no-echo"}, command_line::kSetMode, kFailed},
        LinkFaultCase{
            "WrongEchoStillCounts", {"--fault", "wrong-echo"}, command_line::kSetMode, kDone},
        LinkFaultCase{"SilenceInTheStatusLine",
                      {"--fault", "silence-after:4"},
                      command_line::kSetMode,
                      kFailed},
        LinkFaultCase{"SilenceBeforeThePrompt",
                      {"--fault", "silence-after:9"},
                      command_line::kIdentify,
                      kDone},
        LinkFaultCase{"OverlongLine", {"--fault", "long-line"}, command_line::kSetMode, kFailed},
        LinkFaultCase{"RefusalStatus", {"--fault", "status:2"}, command_line::kSetMode, kFailed},
        LinkFaultCase{"StatusWithLetters", {"--fault", "status:0x"}, "DeleteLog 0\n", kFailed},
        LinkFaultCase{"ScopedFaultSparesOtherCommands",
                      {"--fault", "no-echo@GetLogList"},
                      command_line::kSetMode,
                      kDone}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kvd
