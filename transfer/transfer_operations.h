// The device operations as command sequences: one "SetMode 1" per operation, then one
// command line per slot in ascending order, stopping at the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devicelink/devicelink.h"
#include "transfer/list_rows.h"

namespace kvd {

struct TransferSettings {
    std::string port;
    int32_t timeoutMs = kDefaultTimeoutMs;
    ProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    // The caller's request to stop the operation; every command of it is handed this one.
    const CancelRequest* cancel = nullptr;
};

// What the device's list showed at a slot whose command the device refused.
enum class SlotListing { Unknown, Empty, Listed };

struct OperationReport {
    CallStatus status = CallStatus::Done;  // of the command that ended the operation
    int slot = -1;        // the slot whose command failed; -1 for the mode switch or none
    std::string command;  // the command line that failed, without its line feed
    CallOutcome outcome;  // where that command stopped
    std::string logName;  // the log at that slot, by the device's list or its block 0; may be empty
    SlotListing listing = SlotListing::Unknown;  // for a refusal: what the list showed there

    bool Succeeded() const {
        return status == CallStatus::Done || status == CallStatus::Transferred;
    }
    bool Cancelled() const { return status == CallStatus::Cancelled; }
    // A report of a failure found before anything was sent.
    static OperationReport Failure(CallFailure failure) {
        OperationReport report;
        report.status = CallStatus::Failed;
        report.outcome.failure = failure;
        return report;
    }
};

// Asks the device for its log list: one row per slot.
OperationReport FetchLogList(const TransferSettings& settings, std::vector<RowEntry>& rows);

// Asks for a list with `listCommand` (command_line::kLogList, kRecordList): rowCount rows.
OperationReport FetchList(const TransferSettings& settings, const std::string& listCommand,
                          int rowCount, std::vector<RowEntry>& rows);

// Downloads the logs of `slots`, handing each to `handler` (the KML conversion) with `folder`.
OperationReport GetSelectedFiles(const TransferSettings& settings, std::span<const int> slots,
                                 const std::string& folder, CompletionCallback handler,
                                 void* handlerContext);

// What became of one slot of GetEachFile. The device refuses an empty slot, and may refuse
// others for reasons of its own. NotReceived: its transfer failed again when asked once more;
// the handler never saw it and the device still holds it.
enum class SlotStatus { Saved, Refused, NotSaved, NotReceived };

struct SlotResult {
    int slot = -1;
    SlotStatus status = SlotStatus::Saved;
    OperationReport report;  // the slot's failed command and the device's reply, unless Saved
};

// What GetEachFile tells as it goes, besides what it hands the handler. Called on its thread.
class SlotEvents {
  public:
    virtual ~SlotEvents() = default;
    // A log's transfer broke off; the link is brought back and the log asked for once more.
    virtual void OnRetry(const OperationReport& failed) { (void)failed; }
    // It broke off again: the log is left on the device and the next slot follows.
    virtual void OnGivenUp(const SlotResult& result) { (void)result; }
};

// Like GetSelectedFiles, but goes on past a slot the device refuses and past a log the
// handler could not save (the handler keeps its own record of why); `results` receives one
// entry per slot so handled. A transfer that breaks off (a garbled or missing block, the
// device's cancel) is asked for once more from its start after the link is brought back to
// the prompt; a second break leaves that log NotReceived and the run goes on. A failure of
// the link itself or a cancel request stops it: the report then says where. `rows` (the
// device's list, when read) names the logs in the reports; without it a refusal makes the
// list be asked for, so that an empty slot is told from a log the device would not send.
OperationReport GetEachFile(const TransferSettings& settings, std::span<const int> slots,
                            const std::string& folder, CompletionCallback handler,
                            void* handlerContext, std::vector<SlotResult>& results,
                            const std::vector<RowEntry>& rows = {}, SlotEvents* events = nullptr);

// Deletes the logs of `slots`. A refusal is told against `rows`, or against the list asked
// for after it when no rows are given.
OperationReport DeleteSelectedFiles(const TransferSettings& settings, std::span<const int> slots,
                                    const std::vector<RowEntry>& rows = {});

// Where a delete of `slots` stands after its report: the slots gone, the one whose line went
// out but whose answer never came (it may be gone too), and those never asked for.
struct DeleteProgress {
    std::vector<int> deleted;
    std::optional<int> unsure;
    std::vector<int> untried;
};
DeleteProgress SplitDeleteProgress(const OperationReport& report, std::span<const int> slots);

// Uploads a local file with an update command (command_line::kGpsDataUpdate, kVoiceDataUpdate).
// A file that is missing, unreadable, empty or too large fails before anything is sent.
OperationReport SendUpdateFile(const TransferSettings& settings, const std::string& commandLine,
                               const std::string& localPath);

// The checks SendUpdateFile makes before it sends anything; a failed report says why.
OperationReport CheckUpload(const std::string& localPath);

}  // namespace kvd
