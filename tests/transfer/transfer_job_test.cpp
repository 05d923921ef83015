// The job both programs drive, where another program saves into the same folder and where a
// log goes from the device for good.
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "support/flock_command.h"
#include "support/sim_process.h"
#include "test_support.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

using namespace std::chrono_literals;

// Collects what the job tells it about waiting on the saved-logs record and about logs left on the
// device; the tests compare these lists word for word.
class WatchingObserver final : public JobObserver {
  public:
    std::vector<std::string> notices;
    std::vector<std::string> kept;
    // When set, every wait notice also requests this cancel, so the job's wait on the held record
    // ends by cancellation rather than by its limit.
    CancelRequest* cancelAtNotice = nullptr;

    void OnRecordWait(const std::string& notice) override {
        notices.push_back(notice);
        if (cancelAtNotice != nullptr) cancelAtNotice->Request();
    }
    // Each entry reads "slot name: why", the exact form the sync test expects.
    void OnKeptOnDevice(int slot, const std::string& name, const std::string& why) override {
        kept.push_back(std::to_string(slot) + " " + name + ": " + why);
    }
};

// Lists the device through its own FetchLogList call, not through the job, and keeps only rows not
// marked invalid, so a deleted or empty slot drops out; this shows which logs the device still
// holds.
std::vector<std::string> ListedNames(const std::string& port) {
    TransferSettings settings;
    settings.port = port;
    std::vector<RowEntry> rows;
    EXPECT_TRUE(FetchLogList(settings, rows).Succeeded());
    std::vector<std::string> names;
    for (const RowEntry& row : rows)
        if (!row.invalid) names.push_back(row.name);
    return names;
}

// Two cases share one setup: the wait is either cancelled from the notice or left to run out.
// Either way the record is not updated, so the log's files stay, the log is not deleted, and it
// still counts as new.
TEST(TransferJob, ARecordHeldByAnotherProgramIsSaidAndTheLogStaysNewAndOnTheDevice) {
    struct Case {
        const char* what;
        bool cancelWhenSaid;  // else the wait runs out
        std::string cause;
    };
    const Case cases[] = {
        {"cancelled", true, "the wait for another program that is saving into it was cancelled"},
        {"run out", false, "another program that is saving into it held the record for 1500 ms"},
    };
    for (const Case& c : cases) {
        test::SimProcess sim({"--trips", "1", "--fixes", "20"});
        test::TempDir dir;
        // A separate flock process holds the record's lock file before the job starts, so the
        // job's record update has to wait; the assert stops the case if the lock could not be
        // taken.
        const test::FlockCommand other(dir.path() / kSavedLogsLockName);
        ASSERT_TRUE(other.Holds()) << "the flock command of util-linux is needed";

        CancelRequest cancel;
        WatchingObserver observer;
        if (c.cancelWhenSaid) observer.cancelAtNotice = &cancel;
        JobInputs inputs;
        inputs.port = sim.Port();
        inputs.folder = PathToUtf8(dir.path());
        inputs.cancel = &cancel;
        // With an hour's limit, only the cancel from the notice can end the wait; with 1500 ms the
        // wait runs out, and that number reappears in the expected cause.
        inputs.recordWaitLimit = c.cancelWhenSaid ? 3600000ms : 1500ms;
        TransferJob job(inputs, observer);
        std::vector<RowEntry> rows;
        ASSERT_TRUE(job.FetchRows(rows).Succeeded());
        const int slots[] = {0};
        // Deletion after saving is requested, so the test also shows that a log whose record
        // update failed is not deleted.
        const GetJobResult got = job.Get(slots, rows, DeleteAfterSaving::Yes);

        EXPECT_EQ(observer.notices,
                  std::vector<std::string>{"waiting for another program that is saving into " +
                                           inputs.folder})
            << c.what;
        // Exactly one record error, for the one log, whose text names the folder, the log and the
        // case's cause.
        ASSERT_EQ(got.recordErrors.size(), 1u) << c.what;
        EXPECT_EQ(got.recordErrors[0], "the record of saved logs in " + inputs.folder +
                                           " was not updated for " + rows[0].name + ": " + c.cause +
                                           "; its files stay, and it counts as new next time")
            << c.what;
        // The files written stay; the device keeps the log the record does not hold.
        ASSERT_EQ(got.logs.size(), 1u) << c.what;
        ASSERT_FALSE(got.logs[0].written.empty()) << c.what;
        EXPECT_TRUE(std::filesystem::exists(got.logs[0].written[0])) << c.what;
        EXPECT_TRUE(got.Deleted().empty()) << c.what;
        // Clears the request made at the notice before the device is listed and the job is asked
        // again.
        cancel.Clear();
        // The device still lists slot 0's log, so no delete reached it.
        EXPECT_EQ(ListedNames(sim.Port()), std::vector<std::string>{rows[0].name}) << c.what;
        std::string damage;
        // Slot 0 is still new, because the record never took it in.
        EXPECT_EQ(job.NewAmong(rows, slots, damage), std::vector<int>{0}) << c.what;
    }
}

