#include "transfer/transfer_operations.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "common/path_text.h"
#include "common/system_text.h"

namespace kvd {
namespace {

constexpr const char* kModeCommand = command_line::kSetMode;

// One exchange of an operation, under the operation's cancel request.
bool Exchange(const std::string& command, int slot, DeviceCall call,
              const TransferSettings& settings, OperationReport& report) {
    call.timeoutMs = settings.timeoutMs;
    call.cancel = settings.cancel;
    const CallOutcome outcome = RunDeviceCommand(settings.port, command, call);
    report.status = outcome.status;
    if (outcome.Succeeded()) return true;
    report.slot = slot;
    report.command = command.substr(0, command.find('\n'));
    report.outcome = outcome;
    report.logName = outcome.fileName;
    return false;
}

std::set<int> Ascending(std::span<const int> slots) { return {slots.begin(), slots.end()}; }

// A file the device would get nothing useful from fails before the device is told to expect
// one: an empty upload would replace its data with nothing.
}  // namespace

OperationReport CheckUpload(const std::string& localPath) {
    OperationReport report;
    CallOutcome& outcome = report.outcome;
    std::error_code code;
    const std::filesystem::path path = PathFromUtf8(localPath);
    const auto status = std::filesystem::status(path, code);
    if (status.type() == std::filesystem::file_type::not_found) {
        outcome.cause = FailureCause::FileMissing;
    } else if (code || status.type() == std::filesystem::file_type::directory) {
        outcome.cause = FailureCause::FileUnreadable;
        outcome.detail = code ? ErrorCodeText(code) : ErrnoText(EISDIR);
    } else if (std::ifstream in(path, std::ios::binary); !in) {
        outcome.cause = FailureCause::FileUnreadable;
        outcome.detail = ErrnoText(errno);
    } else if (const auto size = std::filesystem::file_size(path, code); code) {
        outcome.cause = FailureCause::FileUnreadable;
        outcome.detail = ErrorCodeText(code);
    } else if (size == 0) {
        outcome.cause = FailureCause::FileEmpty;
    } else if (size > static_cast<uintmax_t>(kMaxTransferSize)) {
        outcome.cause = FailureCause::FileTooLarge;
    } else {
        return report;
    }
    outcome.failure = CallFailure::Transfer;
    report.status = CallStatus::Failed;
    return report;
}

OperationReport FetchLogList(const TransferSettings& settings, std::vector<RowEntry>& rows) {
    return FetchList(settings, command_line::kLogList, kGpsLogRowCount, rows);
}

OperationReport FetchList(const TransferSettings& settings, const std::string& listCommand,
                          int rowCount, std::vector<RowEntry>& rows) {
    OperationReport report;
    if (!Exchange(kModeCommand, -1, {}, settings, report)) return report;
    std::string reply;
    DeviceCall call;
    call.replyOut = &reply;
    if (Exchange(listCommand, -1, call, settings, report)) rows = ApplyListReply(reply, rowCount);
    return report;
}

namespace {

// One log's download: progress to the caller's reporter, the file to its handler.
DeviceCall DownloadCall(const TransferSettings& settings, const std::string& folder,
                        CompletionCallback handler, void* handlerContext) {
    DeviceCall call;
    call.folder = folder.c_str();
    call.progress = settings.progress;
    call.progressContext = settings.progressContext;
    call.completion = handler;
    call.completionContext = handlerContext;
    return call;
}

}  // namespace

OperationReport GetSelectedFiles(const TransferSettings& settings, std::span<const int> slots,
                                 const std::string& folder, CompletionCallback handler,
                                 void* handlerContext) {
    OperationReport report;
    if (!Exchange(kModeCommand, -1, {}, settings, report)) return report;
    for (const int slot : Ascending(slots)) {
        const DeviceCall call = DownloadCall(settings, folder, handler, handlerContext);
        if (!Exchange(command_line::GetLog(slot), slot, call, settings, report)) break;
    }
    return report;
}

namespace {

// A transfer that broke off for a reason the next try may not meet: a block garbled, cut
// short or never sent, or the device giving the batch up. Not a line that is gone, the
// caller's cancel, or a lack of memory.
bool WorthAnotherTry(const OperationReport& report) {
    if (report.status != CallStatus::Failed || report.outcome.failure != CallFailure::Transfer)
        return false;
    switch (report.outcome.cause) {
        case FailureCause::None:
        case FailureCause::TimedOut:
        case FailureCause::BadData:
        case FailureCause::DeviceCancelled:
            return true;
        default:
            return false;
    }
}

bool IsRefusal(const OperationReport& report) {
    return report.status == CallStatus::Failed && report.outcome.failure == CallFailure::Refused &&
           report.slot >= 0;
}

const RowEntry* RowAt(const std::vector<RowEntry>& rows, int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= rows.size()) return nullptr;
    return &rows[static_cast<std::size_t>(slot)];
}

// The log of a failed slot command by the name the user saw in the list; the name its block 0
// gave when the list was not read.
void NameLog(OperationReport& report, const std::vector<RowEntry>& rows) {
    const RowEntry* row = RowAt(rows, report.slot);
    if (row != nullptr && !row->invalid) report.logName = row->name;
}

void NoteListing(OperationReport& report, const std::vector<RowEntry>& rows) {
    const RowEntry* row = RowAt(rows, report.slot);
    if (row == nullptr) return;
    report.listing = row->invalid ? SlotListing::Empty : SlotListing::Listed;
    NameLog(report, rows);
}

// The list as it stands, for telling refusals apart; empty when it cannot be read. The mode
// switch of the operation is still in force.
std::vector<RowEntry> ListNow(const TransferSettings& settings) {
    OperationReport ignored;
    std::string reply;
    DeviceCall call;
    call.replyOut = &reply;
    if (!Exchange(command_line::kLogList, -1, call, settings, ignored)) return {};
    return ApplyListReply(reply, kGpsLogRowCount);
}

// A broken batch can leave the device anywhere inside it; the next command needs its prompt.
// A cancel during this is seen by the next command, which then sends nothing.
void BackToPrompt(const TransferSettings& settings) {
    RecoverDeviceLink(settings.port, kRecoveryQuietMs, settings.cancel);
}

}  // namespace

