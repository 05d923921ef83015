// kvd2730-cli get: downloads logs and converts each to KML or GPX files at once.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/format_option.h"
#include "cli/progress_display.h"
#include "cli/standard_output.h"
#include "cli/zone_option.h"
#include "common/path_text.h"
#include "gpslog/gpslog.h"
#include "gpslog/message_catalogue.h"
#include "transfer/transfer_job.h"

namespace kvd::cli {
namespace {

// Option table for get. RunGet refuses "delete-saved" without "new", and with "-o -" it refuses
// "all", "new" and "keep-raw".
constexpr OptionSpec kGetOptions[] = {
    {"all", 'a', "", "every log the device holds"},
    {"output", 'o', "DIR",
     "folder for the converted files (default: the current folder); - for standard output"},
    kFormatOption,
    kNameOption,
    kZoneOption,
    kUtcOption,
    {"new", 0, "", "only the logs the folder does not hold yet"},
    {"keep-raw", 0, "", "also save each raw log beside its converted files"},
    {"delete-saved", 0, "",
     "with --new: then delete from the device each log whose files were written and read back"},
    {"help", 'h', "", "show this help"},
};

// The names of the files written go to standard output, one a line, for scripts; what went
// wrong with a log goes to standard error.
void PrintSaved(const SavedLog& log) {
    // Each written path is printed as UTF-8, and standard output is flushed right away so that a
    // script reading the pipe gets this log's file names before the job moves on.
    for (const auto& path : log.written) std::printf("%s\n", PathToUtf8(path).c_str());
    std::fflush(stdout);
    // Only a non-empty description is printed, so a log with nothing to report adds no error line.
    const std::string problem = DescribeSavedLog(log, kLangIdEnglishUs);
    // A cancelled conversion is told once, with the operation.
    if (!problem.empty() && log.result != SaveResult::Cancelled)
        std::fprintf(stderr, "kvd2730-cli: get: %s\n", problem.c_str());
    // The warning does not depend on the result, so even a saved log can add a warning line, named
    // by its device name.
    if (!log.warning.empty())
        std::fprintf(stderr, "kvd2730-cli: get: warning: %s: %s\n", log.deviceName.c_str(),
                     log.warning.c_str());
}

// Only the noun depends on n, and zero takes the plural: Count(1, "log saved", "logs saved") gives
// "1 log saved", Count(0, …) gives "0 logs saved".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2 logs saved, 1 saved in some formats only, 1 not converted (kept raw), 1 slot refused,
// 1 not received".
std::string Summary(const GetJobResult& got) {
    // The if-chain puts each log in at most one bucket, tested in order: Succeeded wins, then
    // converted with failed formats, then kept raw. Cancelled logs are counted nowhere, so they
    // never show up as "not saved".
    std::size_t saved = 0, someFormats = 0, keptRaw = 0, notSaved = 0, refused = 0, notReceived = 0;
    for (const SavedLog& log : got.logs) {
        if (log.Succeeded())
            ++saved;
        else if (log.result == SaveResult::Converted && !log.failedFormats.empty())
            ++someFormats;
        else if (log.result == SaveResult::KeptRaw)
            ++keptRaw;
        else if (log.result != SaveResult::Cancelled)
            ++notSaved;
    }
    // Slot results are counted apart from the logs. Each status adds to at most one of the two
    // counts, and other statuses add to neither.
    for (const SlotResult& result : got.slotResults) {
        refused += result.status == SlotStatus::Refused ? 1 : 0;
        notReceived += result.status == SlotStatus::NotReceived ? 1 : 0;
    }
    // The saved count always comes first, even at zero, and each other part is added only when
    // non-zero. For example, saved=2, keptRaw=1, refused=1 gives "2 logs saved, 1 not converted
    // (kept raw), 1 slot refused".
    std::string text = Count(saved, "log saved", "logs saved");
    if (someFormats) text += ", " + std::to_string(someFormats) + " saved in some formats only";
    if (keptRaw) text += ", " + std::to_string(keptRaw) + " not converted (kept raw)";
    if (notSaved) text += ", " + std::to_string(notSaved) + " not saved";
    if (refused) text += ", " + Count(refused, "slot refused", "slots refused");
    if (notReceived) text += ", " + std::to_string(notReceived) + " not received";
    // This counts record errors, not logs: a log whose files were written but not recorded is
    // counted both here and in its log bucket.
    if (!got.recordErrors.empty())
        text += ", " + std::to_string(got.recordErrors.size()) +
                " not noted in the record of saved logs";
    return text;
}

// The job's progress on standard error, the files it wrote on standard output.
class GetDisplay final : public JobObserver {
  public:
    // printSaved is false for the standard-output run, where the converted file itself goes to
    // standard output and printed paths would mix into it.
    GetDisplay(const DeviceSession& session, bool printSaved)
        : session_(session), progress_(stderr), printSaved_(printSaved) {}

