// The one place where downloading, saving and deleting logs are wired together. The command
// line and the transfer window both drive it: they hand it every input (the port, the folder,
// the formats, the zone, the naming, the language, the cancel request) and follow it through
// an observer. What it decides, it decides for both: which logs the folder already holds,
// which files a log becomes, what the folder's record notes, and which logs may go from the
// device.
//
//   TransferJob job(inputs, observer);
//   const GetJobResult got = job.Get(slots, rows, DeleteAfterSaving::No);
//   const std::vector<RowEntry> unsaved = job.UnsavedAmong(rows, slots);  // ask first
//   const OperationReport deleted = job.Delete(slots);
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/cancel_request.h"
#include "gpslog/gpslog.h"
#include "gpslog/message_catalogue.h"
#include "transfer/list_rows.h"
#include "transfer/log_saver.h"
#include "transfer/saved_logs.h"
#include "transfer/transfer_operations.h"

namespace kvd {

struct JobInputs {
    std::string port;  // the device's port, as the device link opens it
    int32_t timeoutMs = kDefaultTimeoutMs;
    std::string folder = ".";  // the save folder, UTF-8
    OutputFormats formats = {};
    DocumentLocale documents = {};         // the zone and the language of the documents written
    bool nameByStart = false;              // files named by the log's start, not the device's name
    bool keepRaw = false;                  // each raw log beside its converted files
    bool keepUnconvertible = true;         // the raw bytes of a log that cannot be converted
    uint16_t language = kLangIdEnglishUs;  // of the messages it writes (the record's damage)
    IconReachability* icons = nullptr;     // null: the fallback icons, no network check
    const CancelRequest* cancel = nullptr;
    // How long noting a saved log waits while another program holds the folder's record.
    std::chrono::milliseconds recordWaitLimit{30000};
    // Tests only: stands in for SyncToDisk, which makes the saved files and the record
    // survive a power cut before any log goes from the device.
    std::function<bool(const std::filesystem::path& folder,
                       std::span<const std::filesystem::path> files, std::string& error)>
        syncToDisk = nullptr;
};

// How a job tells what it does, as it does it. Called on the job's thread.
class JobObserver {
  public:
    virtual ~JobObserver() = default;
    // The device link's progress of the log being transferred.
    virtual void OnTransferProgress(int32_t percent, const char* fileName, double elapsedSeconds,
                                    double estimatedTotalSeconds, int32_t mode) {
        (void)percent, (void)fileName, (void)elapsedSeconds, (void)estimatedTotalSeconds,
            (void)mode;
    }
    // Log `index` (from 1) of `count` has arrived whole; its conversion follows.
    virtual void OnLogArrived(int index, int count) { (void)index, (void)count; }
    // A log's transfer broke off (failed says where and why); it is asked for once more.
    virtual void OnTransferRetry(const OperationReport& failed) { (void)failed; }
    // It broke off again: log `index` (from 1) of `count` stays on the device, and the job
    // goes on with the next.
    virtual void OnLogNotReceived(const SlotResult& result, int index, int count) {
        (void)result, (void)index, (void)count;
    }
    virtual void OnConversionProgress(int32_t percent, const char* fileName) {
        (void)percent, (void)fileName;
    }
    // A log's files are written, or not (log says which and why).
    virtual void OnLogSaved(const SavedLog& log) { (void)log; }
    // A log's files are there but the record could not note it: it counts as new next time.
    virtual void OnRecordError(const std::string& error) { (void)error; }
    // Noting a log has waited a while for another program saving into the folder; notice
    // says so, in the job's language. The wait goes on until the cancel request or its limit.
    virtual void OnRecordWait(const std::string& notice) { (void)notice; }
    // A slot goes from the device after its log was saved and read back, or stays, and why.
    virtual void OnKeptOnDevice(int slot, const std::string& name, const std::string& why) {
        (void)slot, (void)name, (void)why;
    }
};

// For calls that report nothing along the way.
class NoJobObserver : public JobObserver {};

enum class DeleteAfterSaving { No, Yes };

struct GetJobResult {
    OperationReport report;  // of the download; where it stopped when it did not finish
    std::vector<SlotResult> slotResults;  // one per slot asked for and handled, in ascending order
    std::vector<SavedLog> logs;           // what became of each log that arrived, in the same order
    std::vector<std::string> recordErrors;  // logs written but not noted in the record
    std::string recordDamage;               // the record could not be read and was started afresh
    // With DeleteAfterSaving::Yes: the slots it asked the device to delete and how that went.
    std::vector<int> deleteTried;
    std::optional<OperationReport> deleteReport;

