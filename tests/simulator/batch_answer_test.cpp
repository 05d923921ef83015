// What kvd2730-sim does with the host's bytes inside a YMODEM batch, in both line models: the
// host's cancel, garbled answers to a block it sends, and line noise where a block of an
// upload should start. Afterwards the device must answer a command again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "devicelink/ymodem_block.h"
#include "support/raw_port.h"
#include "support/sim_process.h"
#include "test_support.h"

namespace kvd {
namespace {

using test::Ms;

// Tests send this as the command that must still work once a batch is over.
const std::string kEcho = "Echo KVD-2730\n";
// A command is echoed, then answered, then prompted. The tests compare this whole text, so any
// status line or batch prompt left in front of it makes them fail.
const std::string kEchoReply = "Echo KVD-2730\nKVD-2730\n> ";
// Every download and upload case runs once for each line model, which is passed to the simulator
// as --line.
const char* const kModels[] = {"strict", "lenient"};

// For example, Bytes(kCan, 2) gives the pair of CAN bytes that the cases use as the host's cancel.
std::string Bytes(uint8_t byte, std::size_t count = 1) {
    return std::string(count, static_cast<char>(byte));
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// This is true only for a long STX block of exactly kLongBlockLength bytes that carries the given
// number and whose complement byte and CRC both match, so a corrupted frame fails the assertion.
bool IsBlock(const std::string& block, uint8_t number) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    return block.size() == kLongBlockLength && bytes[0] == kStx && bytes[1] == number &&
           BlockComplementMatches(bytes) && BlockCrcMatches(bytes);
}

struct BatchHostStep {
    std::string bytes;
    // The test sleeps for this long before writing the step, so the step reaches the device apart
    // from the bytes written before it.
    Ms pauseBefore{0};
};

struct DownloadCase {
    const char* name;
    std::vector<BatchHostStep> afterBlock1;  // the host's answer to data block 1, and what follows
    int resends;                             // times the device sends block 1 again
    std::string journal;                     // between "GetLog 0" and the final Echo
};

// The journal gets one such line for each stray 0x45 byte the host sends inside a batch.
const std::string kSent45 = "[batch: host sent 45]\n";

// GarbledPastTheResendLimit sends eleven 0x45 bytes in one write. The first ten each make the
// device send block 1 again (resends 10). The eleventh gives the batch up, so the journal holds
// eleven kSent45 lines and then "given up".
const DownloadCase kDownloadCases[] = {
    {"CanCan", {{Bytes(kCan, 2)}, {kEcho}}, 0, "[batch: host cancelled]\n"},
    // The byte after a lone CAN starts the next command and must not be lost.
    {"CanThenCommand", {{Bytes(kCan)}, {kEcho, Ms(20)}}, 0, "[batch: host cancelled]\n"},
    {"GarbledAnswer",
     {{"\x45"}, {Bytes(kCan, 2), Ms(50)}, {kEcho}},
     1,
     kSent45 + "[batch: host cancelled]\n"},
    {"GarbledPastTheResendLimit",
     {{Repeat("\x45", 11)}, {kEcho}},
     10,
     Repeat(kSent45, 11) + "[batch: given up]\n"},
};

// gtest prints a failing case by its name and not by its bytes.
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class DownloadAnswer : public testing::TestWithParam<std::tuple<const char*, DownloadCase>> {};

TEST_P(DownloadAnswer, StopsOrResendsAndServesTheNextCommand) {
    const auto& [model, c] = GetParam();
    test::TempDir dir;
    const auto journal = dir.path() / "journal";
    test::SimProcess sim(
        {"--trips", "1", "--fixes", "200", "--line", model, "--journal", journal.string()});
    test::RawPort port(sim.Port());

    port.Write("SetMode 1\n");
    ASSERT_EQ(port.ReadUntil("> "), "SetMode 1\nSetMode 0\n> ");
    // Until the batch starts, the device's answer here ends at "GetLog 1" with no prompt. The host
    // then sends kRequest, reads block 0 and acknowledges it, and block 1 follows.
    port.Write("GetLog 0\n");
    ASSERT_EQ(port.ReadUntil("GetLog 1\n"), "GetLog 0\nGetLog 1\n");
    port.Write(Bytes(kRequest));
    ASSERT_TRUE(IsBlock(port.Read(kLongBlockLength), 0));
    port.Write(Bytes(kAck));
    const std::string block1 = port.Read(kLongBlockLength);
    ASSERT_TRUE(IsBlock(block1, 1));

    // Each step is written only after block 1 has been read whole, so each byte the host sends is
    // an answer to block 1.
    for (const BatchHostStep& step : c.afterBlock1) {
        std::this_thread::sleep_for(step.pauseBefore);
        port.Write(step.bytes);
    }
    // With resends 10, the test reads ten block lengths and expects block 1 repeated byte for byte
    // ten times. With resends 0, it reads nothing.
    const std::size_t resent = kLongBlockLength * static_cast<std::size_t>(c.resends);
    EXPECT_EQ(port.Read(resent), Repeat(block1, c.resends));
    EXPECT_EQ(port.ReadUntil("> "), kEchoReply);  // no status line, no prompt of the batch
    // Any byte the device sends before 200 ms of quiet would be a leftover from the batch.
    EXPECT_EQ(port.ReadUntilQuiet(Ms(200)), "");

    sim.Stop();
    EXPECT_EQ(test::ReadWholeText(journal), "SetMode 1\nGetLog 0\n" + c.journal + kEcho);
}

// Test names take the form "<model>_<case>", for example strict_CanCan.
INSTANTIATE_TEST_SUITE_P(VirtualDevice, DownloadAnswer,
                         testing::Combine(testing::ValuesIn(kModels),
                                          testing::ValuesIn(kDownloadCases)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param)) + "_" +
                                    std::get<1>(row.param).name;
                         });

