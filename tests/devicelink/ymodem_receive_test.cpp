// Receiving YMODEM batches over real pseudo-terminals: from a scripted peer for exact bytes,
// from kvd2730-sim for whole transfers and every fault it injects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "devicelink/devicelink.h"
#include "devicelink/link_context.h"
#include "devicelink/ymodem_steps.h"
#include "simulator/synthetic_trips.h"
#include "support/scripted_peer.h"
#include "support/sim_process.h"
#include "ymodem_test_wire.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;
using test::AfterHost;
using test::Control;
using test::DeviceFile;
using test::kDone;
using test::kFailed;
using test::kTransferred;
using test::PatternBytes;
using test::ScriptedPeer;
using test::SimProcess;
using test::TransferLog;

// Used as the first argument of AfterHost, in the place where other steps give the count of host
// bytes to wait for.
constexpr std::size_t kUntilQuiet = test::PeerStep::kUntilQuiet;

// The host's side of one received file: "C" for block 0, its ACK, one ACK per data block,
// NAK and ACK for the two EOTs.
std::string HostAnswersForFile(std::size_t blocks) {
    // For a 1500-byte file, blocks is 2, so the host sends "C", ACK, ACK, ACK, NAK and ACK.
    // Control(c, n) repeats the byte n times, so a zero-byte file gets no per-block ACKs at all.
    return Control(kRequest) + Control(kAck) + Control(kAck, blocks) + Control(kNak) +
           Control(kAck);
}
// After the last file the host asks for the next block 0 with "C" and acknowledges the closing,
// empty block 0 that ends the batch.
const std::string kHostClosesBatch = Control(kRequest) + Control(kAck);

// Each test gets a fresh folder under its own root. The root holds only "inside", so a test can
// prove that nothing was written beside the folder.
class YmodemReceive : public testing::Test {
  protected:
    void SetUp() override {
        // Diagnostics are silenced for the test body. TearDown gives them back to stdout, so the
        // two calls must stay paired.
        SetDiagnosticStream(nullptr);
        // The process id and the test name keep concurrent runs and different tests out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("kvd-receive-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // This clears whatever an earlier run with the same name left behind, so Entries sees only
        // what this test stored.
        fs::remove_all(root_);
        // Files go one level below root_. This lets NamesFromTheDeviceCannotLeaveTheFolder check
        // root_ separately for escaped names.
        folder_ = root_ / "inside";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        SetDiagnosticStream(stdout);
        fs::remove_all(root_);
    }