// Runs once with a sync that succeeds and once with one that fails: the logs are deleted only
// after a successful sync, and both are kept when it fails.
TEST(TransferJob, ALogGoesFromTheDeviceOnlyOnceItsFilesAreSyncedToTheDisk) {
    for (const bool syncWorks : {true, false}) {
        test::SimProcess sim({"--trips", "2", "--fixes", "20"});
        test::TempDir dir;
        WatchingObserver observer;
        JobInputs inputs;
        inputs.port = sim.Port();
        inputs.folder = PathToUtf8(dir.path());
        std::vector<std::filesystem::path> synced;
        std::vector<std::string> listedAtSync;
        // The hook records the files it is given and lists the device at that moment, which shows
        // that no delete came before the sync; when syncWorks is false it fails with an error text
        // that the kept reasons must quote.
        inputs.syncToDisk = [&](const std::filesystem::path& folder,
                                std::span<const std::filesystem::path> files, std::string& error) {
            EXPECT_EQ(folder, dir.path());
            synced.assign(files.begin(), files.end());
            listedAtSync = ListedNames(sim.Port());
            if (!syncWorks) error = "the disk is on fire";
            return syncWorks;
        };
        TransferJob job(inputs, observer);
        std::vector<RowEntry> rows;
        ASSERT_TRUE(job.FetchRows(rows).Succeeded());
        const int slots[] = {0, 1};
        const GetJobResult got = job.Get(slots, rows, DeleteAfterSaving::Yes);
        // Both logs are saved in both runs; a failed sync affects only the deletion.
        ASSERT_TRUE(got.AllSaved()) << syncWorks;

        // Every file saved and the record, while the device still held both logs.
        std::vector<std::filesystem::path> expected;
        for (const SavedLog& log : got.logs)
            expected.insert(expected.end(), log.written.begin(), log.written.end());
        // The record file is the last path synced, after each log's written files in the order of
        // got.logs.
        expected.push_back(dir.path() / kSavedLogsFileName);
        EXPECT_EQ(synced, expected) << syncWorks;
        EXPECT_EQ(listedAtSync, (std::vector<std::string>{rows[0].name, rows[1].name}));
        if (syncWorks) {
            EXPECT_EQ(got.Deleted(), (std::vector<int>{0, 1}));
            EXPECT_EQ(ListedNames(sim.Port()), std::vector<std::string>{});
        } else {
            // With the sync failed no delete is sent at all, so there is no delete report, and
            // each log gets a kept notice quoting the hook's error.
            EXPECT_FALSE(got.deleteReport.has_value());
            EXPECT_EQ(observer.kept,
                      (std::vector<std::string>{
                          "0 " + rows[0].name +
                              ": its files cannot be flushed to the disk: the disk is on fire",
                          "1 " + rows[1].name +
                              ": its files cannot be flushed to the disk: the disk is on fire"}));
            EXPECT_EQ(ListedNames(sim.Port()),
                      (std::vector<std::string>{rows[0].name, rows[1].name}));
        }
    }
}

}  // namespace
}  // namespace kvd
