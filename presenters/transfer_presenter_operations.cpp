// The transfer window's device operations: get, delete and the two uploads, each on a worker
// under the progress dialog while the opener's connection check is paused.
#include <algorithm>
#include <filesystem>

#include "common/path_text.h"
#include "devicelink/devicelink.h"
#include "gpslog/gpslog.h"
#include "presenters/desktop_texts.h"
#include "presenters/transfer_presenter.h"
#include "transfer/outcome_text.h"
#include "transfer/transfer_job.h"

namespace kvd {
namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// A failed delete may still have removed the logs before the one that failed, and the one
// whose answer never came.
bool MayHaveDeleted(const DeleteProgress& progress) {
    return !progress.deleted.empty() || progress.unsure.has_value();
}

}  // namespace

void TransferPresenter::BeginOperation() {
    if (check_ != nullptr) check_->PauseConnectionCheck();
    operationCancel_.Clear();
}

bool TransferPresenter::EndOperation() {
    if (check_ != nullptr && check_->ExitRequested()) {
        // An exit was asked for during the operation. An operation nested in another (the
        // list read again after a delete) ends first; the window closes once.
        if (!closed_) view_.CloseWindow();
        closed_ = true;
        return false;
    }
    if (check_ != nullptr) check_->ResumeConnectionCheck();
    return true;
}

void TransferPresenter::RunWithProgress(ProgressStyle style,
                                        const std::function<void()>& operation) {
    ProgressRun run(std::move(style), operationCancel_, context_.language);
    view_.RunProgress(run, operation);
    run.Join();
}

TransferSettings TransferPresenter::OperationSettings(ProgressRun* run) const {
    TransferSettings settings;
    settings.port = port_;
    settings.cancel = &operationCancel_;
    if (run != nullptr) {
        settings.progress = &ProgressRun::Report;
        settings.progressContext = run;
    }
    return settings;
}

void TransferPresenter::ShowResult(bool succeeded, MessageEntry okEntry, MessageEntry errorEntry,
                                   const std::string& detail) {
    view_.ShowMessage(Text(succeeded ? okEntry : errorEntry), detail);
}

void TransferPresenter::OnGet() {
    if (mode_ == ModeUpdate) {
        RunUpdate(TransferControl::PathEdit, path_, UploadKind::GpsPointData);
        return;
    }
    if (TickedRows().empty()) return;
    BeginOperation();
    RunGet();
    EndOperation();
}

// The progress dialog follows the job: one bar and one time left for all the logs, which log
// of how many it is on, and that log's own progress.
class TransferPresenter::GetProgress : public JobObserver {
  public:
    GetProgress(ProgressRun& run, const std::vector<int64_t>& sizes) : run_(run) {
        run_.SetItem(1, static_cast<int>(sizes.size()));
        run_.SetItemSizes(sizes);
    }
    void OnTransferProgress(int32_t percent, const char* fileName, double elapsedSeconds,
                            double estimatedTotalSeconds, int32_t mode) override {
        ProgressRun::Report(&run_, percent, fileName, elapsedSeconds, estimatedTotalSeconds, mode);
    }
    void OnLogArrived(int index, int count) override {
        run_.SetItem(std::min(index + 1, count), count);
    }
    // The bar would stand still at its last report: the dialog says what it waits for, and
    // its Cancel ends the wait.
    void OnRecordWait(const std::string& notice) override { run_.Notice(notice); }
    void OnLogNotReceived(const SlotResult&, int index, int count) override {
        run_.SetItem(std::min(index + 1, count), count);
    }

  private:
    ProgressRun& run_;
};

JobInputs TransferPresenter::JobFor(const std::string& folder) const {
    JobInputs inputs;
    inputs.port = port_;
    inputs.folder = folder;
    inputs.formats = formats_;
    inputs.language = context_.language;
    inputs.documents.language = context_.language;
    inputs.cancel = &operationCancel_;
    return inputs;
}