    // Reads the whole file as binary. A path that cannot be opened yields an empty string rather
    // than an error.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Lists only the folder's direct entries, not its subfolders. A set makes the comparison
    // independent of directory order.
    static std::set<std::string> Entries(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Returns a temporary string. Callers use Folder().c_str() inside the RunDeviceCommand
    // expression, where the pointer stays valid until that full expression ends.
    std::string Folder() const { return folder_.string(); }

    fs::path root_;
    fs::path folder_;
};

// A large file moves for a minute and more per per cent: the first block is reported at 0 %,
// and a percentage that stands still is reported again each second, so that the spent time
// and the estimate move. Seconds here are the context's, set by the test.
TEST(ReportProgress, FromTheFirstBlockAndEachSecondWhileThePercentageStands) {
    // Trace with 1024-byte blocks of a 60,000,000-byte file. Block 1 is 0 % and is reported
    // because lastPercent is -1. Block 2 is in the same second, so it is skipped. Block 3 is 0 %
    // again, but one second later, so it is reported. Block 600 is 61,440,000/60,000,000, which is
    // 1 %, a change, so it is reported. Block 601 is still 1 % in the same second, so it is
    // skipped.
    const struct {
        int64_t index;
        int64_t second;
        bool reported;
    } steps[] = {{1, 100, true},  {2, 100, false},  {3, 101, true},
                 {4, 101, false}, {600, 101, true}, {601, 101, false}};
    LinkContext context;
    TransferLog log;
    context.progress = &TransferLog::Progress;
    context.progressContext = &log;
    context.header.blockType = kStx;
    context.header.fileSize = 60'000'000;
    // -1 can never equal a computed percentage, so block 1 is reported even at 0 %.
    context.lastPercent = -1;  // as every file starts
    // Both times start at second 100, so block 2, also at second 100, falls inside the same second
    // as the last report.
    context.startTime = context.lastReportTime = 100;
    std::size_t reports = 0;
    for (const auto& step : steps) {
        // The running block index is split as the wire sees it. Index 600 gives blockNumber 88 and
        // wrapBase 512, and 512 + 88 is 600 again.
        context.blockCounter.blockNumber = static_cast<uint8_t>(step.index % 256);
        context.blockCounter.wrapBase = static_cast<int32_t>(step.index - step.index % 256);
        context.now = step.second;
        // This is the value each report records. The three reports record 0, 1 and 1.
        context.elapsed = static_cast<double>(step.second - context.startTime);
        ReportProgress(context);
        reports += step.reported ? 1 : 0;
        // The count of reports so far must match after every step, not only at the end.
        EXPECT_EQ(log.elapsed.size(), reports) << step.index;
    }
    // Three reports were made, but only the changes of percentage, 0 and then 1, show up in
    // log.percents.
    EXPECT_EQ(log.percents, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(log.elapsed, (std::vector<double>{0, 1, 1}));
}

// With 1024-byte blocks, 1500 bytes give 1024*100/1500, which is 68, then 2048*100/1500, which is
// 136. A 1-byte file gives 1024*100/1, which is 102400. The percentage is not capped at 100.
TEST_F(YmodemReceive, ToMemoryReportsWholeBlocksAndHandsOverExactlyTheFile) {
    const struct {
        std::size_t size;
        std::vector<int32_t> percents;
    } cases[] = {
        {1500, {68, 136}},  // the last block counts whole
        {2048, {50, 100}},  // no padding; EOT follows block 2
        {1, {102400}},
        {0, {}},  // no data block at all: EOT right after block 0
    };
    for (const auto& c : cases) {
        const std::string bytes = PatternBytes(c.size);
        // The first step plays the device's whole answer: the status word, the file, the closing
        // block and the final status line with its prompt. The second step keeps the peer reading
        // until the host falls silent, so Received() holds every host byte.
        ScriptedPeer peer({{"GetLog 1\n" + DeviceFile("06121530.LOG", bytes) +
                            test::ClosingBlock() + "GetLog 0\n> "},
                           AfterHost(kUntilQuiet)});
        TransferLog log;
        // Transferred, not Done, is what a reply carrying a YMODEM batch ends with.
        EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", log.Call()).status,
                  CallStatus::Transferred)
            << c.size;
        EXPECT_EQ(log.completions, 1);
        EXPECT_EQ(log.data, bytes) << c.size;
        EXPECT_EQ(log.fileName, "06121530.LOG");
        EXPECT_EQ(log.percents, c.percents) << c.size;
        // No folder was given to Call, so each progress report must say the file goes to memory.
        for (const int32_t mode : log.modes) EXPECT_EQ(mode, ReceiveToMemory);
        // This rounds up to whole blocks: 1500 gives 2, 2048 gives 2, 1 gives 1 and 0 gives 0.
        const std::size_t blocks = (c.size + 1023) / 1024;
        // The host's full output is its command line, then the answers for the one file, then the
        // close of the batch, with nothing else between them.
        EXPECT_EQ(peer.Received(), "GetLog 0\n" + HostAnswersForFile(blocks) + kHostClosesBatch);
    }
}

TEST_F(YmodemReceive, TwoFileBatchInBothModes) {
    // The second file is 2000 bytes with different content from the first. A mix-up between the
    // two files would therefore show.
    const std::string first = PatternBytes(1500), second = PatternBytes(3000).substr(1000);
    const std::string batch =
        DeviceFile("A.WAV", first) + DeviceFile("B.WAV", second) + test::ClosingBlock();
    {
        ScriptedPeer peer({{"GetRecord 1\n" + batch + "GetRecord 0\n> "}});
        TransferLog log;
        // Passing a folder selects ReceiveToFile, so both files of the batch must be stored there.
        EXPECT_EQ(
            RunDeviceCommand(peer.Port(), "GetRecord 0\n", log.Call(300, Folder().c_str())).status,
            CallStatus::Transferred);
        EXPECT_EQ(ReadFile(folder_ / "A.WAV"), first);
        EXPECT_EQ(ReadFile(folder_ / "B.WAV"), second);
        // Exactly two entries means no partial or helper file remains after a successful batch.
        EXPECT_EQ(Entries(folder_), (std::set<std::string>{"A.WAV", "B.WAV"}));
        EXPECT_EQ(log.progressNames.front(), "A.WAV");
        EXPECT_EQ(log.progressNames.back(), "B.WAV");
        EXPECT_EQ(log.modes.front(), ReceiveToFile);
    }
    {
        ScriptedPeer peer({{"GetLog 1\n" + batch + "GetLog 0\n> "}});
        TransferLog log;
        EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", log.Call()).status,
                  CallStatus::Transferred);
        // Two files passed, yet the completion handler ran once.
        EXPECT_EQ(log.completions, 1);
        EXPECT_EQ(log.fileName, "B.WAV");  // only the last file reaches the handler
        EXPECT_EQ(log.data, second);
        EXPECT_EQ(log.modes.front(), ReceiveToMemory);
    }
}

