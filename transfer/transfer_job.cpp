/*
 * Wires one run's download, saving, record-keeping and delete together for the command line and
 * the window alike. Get loads the folder's record, hands it to a LogSaver and a RecordedDownload
 * inside a Download, and lets GetEachFile call Download::Complete for each log that arrives;
 * Complete hashes the bytes and passes them on to be saved and noted. Only after the whole
 * download went through and was not cancelled does SafeToDelete re-read the record and pick slots,
 * whose files are then synced before Delete runs. Slot results, saved logs and arrivals must line
 * up one to one, in slot order.
 */
#include "transfer/transfer_job.h"

#include <algorithm>

#include "common/atomic_file.h"
#include "common/path_text.h"
#include "transfer/recorded_download.h"
#include "transfer/save_folder.h"
#include "transfer/saved_in_folder.h"

namespace kvd {
namespace {

// Every file the run saved and the record, as the disk must hold them before a delete.
std::vector<std::filesystem::path> FilesToKeep(const GetJobResult& result,
                                               const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const SavedLog& log : result.logs)
        files.insert(files.end(), log.written.begin(), log.written.end());
    // The record's own file is flushed too, since SafeToDelete judged each log against it.
    files.push_back(folder / kSavedLogsFileName);
    return files;
}

}  // namespace

// What one Get does with each log that arrives: counted, saved, noted in the record, and
// remembered by its size and hash so that a later delete knows what came.
struct TransferJob::Download final : SlotEvents {
    // One per call of Complete, in call order, so that arrivals[k] belongs to result.logs[k] in
    // SafeToDelete.
    struct Arrival {
        uint64_t size = 0;
        uint64_t hash = 0;
        bool noted = true;  // the record took it
    };

    // count is the number of slots asked for; arrived is shared by onArrived and OnGivenUp, so
    // arrivals and give-ups share one running index.
    Download(const TransferJob& owner, SaveOptions options, SavedLogRecord& record, int logs)
        : job(owner), saver(std::move(options)), count(logs) {
        recorded.saver = &saver;
        recorded.record = &record;
        // Pre-increment makes the first log index 1.
        recorded.onArrived = [this] { job.observer_.OnLogArrived(++arrived, count); };
        recorded.onRecordError = [this](const std::string& error) {
            job.observer_.OnRecordError(error);
        };
        saver.onSaved = [this](const SavedLog& log) { job.observer_.OnLogSaved(log); };
    }

    // A CompletionCallback; context is the Download.
    static int32_t Complete(void* context, const uint8_t* data, int32_t size, const char* folder,
                            const char* fileName) {
        auto& download = *static_cast<Download*>(context);
        // A null buffer or a size of zero or less gives an empty span, which is still hashed and
        // pushed, so arrivals stay one per call.
        const std::span<const uint8_t> bytes(
            data, data != nullptr && size > 0 ? static_cast<std::size_t>(size) : 0);
        download.arrivals.push_back({bytes.size(), LogContentHash(bytes)});
        // noted is judged by whether this call added a record error: 2 errors before and 3 after
        // gives noted false.
        const std::size_t errors = download.recorded.recordErrors.size();
        const int32_t result =
            RecordedDownload::Complete(&download.recorded, data, size, folder, fileName);
        download.arrivals.back().noted = download.recorded.recordErrors.size() == errors;
        return result;
    }

    static void Progress(void* context, int32_t percent, const char* fileName, double elapsed,
                         double estimate, int32_t mode) {
        static_cast<Download*>(context)->job.observer_.OnTransferProgress(percent, fileName,
                                                                          elapsed, estimate, mode);
    }

    // Unlike Progress, the context here is the TransferJob itself, as Get sets
    // options.progressContext.
    static void Conversion(void* context, int32_t percent, const char* fileName) {
        static_cast<const TransferJob*>(context)->observer_.OnConversionProgress(percent, fileName);
    }

    void OnRetry(const OperationReport& failed) override { job.observer_.OnTransferRetry(failed); }
    // Counted as handled, so that the logs after it keep their place in "log k of n".
    void OnGivenUp(const SlotResult& result) override {
        job.observer_.OnLogNotReceived(result, ++arrived, count);
    }

    const TransferJob& job;
    LogSaver saver;
    RecordedDownload recorded;
    std::vector<Arrival> arrivals;
    int count = 0;
    int arrived = 0;
};