void TransferPresenter::RunGet() {
    const std::vector<int> selected = TickedRows();
    path_ = view_.Text(TransferControl::PathEdit);
    if (path_.empty()) {
        view_.ShowMessage(Text(MsgSelectFolder), {});
        return;
    }
    // Each log becomes a file per chosen format; one that cannot be converted is kept as the
    // device sent it, and the get goes on with the next. The folder's record learns of each
    // log saved, so that the window and `get --new` agree on what is new.
    JobInputs inputs = JobFor(path_);
    inputs.icons = context_.icons.get();
    NoJobObserver quiet;
    // Checked before the first download, so that a get does not fetch logs only to fail at
    // saving them; made only now that the device has answered with its list. It lives until
    // the get is over: the folders it made and the get left empty go with it.
    const TransferJob folderCheck(inputs, quiet);
    std::optional<std::string> problem = folderCheck.FolderProblem();
    if (!problem) problem = folderCheck.MakeFolder();
    if (problem) {
        view_.ShowMessage(Text(MsgGetDataError), *problem);
        return;
    }
    GetJobResult got;
    {
        ProgressRun run(ProgressStyle::Percent(), operationCancel_, context_.language);
        std::vector<int64_t> sizes;
        for (const int row : selected) sizes.push_back(rows_[static_cast<std::size_t>(row)].size);
        GetProgress progress(run, sizes);
        TransferJob job(inputs, progress);
        view_.RunProgress(run, [&] { got = job.Get(selected, rows_, DeleteAfterSaving::No); });
        run.Join();
    }

    std::vector<std::string> lines;
    bool allSaved = got.report.Succeeded();
    if (!got.recordDamage.empty()) lines.push_back(got.recordDamage);
    for (const SlotResult& result : got.slotResults) {
        if (result.status == SlotStatus::Refused || result.status == SlotStatus::NotReceived) {
            lines.push_back(DescribeSlotResult(result, inputs.port, inputs.language));
            allSaved = false;
        }
    }
    for (const SavedLog& log : got.logs) {
        if (!log.Succeeded() && log.result != SaveResult::Cancelled) allSaved = false;
        lines.push_back(DescribeSavedLog(log, inputs.language));
        lines.push_back(DescribeLogWarning(log, inputs.language));
    }
    // The files are there, but the log counts as new next time: not a get that went well.
    for (const std::string& error : got.recordErrors) lines.push_back(error);
    if (!got.recordErrors.empty()) allSaved = false;
    if (!got.report.Succeeded())
        lines.push_back(DescribeFailure(got.report, inputs.port, inputs.language));
    // Then every file written, by name: they are all in the folder the user can open.
    std::vector<std::string> written;
    for (const SavedLog& log : got.logs)
        for (const auto& file : log.written)
            written.push_back("    " + PathToUtf8(file.filename()));
    if (!written.empty()) {
        lines.emplace_back(Say(kTextFilesWritten, context_.language));
        lines.insert(lines.end(), written.begin(), written.end());
    }
    // The folder the get used, typed or dropped as it may be, is where the window opens next.
    if (const auto notKept = RememberFolder(path_)) lines.push_back(*notKept);
    // The list shows what is saved now before the box speaks of it.
    MarkNewRows();
    const std::string text = Text(allSaved ? MsgGetDataOk : MsgGetDataError);
    if (written.empty()) {
        view_.ShowMessage(text, JoinLines(lines));
    } else if (view_.ShowMessageOffering(text, JoinLines(lines),
                                         std::string(Say(kTextOpenFolder, context_.language)))) {
        view_.OpenFolder(path_);
    }
}

void TransferPresenter::OnUpdateVoice() {
    RunUpdate(TransferControl::VoicePathEdit, voicePath_, UploadKind::VoiceData);
}