OperationReport GetEachFile(const TransferSettings& settings, std::span<const int> slots,
                            const std::string& folder, CompletionCallback handler,
                            void* handlerContext, std::vector<SlotResult>& results,
                            const std::vector<RowEntry>& rows, SlotEvents* events) {
    OperationReport report;
    if (!Exchange(kModeCommand, -1, {}, settings, report)) return report;
    const auto download = [&](int slot, OperationReport& item) {
        const DeviceCall call = DownloadCall(settings, folder, handler, handlerContext);
        const bool ok = Exchange(command_line::GetLog(slot), slot, call, settings, item);
        if (!ok) NameLog(item, rows);
        return ok;
    };
    for (const int slot : Ascending(slots)) {
        OperationReport item;
        bool ok = download(slot, item);
        if (!ok && WorthAnotherTry(item)) {
            // The data block that broke is never answered with NAK: the transfer ends there,
            // and the log is asked for again from its start.
            if (events != nullptr) events->OnRetry(item);
            BackToPrompt(settings);
            const std::string firstName = item.logName;
            item = {};
            ok = download(slot, item);
            if (item.logName.empty()) item.logName = firstName;
            if (!ok && WorthAnotherTry(item)) {
                results.push_back({slot, SlotStatus::NotReceived, item});
                if (events != nullptr) events->OnGivenUp(results.back());
                BackToPrompt(settings);
                continue;
            }
        }
        if (ok) {
            results.push_back({slot, SlotStatus::Saved, {}});
            continue;
        }
        const CallFailure failure = item.outcome.failure;
        if (item.status == CallStatus::Failed &&
            (failure == CallFailure::Refused || failure == CallFailure::Completion)) {
            results.push_back(
                {slot, failure == CallFailure::Refused ? SlotStatus::Refused : SlotStatus::NotSaved,
                 item});
            continue;
        }
        return item;
    }
    const bool refused = std::any_of(results.begin(), results.end(), [](const SlotResult& r) {
        return r.status == SlotStatus::Refused;
    });
    if (refused) {
        const std::vector<RowEntry> listed = rows.empty() ? ListNow(settings) : rows;
        for (SlotResult& result : results)
            if (result.status == SlotStatus::Refused) NoteListing(result.report, listed);
    }
    return report;
}

OperationReport DeleteSelectedFiles(const TransferSettings& settings, std::span<const int> slots,
                                    const std::vector<RowEntry>& rows) {
    OperationReport report;
    if (!Exchange(kModeCommand, -1, {}, settings, report)) return report;
    for (const int slot : Ascending(slots)) {
        if (Exchange(command_line::DeleteLog(slot), slot, {}, settings, report)) continue;
        if (IsRefusal(report))
            NoteListing(report, rows.empty() ? ListNow(settings) : rows);
        else
            NameLog(report, rows);
        break;
    }
    return report;
}

DeleteProgress SplitDeleteProgress(const OperationReport& report, std::span<const int> slots) {
    DeleteProgress progress;
    const CallFailure failure = report.outcome.failure;
    // The line of the failed slot went out unless the port would not open, the line could not
    // be sent or a cancel came first; then only an answer would have told what the device did.
    const bool lineSent = failure != CallFailure::Open && failure != CallFailure::Unsendable &&
                          !(report.Cancelled() && report.outcome.bytesHeard == 0);
    for (const int slot : Ascending(slots)) {
        if (report.Succeeded() || (report.slot >= 0 && slot < report.slot))
            progress.deleted.push_back(slot);
        else if (slot != report.slot || !lineSent)
            progress.untried.push_back(slot);
        else if (failure != CallFailure::Refused)
            progress.unsure = slot;
    }
    return progress;
}

OperationReport SendUpdateFile(const TransferSettings& settings, const std::string& commandLine,
                               const std::string& localPath) {
    OperationReport report;
    if (report = CheckUpload(localPath); !report.Succeeded()) return report;
    const std::filesystem::path path = PathFromUtf8(localPath);
    const std::string name = PathToUtf8(path.filename());
    std::string folder = PathToUtf8(path.parent_path());
    if (folder.empty()) folder = ".";
    if (!Exchange(kModeCommand, -1, {}, settings, report)) return report;
    DeviceCall call;
    call.folder = folder.c_str();
    call.fileName = name.c_str();
    call.progress = settings.progress;
    call.progressContext = settings.progressContext;
    Exchange(commandLine, -1, call, settings, report);
    return report;
}

}  // namespace kvd