    // Passes the job's transfer progress to the same static reporter that update uses as a plain
    // callback, with this object's progress line as the context.
    void OnTransferProgress(int32_t percent, const char* fileName, double elapsed, double estimate,
                            int32_t mode) override {
        ProgressDisplay::Report(&progress_, percent, fileName, elapsed, estimate, mode);
    }
    // Ends the transfer's progress line before the conversion says anything.
    void OnLogArrived(int, int) override { progress_.Finish(true); }
    // Not an error yet: the second try may bring the log.
    void OnTransferRetry(const OperationReport& failed) override {
        // The progress line is closed as failed first, so the retry text starts on a line of its
        // own.
        progress_.Finish(false);
        std::fprintf(stderr, "%s\n",
                     DescribeRetry(failed, session_.Settings().port, kLangIdEnglishUs).c_str());
    }
    // Said with the other slots that did not end saved, once the job is done.
    void OnLogNotReceived(const SlotResult&, int, int) override { progress_.Finish(false); }
    // Conversion progress goes to the same progress line that the transfer used.
    void OnConversionProgress(int32_t percent, const char* fileName) override {
        ProgressDisplay::ReportConversion(&progress_, percent, fileName);
    }
    void OnLogSaved(const SavedLog& log) override {
        // The conversion line is ended before any paths or problems are printed, so they do not
        // land on it.
        progress_.EndConversion();
        if (printSaved_) PrintSaved(log);
    }
    // The files are there, but the next --new will take this log again: the run failed.
    void OnRecordError(const std::string& error) override {
        // Only printed here; Summary counts the same errors again from the job's result.
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
    }
    // The files are written; only the record waits, and Ctrl-C ends that wait.
    void OnRecordWait(const std::string& notice) override {
        // This is a notice, not a failure; it does not change the exit status.
        std::fprintf(stderr, "kvd2730-cli: get: %s\n", notice.c_str());
    }
    // With an empty name the slot is given by number only.
    void OnKeptOnDevice(int slot, const std::string& name, const std::string& why) override {
        if (name.empty())
            std::fprintf(stderr, "kvd2730-cli: get: slot %d stays on the device: %s\n", slot,
                         why.c_str());
        else
            std::fprintf(stderr, "kvd2730-cli: get: slot %d (%s) stays on the device: %s\n", slot,
                         name.c_str(), why.c_str());
    }
    // Called by the runner after Get returns, with the job's success, to close whatever progress
    // line is still open.
    void Finish(bool succeeded) { progress_.Finish(succeeded); }