// The number after "GetLog" decides the outcome. "1" and "01" announce a batch, while "1a" and "2"
// are refusals. A bare prompt is a plain reply, and a batch without its closing prompt still
// fails.
TEST_F(YmodemReceive, StatusWordDecidesWhetherABatchFollows) {
    const std::string batch = DeviceFile("T.LOG", PatternBytes(100)) + test::ClosingBlock();
    const struct {
        std::string reply;
        CallStatus result;
    } cases[] = {
        {"GetLog 1\n" + batch + "GetLog 0\n> ", kTransferred},
        {"GetLog 01\n" + batch + "GetLog 0\n> ", kTransferred},
        {"GetLog 1a\n> ", kFailed},
        {"GetLog 2\n> ", kFailed},
        {"> ", kDone},                                   // a reply without a transfer
        {"GetLog 1\n" + batch + "GetLog 0\n", kFailed},  // the closing prompt never came
    };
    for (const auto& c : cases) {
        ScriptedPeer peer({{c.reply}});
        TransferLog log;
        // The 200 ms timeout bounds how long the last case waits for the prompt that never
        // arrives.
        DeviceCall call = log.Call(200);
        call.completion = nullptr;  // the transfer's own result
        EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", call).status, c.result) << c.reply;
    }
}

TEST_F(YmodemReceive, ShortBlockZeroIsReadWholeAndItsDataBlocksAsShortBlocks) {
    // 300 bytes in 128-byte blocks give 42, 85 and then 384*100/300, which is 128, as the reported
    // percentages.
    const std::string bytes = PatternBytes(300);  // three 128-byte blocks, the last padded
    ScriptedPeer peer(
        {{"GetLog 1\n" + DeviceFile("S.LOG", bytes, kSoh) + test::ClosingBlock() + "GetLog 0\n> "},
         AfterHost(kUntilQuiet)});
    TransferLog log;
    EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", log.Call()).status,
              CallStatus::Transferred);
    EXPECT_EQ(log.data, bytes);
    EXPECT_EQ(log.percents, (std::vector<int32_t>{42, 85, 128}));
    EXPECT_EQ(peer.Received(), "GetLog 0\n" + HostAnswersForFile(3) + kHostClosesBatch);
}

TEST_F(YmodemReceive, DamagedOrMisnumberedBlockFailsAtOnceWithoutNak) {
    const std::string bytes = PatternBytes(3000);
    const std::string head = "GetLog 1\n" + test::HeaderBlock("T.LOG", "3000 1 100644 ") +
                             test::DataBlock(kStx, 1, std::string_view(bytes).substr(0, 1024));
    // The lambda builds data block 2 and flips bit 0x10 of one byte. Offset 2 is the complement,
    // 500 lies in the data and 1027 lies past the 1024 data bytes, in the CRC.
    auto damaged = [&](int at, uint8_t number = 2) {
        std::string block =
            test::DataBlock(kStx, number, std::string_view(bytes).substr(1024, 1024));
        block[static_cast<std::size_t>(at)] ^= 0x10;
        return block;
    };
    const struct {
        const char* name;
        std::string wire;
    } cases[] = {
        {"wrong CRC", head + damaged(1027)},
        {"wrong data", head + damaged(500)},
        {"wrong complement", head + damaged(2)},
        {"skips ahead", head + test::DataBlock(kStx, 3, "x")},
        {"goes back", head + test::DataBlock(kStx, 0, "x")},
        {"first block numbered 0", "GetLog 1\n" + test::HeaderBlock("T.LOG", "3000 1 100644 ") +
                                       test::DataBlock(kStx, 0, "x")},
        {"stray byte", head + "\x55"},
        {"short block type", head + test::DataBlock(kSoh, 2, "x")},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer({{c.wire}, AfterHost(kUntilQuiet)});
        TransferLog log;
        EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", log.Call(200)).status,
                  CallStatus::Failed)
            << c.name;
        EXPECT_EQ(log.completions, 0) << c.name;
        // The last good block is acknowledged, then the device is told to give the batch up.
        const std::string answered = peer.Received();
        // On failure the host sends two CAN bytes after its final ACK.
        EXPECT_TRUE(answered.ends_with(Control(kAck) + Control(kCan) + Control(kCan))) << c.name;
        EXPECT_EQ(answered.find(static_cast<char>(kNak)), std::string::npos) << c.name;
    }
}