// An upload as the host plays it: what it sends and what the device must answer.
struct Exchange {
    // The bytes are written in one write.
    std::string send;
    // Exactly this many bytes are read back and compared.
    std::string expect;
};

struct UploadCase {
    std::string name;
    std::vector<Exchange> script;
    std::string journal;  // after "UpdateGpsDataX"
    bool stored;          // the file arrived whole
};

// The data is copied in after the head. The rest of the type's data field is padded with SUB, and
// FrameBlock frames the block by type and number. The result is cut to BlockLength(type), so an
// SOH block comes out shorter than the array it was built in.
std::string Framed(uint8_t type, uint8_t number, const std::string& data) {
    std::array<uint8_t, kLongBlockLength> block{};
    std::copy(data.begin(), data.end(), block.begin() + kBlockHead);
    std::fill(block.begin() + kBlockHead + static_cast<std::ptrdiff_t>(data.size()),
              block.begin() + static_cast<std::ptrdiff_t>(kBlockHead + BlockDataLength(type)),
              kSub);
    FrameBlock(block.data(), type, number);
    return {block.begin(), block.begin() + static_cast<std::ptrdiff_t>(BlockLength(type))};
}

// A header is always a full STX block. Header("", "") is the empty header that ends the batch.
std::string Header(const std::string& name, const std::string& fields) {
    std::array<uint8_t, kLongBlockLength> block{};
    FrameHeaderBlock(block.data(), kStx, name, fields);
    return {block.begin(), block.end()};
}

// The content is 100 bytes, the size that the header's fields give.
const std::string kContent(100, 'g');

std::vector<UploadCase> UploadCases() {
    const Exchange start{"UpdateGpsDataX\n", "UpdateGpsDataX\nUpdateGpsDataX 1\nC"};
    const Exchange header{Header("gps.dat", "100 0 100644 "), Bytes(kAck)};
    // Any stray byte at a block start is answered with a single NAK, and ten of them in a row give
    // the batch up.
    const Exchange stray{"\x45", Bytes(kNak)};
    const Exchange echo{kEcho, kEchoReply};
    // In the first case, a stray byte comes before the header and another before block 1, hence
    // two kSent45 lines. The first EOT is NAKed. The second is ACKed and followed by "C", which
    // asks for the next header. The empty header then ends the batch with "UpdateGpsDataX 0".
    return {
        {"StrayBytesAtBlockStartsAreNaked",
         {start,
          stray,
          header,
          stray,
          {Framed(kSoh, 1, kContent), Bytes(kAck)},
          {Bytes(kEot), Bytes(kNak)},
          {Bytes(kEot), Bytes(kAck) + "C"},
          {Header("", ""), Bytes(kAck) + "UpdateGpsDataX 0\n> "},
          echo},
         kSent45 + kSent45 + kEcho,
         true},
        {"TenStrayBytesGiveTheBatchUp",
         {start, {Repeat("\x45", 10), Bytes(kNak, 10)}, echo},
         Repeat(kSent45, 10) + "[batch: given up]\n" + kEcho,
         false},
        {"CanCanAtABlockStart",
         {start, header, {Bytes(kCan, 2), ""}, echo},
         "[batch: host cancelled]\n" + kEcho,
         false},
    };
}

void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

class UploadLineNoise : public testing::TestWithParam<std::tuple<const char*, UploadCase>> {};

TEST_P(UploadLineNoise, AnswersAsTheDeviceDoes) {
    const auto& [model, c] = GetParam();
    test::TempDir dir;
    const auto journal = dir.path() / "journal";
    const auto store = dir.path() / "store";
    // The store is created up front so that is_empty can check it even when nothing was stored.
    std::filesystem::create_directory(store);
    test::SimProcess sim(
        {"--line", model, "--journal", journal.string(), "--store", store.string()});
    test::RawPort port(sim.Port());
    // Each answer is read whole before the next send, so the host never runs ahead of the device.
    for (std::size_t i = 0; i < c.script.size(); ++i) {
        port.Write(c.script[i].send);
        EXPECT_EQ(port.Read(c.script[i].expect.size()), c.script[i].expect) << "exchange " << i;
    }
    EXPECT_EQ(port.ReadUntilQuiet(Ms(200)), "");

    sim.Stop();
    EXPECT_EQ(test::ReadWholeText(journal), "UpdateGpsDataX\n" + c.journal);
    // A cancelled or abandoned upload must leave no file, not even a partial gps.dat.
    if (c.stored) {
        EXPECT_EQ(test::ReadWholeText(store / "gps.dat"), kContent);
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(store));
    }
}

INSTANTIATE_TEST_SUITE_P(VirtualDevice, UploadLineNoise,
                         testing::Combine(testing::ValuesIn(kModels),
                                          testing::ValuesIn(UploadCases())),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param)) + "_" +
                                    std::get<1>(row.param).name;
                         });

}  // namespace
}  // namespace kvd