    // Every slot saved and noted, and the download went through.
    bool AllSaved() const;
    // Where the delete after saving stands: the slots gone, the one it cannot tell, the rest.
    DeleteProgress DeleteSteps() const;
    std::vector<int> Deleted() const { return DeleteSteps().deleted; }
};

class TransferJob {
  public:
    TransferJob(JobInputs inputs, JobObserver& observer);
    ~TransferJob();
    TransferJob(const TransferJob&) = delete;
    TransferJob& operator=(const TransferJob&) = delete;

    const JobInputs& Inputs() const { return inputs_; }

    // Why the folder cannot take the logs (not a folder, not writable), in the job's language;
    // nothing when it can. Asked before the device is, so that no download is lost to it.
    std::optional<std::string> FolderProblem() const;
    // Makes the folder when it is missing; why not, when it cannot be made. Called once the
    // device has answered, so that a run that finds no device leaves no folder behind. The
    // folders it made and that still hold nothing when the job ends are removed then: a get
    // that saved nothing leaves no new folder behind.
    std::optional<std::string> MakeFolder() const;

    // The device's list of logs: one row per slot.
    OperationReport FetchRows(std::vector<RowEntry>& rows) const;

    // The slots among `slots` whose logs the folder does not hold in the formats (the one
    // rule, by its cheap look); an empty slot stays in, so that asking for it is still said
    // to be a mistake. damage receives why the record could not be read, if it could not.
    std::vector<int> NewAmong(const std::vector<RowEntry>& rows, std::span<const int> slots,
                              std::string& damage) const;

    // Downloads the logs of `slots` and saves each into the folder at once, noting it in the
    // folder's record. Goes on past a slot the device refuses, a log that cannot be saved and
    // a log whose transfer breaks off twice (see GetEachFile); a failure of the link or the
    // cancel request stops it. `rows` is the device's list when it was read (needed to delete
    // after saving; it also names the logs in the reports). With DeleteAfterSaving::Yes, once every
    // log has been handled and nothing asked the run to stop, the logs that are saved in the
    // folder (their files read back against the record) and are what the device listed are
    // deleted from it, once their files and the record are synced to the disk.
    GetJobResult Get(std::span<const int> slots, const std::vector<RowEntry>& rows,
                     DeleteAfterSaving deleteAfter);

    // The logs among `slots` whose loss a delete would make final: those the folder does not
    // hold in the formats, its files read back. The user is asked first.
    std::vector<RowEntry> UnsavedAmong(const std::vector<RowEntry>& rows,
                                       std::span<const int> slots) const;

    // Deletes the logs of `slots`. Neither the cancel request nor anything else stops it
    // half-way: a half-done delete would leave the user guessing. `rows` (the list the slots
    // were chosen from) names a slot the device refuses.
    OperationReport Delete(std::span<const int> slots,
                           const std::vector<RowEntry>& rows = {}) const;

  private:
    struct Download;
    TransferSettings Settings() const;
    std::vector<int> SafeToDelete(const GetJobResult& result, const std::vector<RowEntry>& rows,
                                  const Download& download) const;

    JobInputs inputs_;
    JobObserver& observer_;
    mutable std::vector<std::string> madeFolders_;  // by MakeFolder, outermost first
};

}  // namespace kvd
