// The operations' command sequences against the virtual device.
#include <gtest/gtest.h>

#include "gpslog/message_catalogue.h"
#include "support/sim_process.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

// Sends the list command straight to the device with a 500 ms time-out and parses the reply into
// kGpsLogRowCount rows; the tests read each slot's name and invalid flag from these rows after an
// operation.
std::vector<RowEntry> ListLogs(const std::string& port) {
    std::string reply;
    DeviceCall call;
    call.timeoutMs = 500;
    call.replyOut = &reply;
    EXPECT_EQ(RunDeviceCommand(port, command_line::kLogList, call).status, CallStatus::Done);
    return ApplyListReply(reply, kGpsLogRowCount);
}

TransferSettings Settings(const test::SimProcess& sim) {
    TransferSettings settings;
    settings.port = sim.Port();
    settings.timeoutMs = 500;
    return settings;
}

// Returns 1 for every log it is handed and keeps nothing; the test checks only the slot results.
int32_t TakeAnyLog(void*, const uint8_t*, int32_t, const char*, const char*) { return 1; }

// Each refused slot keeps its own reply: a log the device refuses with a status of its choice
// and an empty slot are told apart by the list, asked for after the refusals, and the run
// goes on past both.
TEST(GetEachFile, KeepsTheDevicesReplyForEachRefusedSlot) {
    // Three trips fill slots 0 to 2, and the fault makes the device answer GetLog 1 with status 4;
    // slot 5 holds nothing.
    test::SimProcess sim({"--trips", "3", "--fixes", "2", "--fault", "status:4@GetLog 1"});
    // The slots are given unordered; the expected results below are in ascending slot order 0, 1,
    // 2, 5.
    const std::vector<int> slots{5, 1, 0, 2};
    std::vector<SlotResult> results;
    const OperationReport report =
        GetEachFile(Settings(sim), slots, ".", TakeAnyLog, nullptr, results);
    ASSERT_TRUE(report.Succeeded());
    ASSERT_EQ(results.size(), 4u);
    // The list is read after the run to get slot 1's name for the expected text.
    const std::string log = ListLogs(sim.Port())[1].name;
    const std::pair<SlotStatus, std::string> expected[] = {
        {SlotStatus::Saved, ""},
        {SlotStatus::Refused, "the device refused to send slot 1 (" + log +
                                  ") although its list shows that log (status 4)"},
        {SlotStatus::Saved, ""},
        {SlotStatus::Refused, "slot 5 is empty"},
    };
    for (std::size_t k = 0; k < results.size(); ++k) {
        const SlotResult& result = results[k];
        EXPECT_EQ(result.status, expected[k].first) << result.slot;
        // A saved slot has no failure report to check.
        if (result.status == SlotStatus::Saved) continue;
        EXPECT_EQ(result.report.slot, result.slot);
        EXPECT_EQ(DescribeFailure(result.report, sim.Port(), kLangIdEnglishUs), expected[k].second);
    }
}

TEST(DeleteSelectedFiles, DeletesEachSlotInAscendingOrder) {
    test::SimProcess sim({"--trips", "8", "--fixes", "2"});
    // Given as 5 then 2, exactly slots 2 and 5 of the eight end up invalid.
    const std::vector<int> slots{5, 2};
    const OperationReport report = DeleteSelectedFiles(Settings(sim), slots);
    EXPECT_TRUE(report.Succeeded());
    const std::vector<RowEntry> rows = ListLogs(sim.Port());
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rows[static_cast<std::size_t>(k)].invalid, k == 2 || k == 5) << k;
}

TEST(DeleteSelectedFiles, StopsAtTheFirstRefusal) {
    test::SimProcess sim({"--trips", "3", "--fixes", "2", "--log", "8=/dev/null"});
    // In ascending order the deletes go 1, 7, 8: slot 1 is deleted, empty slot 7 is refused, and
    // slot 8's log is never asked for.
    const std::vector<int> slots{8, 1, 7};  // slot 7 is empty
    const OperationReport report = DeleteSelectedFiles(Settings(sim), slots);
    EXPECT_FALSE(report.Succeeded());
    EXPECT_EQ(report.slot, 7);
    EXPECT_EQ(report.command, "DeleteLog 7");
    EXPECT_EQ(report.outcome.failure, CallFailure::Refused);
    const std::vector<RowEntry> rows = ListLogs(sim.Port());
    EXPECT_TRUE(rows[1].invalid);
    EXPECT_FALSE(rows[8].invalid);  // after the failure: not sent
}

TEST(DeleteSelectedFiles, FailsBeforeAnyDeleteWhenTheModeSwitchFails) {
    test::SimProcess sim(
        {"--trips", "3", "--fixes", "2", "--fault", "status:2@SetMode", "--fault-once"});
    const std::vector<int> slots{0};
    const OperationReport report = DeleteSelectedFiles(Settings(sim), slots);
    EXPECT_FALSE(report.Succeeded());
    // A slot of -1 marks a failure that comes before any slot is handled.
    EXPECT_EQ(report.slot, -1);
    EXPECT_EQ(report.command, "SetMode 1");
    // Slot 0 is still listed, so no delete was sent after the failed mode switch.
    EXPECT_FALSE(ListLogs(sim.Port())[0].invalid);
}

}  // namespace
}  // namespace kvd
