// The job's get against the virtual device: a log whose transfer breaks off costs that log one
// more try, not the run, and the device's journal shows exactly what was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "gpslog/message_catalogue.h"
#include "support/sim_process.h"
#include "test_support.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;

// How often the device was asked for each slot, from its journal.
std::vector<int> GetLogCounts(const fs::path& journal, int slots) {
    std::vector<int> counts(static_cast<std::size_t>(slots));
    std::ifstream in(journal, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        for (int k = 0; k < slots; ++k)
            if (line == "GetLog " + std::to_string(k)) ++counts[static_cast<std::size_t>(k)];
    return counts;
}

class Watcher : public JobObserver {
  public:
    std::vector<OperationReport> retries;
    std::vector<int> notReceived;  // the slots, with their place among the logs
    std::vector<std::pair<int, int>> places;
    std::function<void()> onProgressAfterRetry;

    void OnTransferProgress(int32_t, const char*, double, double, int32_t) override {
        if (!retries.empty() && onProgressAfterRetry) onProgressAfterRetry();
    }
    void OnLogArrived(int index, int count) override { places.emplace_back(index, count); }
    void OnTransferRetry(const OperationReport& failed) override { retries.push_back(failed); }
    void OnLogNotReceived(const SlotResult& result, int index, int count) override {
        notReceived.push_back(result.slot);
        places.emplace_back(index, count);
    }
};

struct Bench {
    explicit Bench(std::vector<std::string> fault) {
        std::vector<std::string> args{"--trips", "3",         "--fixes",
                                      "300",     "--journal", journal().string()};
        args.insert(args.end(), fault.begin(), fault.end());
        sim = std::make_unique<test::SimProcess>(args);
        inputs.port = sim->Port();
        inputs.timeoutMs = 300;
        inputs.folder = (dir.path() / "out").string();
        inputs.cancel = &cancel;
    }
    fs::path journal() const { return dir.path() / "journal"; }

    test::TempDir dir;
    std::unique_ptr<test::SimProcess> sim;
    CancelRequest cancel;
    JobInputs inputs;
};

const std::vector<int> kAllThree{0, 1, 2};

// Lists the device's three logs, makes the folder and gets them all, as the window's get does.
GetJobResult GetAllThree(TransferJob& job, std::vector<RowEntry>& rows) {
    EXPECT_TRUE(job.FetchRows(rows).Succeeded());
    EXPECT_FALSE(job.MakeFolder());
    return job.Get(kAllThree, rows, DeleteAfterSaving::No);
}

TEST(TransferJobGet, ALogWhoseTransferBreaksOffIsAskedForOnceMore) {
    struct Case {
        const char* name;
        std::vector<std::string> fault;
        std::vector<SlotStatus> statuses;  // slots 0, 1, 2
        std::vector<int> asked;            // GetLog lines for slots 0, 1, 2
    };
    using S = SlotStatus;
    const Case cases[] = {
        {"bad block once",
         {"--fault", "bad-crc:3@GetLog 1", "--fault-once"},
         {S::Saved, S::Saved, S::Saved},
         {1, 2, 1}},
        {"bad block every time",
         {"--fault", "bad-crc:3@GetLog 1"},
         {S::Saved, S::NotReceived, S::Saved},
         {1, 2, 1}},
        {"bad block every time, last log",
         {"--fault", "bad-crc:3@GetLog 2"},
         {S::Saved, S::Saved, S::NotReceived},
         {1, 1, 2}},
        {"bad block every time, first log",
         {"--fault", "bad-complement:1@GetLog 0"},
         {S::NotReceived, S::Saved, S::Saved},
         {2, 1, 1}},
        {"device cancels once",
         {"--fault", "cancel:2@GetLog 0", "--fault-once"},
         {S::Saved, S::Saved, S::Saved},
         {2, 1, 1}},
        {"stray byte once",
         {"--fault", "garbage:2@GetLog 1", "--fault-once"},
         {S::Saved, S::Saved, S::Saved},
         {1, 2, 1}},
        {"block cut short once",
         {"--fault", "stall:2@GetLog 1", "--fault-once"},
         {S::Saved, S::Saved, S::Saved},
         {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.fault);
        Watcher watcher;
        TransferJob job(bench.inputs, watcher);
        std::vector<RowEntry> rows;
        const GetJobResult got = GetAllThree(job, rows);

        EXPECT_TRUE(got.report.Succeeded());
        EXPECT_EQ(GetLogCounts(bench.journal(), 3), c.asked);
        ASSERT_EQ(got.slotResults.size(), 3u);
        std::vector<std::string> unsaved;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(got.slotResults[k].status, c.statuses[k]) << k;
            if (c.statuses[k] == S::NotReceived) {
                unsaved.push_back(rows[k].name);
                EXPECT_EQ(got.slotResults[k].report.logName, rows[k].name);
            }
        }
        EXPECT_EQ(got.AllSaved(), unsaved.empty());
        // What was saved is the whole of each log as listed, read back from the folder.
        std::vector<std::string> unsavedNow;
        for (const RowEntry& row : job.UnsavedAmong(rows, kAllThree))
            unsavedNow.push_back(row.name);
        EXPECT_EQ(unsavedNow, unsaved);
        // One retry per log that broke, named by the device's list, and the count goes on.
        ASSERT_EQ(watcher.retries.size(), 1u);
        const int retried = static_cast<int>(
            std::find_if(c.asked.begin(), c.asked.end(), [](int n) { return n == 2; }) -
            c.asked.begin());
        EXPECT_EQ(watcher.retries[0].slot, retried);
        EXPECT_EQ(watcher.retries[0].logName, rows[static_cast<std::size_t>(retried)].name);
        EXPECT_EQ(watcher.places, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    }
}

// A port that is gone is not asked again: the run stops there and says which log it took.
TEST(TransferJobGet, AnUnplugStopsTheRunAtOnceAndNamesTheLog) {
    Bench bench({"--fault", "unplug:2@GetLog 1"});
    bench.inputs.timeoutMs = 600000;  // an unplug must not wait for the time-out
    Watcher watcher;
    TransferJob job(bench.inputs, watcher);
    std::vector<RowEntry> rows;
    const GetJobResult got = GetAllThree(job, rows);

    EXPECT_FALSE(got.report.Succeeded());
    EXPECT_EQ(got.report.slot, 1);
    EXPECT_EQ(got.report.outcome.cause, FailureCause::Disconnected);
    EXPECT_EQ(DescribeFailure(got.report, bench.inputs.port, kLangIdEnglishUs),
              "slot 1 (" + rows[1].name + "): the device was disconnected");
    EXPECT_TRUE(watcher.retries.empty());
    EXPECT_EQ(GetLogCounts(bench.journal(), 3), (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(got.slotResults.size(), 1u);
    EXPECT_EQ(got.slotResults[0].status, SlotStatus::Saved);
}

// Without the list, the name comes from the log's own block 0.
TEST(TransferJobGet, WithoutTheListTheBrokenLogIsNamedByItsBlockZero) {
    Bench bench({"--fault", "bad-crc:3@GetLog 1"});
    Watcher watcher;
    TransferJob job(bench.inputs, watcher);
    ASSERT_FALSE(job.MakeFolder());
    const std::vector<int> slots{1};
    const GetJobResult got = job.Get(slots, {}, DeleteAfterSaving::No);
    std::vector<RowEntry> rows;
    ASSERT_TRUE(job.FetchRows(rows).Succeeded());
    ASSERT_EQ(got.slotResults.size(), 1u);
    EXPECT_EQ(got.slotResults[0].status, SlotStatus::NotReceived);
    EXPECT_EQ(DescribeSlotResult(got.slotResults[0], bench.inputs.port, kLangIdEnglishUs),
              "slot 1 (" + rows[1].name +
                  "): the transfer was garbled at block 2; not received in two tries, the log "
                  "stays on the device");
}

// A cancel while the log is asked for the second time ends the run there, as any cancel does.
TEST(TransferJobGet, ACancelDuringTheRetryEndsTheRun) {
    Bench bench({"--fault", "bad-crc:3@GetLog 1", "--fault-once"});
    Watcher watcher;
    watcher.onProgressAfterRetry = [&] { bench.cancel.Request(); };
    TransferJob job(bench.inputs, watcher);
    ASSERT_FALSE(job.MakeFolder());
    const std::vector<int> slots{0, 1, 2};
    const GetJobResult got = job.Get(slots, {}, DeleteAfterSaving::No);

    EXPECT_TRUE(got.report.Cancelled());
    EXPECT_EQ(got.report.slot, 1);
    EXPECT_EQ(watcher.retries.size(), 1u);
    EXPECT_EQ(GetLogCounts(bench.journal(), 3), (std::vector<int>{1, 2, 0}));
    // Slot 0's file and nothing half-made (the record of saved logs stays beside them).
    std::vector<std::string> files = test::NamesIn(bench.inputs.folder);
    std::erase_if(files,
                  [](const std::string& name) { return name.rfind(".kvd2730-saved", 0) == 0; });
    EXPECT_EQ(files.size(), 1u);
}

}  // namespace
}  // namespace kvd