  private:
    // Held by reference, so the session must outlive the display; it is used only for the port
    // named in retry messages.
    const DeviceSession& session_;
    ProgressDisplay progress_;
    bool printSaved_;
};

// The slots that did not end saved: refused, or not received in two tries.
void PrintSlotProblems(const DeviceSession& session, const GetJobResult& got) {
    // Only Refused and NotReceived slots are printed here; other statuses print nothing.
    for (const SlotResult& result : got.slotResults)
        if (result.status == SlotStatus::Refused || result.status == SlotStatus::NotReceived)
            std::fprintf(stderr, "kvd2730-cli: get: %s\n", session.Describe(result).c_str());
}

// Builds the inputs that both get paths share; callers then set keepRaw or keepUnconvertible
// themselves. The icons pointer is borrowed, so the caller's object must stay alive while the job
// runs.
JobInputs InputsFor(const DeviceSession& session, const std::string& folder,
                    const OutputFormats& formats, bool nameByStart, const TimeZone& zone,
                    IconReachability* icons) {
    JobInputs inputs;
    inputs.port = session.Settings().port;
    inputs.timeoutMs = session.Settings().timeoutMs;
    // The job watches the interrupt flag that InstallInterruptHandler sets, so callers install the
    // handler before the job starts.
    inputs.cancel = &InterruptRequest();
    inputs.folder = folder;
    inputs.formats = formats;
    inputs.nameByStart = nameByStart;
    inputs.documents = {zone, ReadUserDefaultLangId()};
    inputs.icons = icons;
    return inputs;
}

// What the delete after saving did, on standard error; its exit status.
int ReportDeleted(const DeviceSession& session, const GetJobResult& got,
                  const std::vector<RowEntry>& rows) {
    // An interrupted run counts here too, even if the download report succeeded, and then nothing
    // is listed as deleted.
    if (!got.report.Succeeded() || IsCancelled(&InterruptRequest())) {
        std::fputs("kvd2730-cli: get: nothing deleted from the device\n", stderr);
        return kExitOk;  // the download's failure is the run's
    }
    // No delete report means no delete was attempted, so there is nothing to report.
    if (!got.deleteReport) return kExitOk;
    // Slot numbers index rows directly, so rows must be the list fetched before the job;
    // "delete-saved" requires "new", which always fetches it.
    for (const int slot : got.Deleted())
        std::fprintf(stderr, "deleted slot %d (%s)\n", slot,
                     rows[static_cast<std::size_t>(slot)].name.c_str());
    if (got.deleteReport->Succeeded()) return kExitOk;
    // ReportFailure prints the failure and gives the exit status that this function returns.
    const int exitCode = session.ReportFailure(*got.deleteReport, "get");
    // After a delete that stopped, which logs are gone (said above) and which stay.
    DeleteProgress rest = got.DeleteSteps();
    // The deleted slots were already printed above, so they are cleared to leave only the ones
    // that stay on the device.
    rest.deleted.clear();
    for (const std::string& line : DescribeDeleteProgress(rest, rows, kLangIdEnglishUs))
        std::fprintf(stderr, "kvd2730-cli: get: %s\n", line.c_str());
    return exitCode;
}

// One slot's log to standard output: converted in a scratch folder, no file left behind.
int GetToStandardOutput(const ParsedOptions& global, int slot, const OutputFormats& formats,
                        bool nameByStart, const TimeZone& zone) {
    std::string error;
    ScratchFolder scratch;
    // The scratch folder is made before the device is opened, so a failure here costs no device
    // session.
    if (!scratch.Make(error)) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
        return kExitFailure;
    }
    // Installed before the session opens, so the job's cancel flag sees interrupts for the whole
    // run.
    InstallInterruptHandler();
    DeviceSession session;
    if (!session.Open(global)) return kExitFailure;
    const auto icons = ChooseIconReachability(global.Has("offline"));
    JobInputs inputs =
        InputsFor(session, PathToUtf8(scratch.Path()), formats, nameByStart, zone, icons.get());
    inputs.keepUnconvertible = false;  // nowhere to keep it: the device still holds it
    // printSaved is false so that only the file's own bytes reach standard output.
    GetDisplay display(session, false);
    TransferJob job(inputs, display);
    const int slots[] = {slot};
    // There are no rows and no deletion: the job fetches just this one slot.
    const GetJobResult got = job.Get(slots, {}, DeleteAfterSaving::No);
    display.Finish(got.report.Succeeded());
    // A job-level failure returns the session's exit code before any per-slot messages are
    // printed.
    if (!got.report.Succeeded()) return session.ReportFailure(got.report, "get");
    PrintSlotProblems(session, got);
    // With one slot asked for, the last log, if any, is that slot's.
    const SavedLog* log = got.logs.empty() ? nullptr : &got.logs.back();
    if (log == nullptr || !log->Succeeded() || log->written.empty()) {
        if (log != nullptr && log->result != SaveResult::Cancelled)
            std::fprintf(stderr, "kvd2730-cli: get: %s\n",
                         DescribeSavedLog(*log, kLangIdEnglishUs).c_str());
        // A cancelled log gives kExitFailure without a line of its own. Any other failure, or no
        // log at all (log null, so the condition is false), gives kExitItemFailed.
        return log != nullptr && log->result == SaveResult::Cancelled ? kExitFailure
                                                                      : kExitItemFailed;
    }
    if (!log->warning.empty())
        std::fprintf(stderr, "kvd2730-cli: get: warning: %s: %s\n", log->deviceName.c_str(),
                     log->warning.c_str());
    // Only the first written file is copied; everything else in the scratch folder is dropped with
    // it.
    if (!CopyToStandardOutput(log->written.front(), error)) {
        std::fprintf(stderr, "kvd2730-cli: %s\n", error.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

std::span<const OptionSpec> GetOptions() { return kGetOptions; }

int RunGet(const ParsedOptions& global, const ParsedOptions& options) {
    std::vector<int> slots;
    std::string error;
    // Positionals are slot numbers; a bad one is a usage error.
    if (!ParseSlots(options.positionals, slots, error)) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
        return kExitUsage;
    }
    // Exactly one of a slot list or --all is needed. Empty with no --all gives true==true, and
    // slots with --all gives false==false; both fail.
    if (slots.empty() == !options.Has("all")) {
        std::fputs("kvd2730-cli get: name the slots to download, or --all\n", stderr);
        return kExitUsage;
    }
    // Formats, zone and name choice are all checked before any device or folder is touched.
    const std::optional<OutputFormats> formats = ParseFormats(options.Value("format"), error);
    if (!formats) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
        return kExitUsage;
    }
    const std::optional<TimeZone> zone = ParseZoneOptions(options, error);
    if (!zone) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
        return kExitUsage;
    }
    const std::optional<bool> nameByStart = ParseNameByStart(options.Value("name"), error);
    if (!nameByStart) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", error.c_str());
        return kExitUsage;
    }
    if (options.Has("delete-saved") && !options.Has("new")) {
        std::fputs("kvd2730-cli get: --delete-saved needs --new\n", stderr);
        return kExitUsage;
    }
    if (OutputIsStandardOutput(options)) {
        // --all is refused first; otherwise the slot count and formats are checked. new/keep-raw
        // is checked only when nothing else was wrong, so at most one mistake is printed.
        std::string mistake = options.Has("all") ? "-o - takes exactly one slot, not --all"
                                                 : CheckStandardOutputRun(slots.size(), *formats);
        if (mistake.empty() && (options.Has("new") || options.Has("keep-raw")))
            mistake = "-o - writes no file: it takes neither --new nor --keep-raw";
        if (!mistake.empty()) {
            std::fprintf(stderr, "kvd2730-cli get: %s\n", mistake.c_str());
            return kExitUsage;
        }
        PrepareStandardOutput();
        // slots.front() is safe: --all was excluded, so slots is non-empty after the check above.
        return GetToStandardOutput(global, slots.front(), *formats, *nameByStart, *zone);
    }
    // A folder we cannot write into fails now, not after a download it would lose.
    const std::string folder = options.Value("output").value_or(".");
    if (const auto problem = SaveFolderProblem(folder, kLangIdEnglishUs)) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", problem->c_str());
        // An unusable folder gives kExitFailure, not kExitUsage: the options themselves were
        // valid.
        return kExitFailure;
    }
    InstallInterruptHandler();
    DeviceSession session;
    if (!session.Open(global)) return kExitFailure;
    const auto icons = ChooseIconReachability(global.Has("offline"));
    JobInputs inputs = InputsFor(session, folder, *formats, *nameByStart, *zone, icons.get());
    // keepRaw applies only here, since the standard-output path never keeps raw files.
    inputs.keepRaw = options.Has("keep-raw");
    GetDisplay display(session, true);
    TransferJob job(inputs, display);
    // rows stays empty unless --all or --new fetches the list once; Get and ReportDeleted both use
    // it.
    std::vector<RowEntry> rows;
    if (options.Has("all") || options.Has("new")) {
        const OperationReport listed = job.FetchRows(rows);
        if (!listed.Succeeded()) return session.ReportFailure(listed, "get");
        if (options.Has("all")) {
            // The slot number is the row index; invalid rows are skipped. The list was empty
            // before this, since --all excludes named slots.
            for (std::size_t k = 0; k < rows.size(); ++k)
                if (!rows[k].invalid) slots.push_back(static_cast<int>(k));
            if (slots.empty()) {
                std::fputs("the device holds no logs\n", stderr);
                return kExitOk;
            }
        }
        if (options.Has("new")) {
            std::string damage;
            // Narrows the chosen slots to those the folder does not hold; a damaged record is
            // reported but does not stop the run.
            slots = job.NewAmong(rows, slots, damage);
            if (!damage.empty()) std::fprintf(stderr, "kvd2730-cli get: %s\n", damage.c_str());
            if (slots.empty()) {
                std::fputs("no new logs for this folder\n", stderr);
                return kExitOk;
            }
        }
    }
    // Made only now that the device has answered.
    if (const auto problem = job.MakeFolder()) {
        std::fprintf(stderr, "kvd2730-cli get: %s\n", problem->c_str());
        return kExitFailure;
    }

    const GetJobResult got = job.Get(
        slots, rows, options.Has("delete-saved") ? DeleteAfterSaving::Yes : DeleteAfterSaving::No);
    display.Finish(got.report.Succeeded());
    PrintSlotProblems(session, got);
    // A job failure gives kExitFailure; otherwise any log not saved gives kExitItemFailed.
    int exitCode = kExitOk;
    if (!got.report.Succeeded()) {
        session.ReportFailure(got.report, "get");
        exitCode = kExitFailure;
    } else if (!got.AllSaved()) {
        exitCode = kExitItemFailed;
    }
    if (options.Has("delete-saved")) {
        const int deleted = ReportDeleted(session, got, rows);
        // The delete's status only replaces kExitOk, so a download failure or item failure takes
        // precedence.
        if (deleted != kExitOk && exitCode == kExitOk) exitCode = deleted;
    }
    // Not an error line of its own: the errors above have each said what failed.
    if (slots.size() > 1 || exitCode != kExitOk)
        std::fprintf(stderr, "summary: %s\n", Summary(got).c_str());
    return exitCode;
}

}  // namespace kvd::cli