// Any record error fails it even when every file was written; with no slots and a succeeded report
// it is true.
bool GetJobResult::AllSaved() const {
    if (!report.Succeeded() || !recordErrors.empty()) return false;
    const bool slotsSaved =
        std::all_of(slotResults.begin(), slotResults.end(),
                    [](const SlotResult& slot) { return slot.status == SlotStatus::Saved; });
    return slotsSaved && std::all_of(logs.begin(), logs.end(),
                                     [](const SavedLog& log) { return log.Succeeded(); });
}

DeleteProgress GetJobResult::DeleteSteps() const {
    // No delete ran, so there are no steps to split.
    if (!deleteReport) return {};
    return SplitDeleteProgress(*deleteReport, deleteTried);
}

TransferJob::TransferJob(JobInputs inputs, JobObserver& observer)
    : inputs_(std::move(inputs)), observer_(observer) {}

// Only folders MakeFolder made are considered, and only those still empty are removed.
TransferJob::~TransferJob() { RemoveEmptyMadeFolders(madeFolders_); }

// Progress is left unset here; Get adds its own reporter to the copy it uses.
TransferSettings TransferJob::Settings() const {
    TransferSettings settings;
    settings.port = inputs_.port;
    settings.timeoutMs = inputs_.timeoutMs;
    settings.cancel = inputs_.cancel;
    return settings;
}

std::optional<std::string> TransferJob::FolderProblem() const {
    return SaveFolderProblem(inputs_.folder, inputs_.language);
}

std::optional<std::string> TransferJob::MakeFolder() const {
    return MakeSaveFolder(inputs_.folder, inputs_.language, &madeFolders_);
}

OperationReport TransferJob::FetchRows(std::vector<RowEntry>& rows) const {
    return FetchLogList(Settings(), rows);
}

std::vector<int> TransferJob::NewAmong(const std::vector<RowEntry>& rows,
                                       std::span<const int> slots, std::string& damage) const {
    // A damaged record loads empty, so every listed slot then counts as new.
    const SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(inputs_.folder), damage);
    std::vector<int> fresh;
    for (const int slot : slots) {
        // A slot outside the list or an empty row is kept in, so that the download itself reports
        // it.
        const bool listed = slot >= 0 && static_cast<std::size_t>(slot) < rows.size();
        if (!listed || rows[static_cast<std::size_t>(slot)].invalid ||
            IsNewLog(record, rows[static_cast<std::size_t>(slot)], inputs_.formats))
            fresh.push_back(slot);
    }
    return fresh;
}

GetJobResult TransferJob::Get(std::span<const int> slots, const std::vector<RowEntry>& rows,
                              DeleteAfterSaving deleteAfter) {
    GetJobResult result;
    SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(inputs_.folder), result.recordDamage);
    // The notice comes after a second of waiting; the bound comes from the inputs.
    record.SetLockWait({inputs_.cancel, std::chrono::milliseconds(1000), inputs_.recordWaitLimit,
                        inputs_.language,
                        [this](const std::string& notice) { observer_.OnRecordWait(notice); }});
    SaveOptions options;
    options.folder = inputs_.folder;
    options.icons = inputs_.icons;
    options.keepRaw = inputs_.keepRaw;
    options.keepUnconvertible = inputs_.keepUnconvertible;
    options.formats = inputs_.formats;
    options.locale = inputs_.documents;
    options.cancel = inputs_.cancel;
    options.record = &record;
    options.nameByStart = inputs_.nameByStart;
    options.progress = &Download::Conversion;
    // progressContext takes a plain void pointer; Conversion casts it back to const.
    options.progressContext = const_cast<TransferJob*>(this);
    // Lives on this stack frame for the whole of GetEachFile, whose callbacks hold pointers to it
    // and to record.
    Download download(*this, std::move(options), record, static_cast<int>(slots.size()));

    TransferSettings settings = Settings();
    settings.progress = &Download::Progress;
    settings.progressContext = &download;
    // The folder stays with the saver: the device link only hands the log over.
    result.report = GetEachFile(settings, slots, std::string(), &Download::Complete, &download,
                                result.slotResults, rows, &download);
    result.logs = download.saver.Logs();
    result.recordErrors = download.recorded.recordErrors;

    // A partial or cancelled download deletes nothing, even for logs that were saved.
    if (deleteAfter == DeleteAfterSaving::Yes && result.report.Succeeded() &&
        !IsCancelled(inputs_.cancel)) {
        result.deleteTried = SafeToDelete(result, rows, download);
        // The device's copy is the last one once deleted: what replaces it must be on disk.
        const std::filesystem::path folder = PathFromUtf8(inputs_.folder);
        // The inputs' replacement, when given, stands in for SyncToDisk.
        const auto syncFiles = inputs_.syncToDisk ? inputs_.syncToDisk : SyncToDisk;
        std::string error;
        // If the flush fails, every chosen slot stays on the device and deleteTried is emptied, so
        // no deleteReport is made.
        if (!result.deleteTried.empty() && !syncFiles(folder, FilesToKeep(result, folder), error)) {
            for (const int slot : result.deleteTried)
                observer_.OnKeptOnDevice(slot, rows[static_cast<std::size_t>(slot)].name,
                                         "its files cannot be flushed to the disk: " + error);
            result.deleteTried.clear();
        }
        if (!result.deleteTried.empty()) result.deleteReport = Delete(result.deleteTried, rows);
    }
    return result;
}