// 4000 bytes give 1024*100/4000, which is 25 %, for block 1. So the cancel fires on the first data
// block's report.
TEST_F(YmodemReceive, ACancelIsAnsweredWithCan) {
    const std::string bytes = PatternBytes(4000);
    ScriptedPeer peer({{"GetLog 1\n" + DeviceFile("T.LOG", bytes)}, AfterHost(kUntilQuiet)});
    TransferLog log;
    log.abortAfterPercent = 25;  // the report after block 1
    EXPECT_EQ(RunDeviceCommand(peer.Port(), "GetLog 0\n", log.Call()).status,
              CallStatus::Cancelled);
    EXPECT_EQ(log.completions, 0);
    // A user's cancel sends a single CAN, after the host has acknowledged block 1. A failure sends
    // two.
    EXPECT_EQ(peer.Received(),
              "GetLog 0\n" + Control(kRequest) + Control(kAck) + Control(kAck) + Control(kCan));
}

TEST_F(YmodemReceive, BlockNumbersWrapFrom255ToZeroInAFileAbove256KiB) {
    // 20000 fixes make a file of more than 256 blocks. The one-byte block number must wrap from
    // 255 to 0 and still be accepted as the next block.
    SimProcess sim({"--trips", "1", "--fixes", "20000"});
    TransferLog log;
    // The larger file needs the longer 2000 ms timeout.
    ASSERT_EQ(RunDeviceCommand(sim.Port(), "GetLog 0\n", log.Call(2000)).status,
              CallStatus::Transferred);
    const sim::StoredFile trip = sim::MakeSyntheticTrip({1, 20000, 1});
    // Without this size the wrap would never be exercised, so the test stops here rather than
    // passing vacuously.
    ASSERT_GT(trip.bytes.size(), 256u * 1024u);
    EXPECT_EQ(log.fileName, trip.name);
    EXPECT_TRUE(log.data == std::string(trip.bytes.begin(), trip.bytes.end()));
    EXPECT_EQ(log.percents.back(), 100);  // 320016 bytes in 313 blocks: 313*1024*100/320016
    EXPECT_EQ(log.percents.front(), 0);   // block 1 is said at once, below 1 %
}

TEST_F(YmodemReceive, DeviceSendingShortBlocksIsReadAsShortBlocks) {
    // "--block 128" makes the simulator send short blocks for the data. 1616 bytes then need 13
    // blocks, and each moves the percentage, so each is reported.
    SimProcess sim({"--trips", "1", "--fixes", "100", "--block", "128"});
    TransferLog log;
    ASSERT_EQ(RunDeviceCommand(sim.Port(), "GetLog 0\n", log.Call()).status,
              CallStatus::Transferred);
    const sim::StoredFile trip = sim::MakeSyntheticTrip({1, 100, 1});
    EXPECT_TRUE(log.data == std::string(trip.bytes.begin(), trip.bytes.end()));
    EXPECT_EQ(log.percents.size(), 13u);  // 1616 bytes in 128-byte blocks
}

TEST_F(YmodemReceive, ReadFlashRomStoresEveryFileOfTheBatch) {
    SimProcess sim;
    TransferLog log;
    ASSERT_EQ(
        RunDeviceCommand(sim.Port(), "ReadFlashRom\n", log.Call(300, Folder().c_str())).status,
        CallStatus::Transferred);
    // Both files of the flash batch land in the folder under the device's names, and no other
    // entry appears.
    EXPECT_EQ(Entries(folder_), (std::set<std::string>{"flash.bin", "flash.txt"}));
    EXPECT_EQ(ReadFile(folder_ / "flash.bin").size(), 3000u);
    EXPECT_EQ(ReadFile(folder_ / "flash.txt"), "flash.bin 3000\n");
}