bool TransferPresenter::ConfirmUpload(const UploadFacts& facts) {
    // What is replaced by what, and for how long the line is busy; a file that does not look
    // like this kind of data is asked about once more.
    const std::string no(Say(kTextCancel, context_.language));
    if (!view_.Ask(UploadQuestion(facts, context_.language),
                   std::string(Say(kTextReplace, context_.language)), no))
        return false;
    return facts.usualExtension ||
           view_.Ask(UnusualExtensionQuestion(facts, context_.language),
                     std::string(Say(kTextSendAnyway, context_.language)), no);
}

void TransferPresenter::RunUpdate(TransferControl edit, std::string& path, UploadKind kind) {
    BeginOperation();
    path = view_.Text(edit);
    if (path.empty()) {
        view_.ShowMessage(Text(MsgSelectFile), {});
        EndOperation();
        return;
    }
    // A file the device cannot take is said before anything is asked or sent.
    UploadFacts facts;
    if (const OperationReport checked = DescribeUpload(kind, path, facts); !checked.Succeeded()) {
        ShowResult(false, MsgUpdateOk, MsgUpdateError,
                   DescribeFailure(checked, port_, context_.language));
        EndOperation();
        return;
    }
    if (!ConfirmUpload(facts)) {
        EndOperation();
        return;
    }
    OperationReport report;
    {
        ProgressRun run(ProgressStyle::Percent(), operationCancel_, context_.language);
        const TransferSettings settings = OperationSettings(&run);
        view_.RunProgress(
            run, [&] { report = SendUpdateFile(settings, UploadCommand(kind), facts.path); });
        run.Join();
    }
    ShowResult(
        report.Succeeded(), MsgUpdateOk, MsgUpdateError,
        report.Succeeded() ? std::string() : DescribeFailure(report, port_, context_.language));
    EndOperation();
}

void TransferPresenter::OnDelete() {
    const std::vector<int> selected = TickedRows();
    if (selected.empty()) return;
    BeginOperation();
    RunDelete();
    EndOperation();
}

void TransferPresenter::RunDelete() {
    const std::vector<int> selected = TickedRows();
    NoJobObserver quiet;
    const TransferJob job(JobFor(view_.Text(TransferControl::PathEdit)), quiet);
    // A log never saved is gone for good once deleted: ask first, for those only.
    const std::vector<RowEntry> unsaved = job.UnsavedAmong(rows_, selected);
    if (!unsaved.empty() &&
        !view_.Ask(UnsavedDeleteQuestion(unsaved, job.Inputs().folder, job.Inputs().language),
                   std::string(Say(kTextDelete, context_.language)),
                   std::string(Say(kTextCancel, context_.language))))
        return;

    // The dialog says a delete cannot be interrupted, and it cannot: neither the user nor
    // the program's end stops it half-way.
    OperationReport report;
    RunWithProgress(ProgressStyle::Endless(Text(MsgWaitNoAbortDelete), false),
                    [&] { report = job.Delete(selected, rows_); });
    const DeleteProgress progress = SplitDeleteProgress(report, selected);
    std::vector<std::string> lines;
    if (!report.Succeeded()) {
        // What failed, then which logs are already gone and which are still there.
        lines.push_back(DescribeFailure(report, job.Inputs().port, job.Inputs().language));
        const std::vector<std::string> steps =
            DescribeDeleteProgress(progress, rows_, job.Inputs().language);
        lines.insert(lines.end(), steps.begin(), steps.end());
    }
    // The folder the delete judged by is where the window opens next.
    if (const auto notKept = RememberFolder(job.Inputs().folder)) lines.push_back(*notKept);
    ShowResult(report.Succeeded(), MsgDeleteOk, MsgDeleteError, JoinLines(lines));
    // The list never shows a log that is gone; it is asked for again as a fresh operation.
    if (MayHaveDeleted(progress) && !(check_ != nullptr && check_->ExitRequested())) RefreshList();
}

}  // namespace kvd