std::vector<int> TransferJob::SafeToDelete(const GetJobResult& result,
                                           const std::vector<RowEntry>& rows,
                                           const Download& download) const {
    std::string damage;
    // Read again from disk rather than reusing Get's copy, so the check goes by what the file
    // holds now, lines of other runs included.
    const SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(inputs_.folder), damage);
    // The handler ran once for each slot saved or not saved, in slot order; never for one the
    // device refused or whose transfer broke off.
    const auto reachedHandler = [](const SlotResult& slot) {
        return slot.status == SlotStatus::Saved || slot.status == SlotStatus::NotSaved;
    };
    const auto handled =
        std::count_if(result.slotResults.begin(), result.slotResults.end(), reachedHandler);
    // Handled slots, saved logs and arrivals must be equal in number to be paired by index; for
    // example 3 Saved and 1 NotSaved slot need 4 logs and 4 arrivals. Any mismatch or damage keeps
    // every slot.
    if (!damage.empty() || static_cast<std::size_t>(handled) != result.logs.size() ||
        result.logs.size() != download.arrivals.size()) {
        for (const SlotResult& slot : result.slotResults)
            observer_.OnKeptOnDevice(slot.slot, {}, "the saved logs cannot be checked");
        return {};
    }
    std::vector<int> safe;
    std::size_t k = 0;
    for (const SlotResult& slot : result.slotResults) {
        // A NotReceived slot is reported here, then skipped below with Refused ones, which are not
        // reported.
        if (slot.status == SlotStatus::NotReceived)
            observer_.OnKeptOnDevice(slot.slot, slot.report.logName, "not received");
        if (!reachedHandler(slot)) continue;
        // k advances only for slots that reached the handler, keeping the pairing with logs and
        // arrivals.
        const SavedLog& log = result.logs[k];
        const Download::Arrival& arrival = download.arrivals[k];
        ++k;
        const bool listed = slot.slot >= 0 && static_cast<std::size_t>(slot.slot) < rows.size();
        std::string why;
        // Checks run from the cheapest: saving, then noting, then a match with the device's list,
        // then the files on disk.
        if (slot.status != SlotStatus::Saved || !log.Succeeded())
            why = "not saved";
        else if (!arrival.noted)
            why = "not noted in the record of saved logs";
        else if (!listed || log.deviceName != rows[static_cast<std::size_t>(slot.slot)].name ||
                 static_cast<int64_t>(arrival.size) !=
                     rows[static_cast<std::size_t>(slot.slot)].size)
            why = "not what the device listed";
        else
            why = WhyNotSaved(record, {log.deviceName, arrival.size, arrival.hash}, inputs_.formats,
                              FileCheck::Content);
        if (why.empty())
            safe.push_back(slot.slot);
        else
            observer_.OnKeptOnDevice(slot.slot, log.deviceName, why);
    }
    return safe;
}

std::vector<RowEntry> TransferJob::UnsavedAmong(const std::vector<RowEntry>& rows,
                                                std::span<const int> slots) const {
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(inputs_.folder), damage);
    std::vector<RowEntry> unsaved;
    for (const int slot : slots) {
        // Slots outside the list and empty rows hold nothing to lose, so they are left out.
        if (slot < 0 || static_cast<std::size_t>(slot) >= rows.size()) continue;
        const RowEntry& row = rows[static_cast<std::size_t>(slot)];
        if (row.invalid) continue;
        // Its files are read back: a log is only as safe as what is on disk now.
        if (row.size < 0 || !IsSavedInFolder(record, {row.name, static_cast<uint64_t>(row.size)},
                                             inputs_.formats, FileCheck::Content))
            unsaved.push_back(row);
    }
    return unsaved;
}

OperationReport TransferJob::Delete(std::span<const int> slots,
                                    const std::vector<RowEntry>& rows) const {
    TransferSettings settings = Settings();
    // The cancel request is dropped so a delete cannot stop between slots.
    settings.cancel = nullptr;
    return DeleteSelectedFiles(settings, slots, rows);
}

}  // namespace kvd