struct ReceiveFaultCase {
    const char* name;
    std::string fault;
    CallStatus result;
};

// This combines the temporary-folder fixture with the parameter, so fault cases share its SetUp
// and TearDown.
class YmodemReceiveFault : public YmodemReceive,
                           public testing::WithParamInterface<ReceiveFaultCase> {};

// Every fault either fails the transfer with nothing handed over, or is survived with the
// exact file: never a damaged file reported as success.
TEST_P(YmodemReceiveFault, FailsOrDeliversTheExactFile) {
    const ReceiveFaultCase& c = GetParam();
    SimProcess sim({"--trips", "1", "--fixes", "300", "--fault", c.fault});  // 5 blocks
    TransferLog log;
    // No folder is given, so the file goes to memory and the completion count shows whether
    // anything was handed over.
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetLog 0\n", log.Call(300)).status, c.result);
    const sim::StoredFile trip = sim::MakeSyntheticTrip({1, 300, 1});
    // On success the bytes must equal the simulator's own synthetic trip. On failure the handler
    // must never have run.
    if (c.result == kTransferred) {
        EXPECT_EQ(log.completions, 1);
        EXPECT_TRUE(log.data == std::string(trip.bytes.begin(), trip.bytes.end()));
    } else {
        EXPECT_EQ(log.completions, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, YmodemReceiveFault,
    testing::Values(ReceiveFaultCase{"BadCrc", "bad-crc:2", kFailed},
                    ReceiveFaultCase{"BadComplement", "bad-complement:3", kFailed},
                    ReceiveFaultCase{"SkippedBlock", "skip-block:2", kFailed},
                    ReceiveFaultCase{"RepeatedBlockIsAcknowledgedAgain", "repeat-block:2",
                                     kTransferred},
                    ReceiveFaultCase{"RepeatedLastBlock", "repeat-block:5", kTransferred},
                    ReceiveFaultCase{"Stall", "stall:2", kFailed},
                    ReceiveFaultCase{"Cancel", "cancel:2", kFailed},
                    ReceiveFaultCase{"Garbage", "garbage:4", kFailed},
                    ReceiveFaultCase{"SizeLarger", "size-larger", kFailed},
                    ReceiveFaultCase{"SizeSmaller", "size-smaller", kFailed},
                    ReceiveFaultCase{"SizeNegative", "size-negative", kFailed},
                    ReceiveFaultCase{"SizeHuge", "size-huge", kFailed},
                    ReceiveFaultCase{"BrokenEndOfFileHandshake", "broken-eot", kFailed},
                    ReceiveFaultCase{"EmptyNameIsNoFile", "file-name:", kFailed},
                    ReceiveFaultCase{"DotDotName", "file-name:..", kFailed}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(YmodemReceive, UnplugFailsTheTransferAndTheNextCallCleanly) {
    // The trip is 16 + 300*16, which is 4816 bytes, in 5 blocks. Block 1 is 1024*100/4816, which
    // is 21 %, and block 2 is 42 %. Then the line drops.
    SimProcess sim({"--trips", "1", "--fixes", "300", "--fault", "unplug:2"});
    TransferLog log;
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetLog 0\n", log.Call(1000)).status,
              CallStatus::Failed);
    EXPECT_EQ(log.completions, 0);
    EXPECT_EQ(log.percents, (std::vector<int32_t>{21, 42}));  // two blocks, then the line died
    // The simulator's line stays gone, so even an identification afterwards ends Failed.
    EXPECT_EQ(RunDeviceCommand(sim.Port(), command_line::kIdentify, log.Call(1000)).status,
              CallStatus::Failed);
}

TEST_F(YmodemReceive, NamesFromTheDeviceCannotLeaveTheFolder) {
    const struct {
        const char* name;
        CallStatus result;
        std::set<std::string> stored;
    } cases[] = {
        {"../evil.LOG", kTransferred, {"evil.LOG"}},
        {"/etc/x", kTransferred, {"x"}},
        {"C:\\x", kTransferred, {"x"}},
        {"..\\..\\evil.LOG", kTransferred, {"evil.LOG"}},
        {"..", kFailed, {}},
        {"sub/", kFailed, {}},
        {"", kTransferred, {}},  // an empty name ends the batch: nothing to store
    };
    for (const auto& c : cases) {
        // "@GetRecord" limits the fault to that command.
        SimProcess sim({"--fault", std::string("file-name:") + c.name + "@GetRecord"});
        TransferLog log;
        EXPECT_EQ(
            RunDeviceCommand(sim.Port(), "GetRecord 0\n", log.Call(300, Folder().c_str())).status,
            c.result)
            << c.name;
        EXPECT_EQ(Entries(folder_), c.stored) << c.name;
        // The root must still hold only "inside", which proves no name climbed out of the folder.
        EXPECT_EQ(Entries(root_), std::set<std::string>{"inside"}) << c.name;
        // Stored files are removed so that the next case starts with an empty folder.
        for (const auto& name : c.stored) fs::remove(folder_ / name);
    }
}

TEST_F(YmodemReceive, ToFileFailsWhenTheFileCannotBeCreated) {
    SimProcess sim;
    TransferLog log;
    // This subfolder is never created, so the file cannot be opened and the transfer must fail. No
    // folder may appear as a side effect either.
    const std::string missing = (folder_ / "missing").string();
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetRecord 0\n", log.Call(300, missing.c_str())).status,
              CallStatus::Failed);
    EXPECT_EQ(Entries(folder_), std::set<std::string>{});
}

TEST_F(YmodemReceive, AFailedTransferLeavesAnOlderFileOfThatNameUntouched) {
    { std::ofstream(folder_ / "REC0.WAV", std::ios::binary) << "older"; }
    // One fault breaks the data mid-file, and the other breaks the end-of-file handshake after all
    // the data has arrived. In both cases the older file must keep its content.
    for (const char* fault : {"bad-crc:2@GetRecord", "broken-eot@GetRecord"}) {
        SimProcess sim({"--fault", fault});
        TransferLog log;
        EXPECT_EQ(
            RunDeviceCommand(sim.Port(), "GetRecord 0\n", log.Call(300, Folder().c_str())).status,
            CallStatus::Failed)
            << fault;
        EXPECT_EQ(ReadFile(folder_ / "REC0.WAV"), "older") << fault;
        EXPECT_EQ(Entries(folder_), std::set<std::string>{"REC0.WAV"}) << fault;
    }
    SimProcess sim;
    TransferLog log;
    // A clean transfer does replace the older file with the device's 2000 bytes, and leaves no
    // second entry.
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetRecord 0\n", log.Call(300, Folder().c_str())).status,
              CallStatus::Transferred);
    EXPECT_EQ(ReadFile(folder_ / "REC0.WAV").size(), 2000u);
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"REC0.WAV"});
}

TEST_F(YmodemReceive, EmptySlotIsARefusal) {
    // With one trip, slot 5 is empty and "x" is no slot number, so both requests are refused and
    // nothing is handed over.
    SimProcess sim({"--trips", "1"});
    TransferLog log;
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetLog 5\n", log.Call()).status, CallStatus::Failed);
    EXPECT_EQ(RunDeviceCommand(sim.Port(), "GetLog x\n", log.Call()).status, CallStatus::Failed);
    EXPECT_EQ(log.completions, 0);
}

// index x 1024 x 100 passes 2^31 from about 21 MB on; the percentage must not wrap.
TEST(ReportProgress, PercentOfLargeFilesIsExactAndReportedOnChangeOnly) {
    const struct {
        int64_t index;
        int32_t percent;
    } steps[] = {{10'000, 34}, {10'001, 34}, {20'000, 68}, {29'297, 100}};
    LinkContext context;
    TransferLog log;
    context.progress = &TransferLog::Progress;
    context.progressContext = &log;
    context.header.blockType = kStx;
    context.header.fileSize = 30'000'000;
    std::vector<int32_t> expected;
    for (const auto& step : steps) {
        context.blockCounter.blockNumber = static_cast<uint8_t>(step.index % 256);
        context.blockCounter.wrapBase = static_cast<int32_t>(step.index - step.index % 256);
        ReportProgress(context);
        // This mirrors the rule that a report repeats only when the percentage changes. Step
        // 10,001 stays at 34, so it adds nothing.
        if (expected.empty() || expected.back() != step.percent) expected.push_back(step.percent);
    }
    EXPECT_EQ(log.percents, expected);
}

}  // namespace
}  // namespace kvd
