/*
 * Runs the save-on-plug-in job and turns its outcome into the icon's notice. SaveNew lists the
 * device, picks the valid rows the save folder lacks, makes the folder, downloads them without
 * deleting, and tallies the saved and unsaved logs with the first cause; Notice reads only that
 * tally. The on/off choice lives in the settings under the start folder: it is read on
 * construction and written by SetOn.
 */
#include "presenters/auto_save.h"

#include <algorithm>

#include "transfer/default_paths.h"
#include "transfer/outcome_text.h"

namespace kvd {

AutoSave::AutoSave(DesktopContext context)
    : context_(std::move(context)), on_(ReadAutoSave(context_.startFolder)) {}

bool AutoSave::SetOn(bool on, std::string& error) {
    // Set before the write, so a settings file that cannot be written still leaves the choice in
    // force for this run.
    on_ = on;
    return WriteAutoSave(context_.startFolder, on, error);
}

AutoSaveOutcome AutoSave::SaveNew(const std::string& port, const CancelRequest& cancel,
                                  JobObserver* observer) const {
    const uint16_t language = context_.language;
    JobInputs inputs;
    inputs.port = port;
    inputs.folder = ReadSaveFolder(context_.startFolder);
    inputs.formats = ReadSaveFormats(context_.startFolder);
    inputs.language = language;
    inputs.documents.language = language;
    inputs.icons = context_.icons.get();
    inputs.cancel = &cancel;
    AutoSaveOutcome outcome;
    outcome.folder = inputs.folder;
    NoJobObserver quiet;
    // Without an observer the job reports to a local observer that ignores everything.
    TransferJob job(inputs, observer != nullptr ? *observer : quiet);

    std::vector<RowEntry> rows;
    const OperationReport listed = job.FetchRows(rows);
    if (!listed.Succeeded()) {
        // A listing that fails after a cancel counts as a stop, not a problem, so Notice stays
        // silent.
        outcome.stopped = cancel.IsRequested();
        if (!outcome.stopped) outcome.problem = DescribeFailure(listed, port, language);
        return outcome;
    }
    std::vector<int> held;
    for (std::size_t slot = 0; slot < rows.size(); ++slot)
        if (!rows[slot].invalid) held.push_back(static_cast<int>(slot));
    std::string damage;
    const std::vector<int> fresh = job.NewAmong(rows, held, damage);
    if (fresh.empty()) return outcome;  // a second plug-in: nothing to do, nothing to say

    // Checked before the first download, and made only now that the device has answered.
    std::optional<std::string> problem = job.FolderProblem();
    if (!problem) problem = job.MakeFolder();
    if (problem) {
        outcome.notSaved = static_cast<int>(fresh.size());
        outcome.problem = *problem;
        return outcome;
    }
    const GetJobResult got = job.Get(fresh, rows, DeleteAfterSaving::No);
    outcome.stopped = cancel.IsRequested();
    const auto note = [&outcome](const std::string& cause) {
        // Only the first cause is kept; later ones are dropped.
        if (outcome.problem.empty()) outcome.problem = cause;
    };
    for (const SlotResult& result : got.slotResults) {
        if (result.status != SlotStatus::Refused && result.status != SlotStatus::NotReceived)
            continue;
        ++outcome.notSaved;
        note(DescribeSlotResult(result, port, language));
    }
    for (const SavedLog& log : got.logs) {
        if (log.Succeeded()) {
            ++outcome.saved;
        } else if (log.result != SaveResult::Cancelled) {
            ++outcome.notSaved;
            note(DescribeSavedLog(log, language));
        }
    }
    // The files are there, but the log counts as new next time.
    for (const std::string& error : got.recordErrors) note(error);
    if (!got.report.Succeeded() && !outcome.stopped) {
        note(DescribeFailure(got.report, port, language));
        // The logs the broken link never reached were not saved either.
        const int reached = static_cast<int>(got.slotResults.size());
        // For example, with five fresh logs and a link that broke after three slot results, two
        // more are counted as not saved.
        outcome.notSaved += std::max(0, static_cast<int>(fresh.size()) - reached);
    }
    return outcome;
}

std::optional<std::string> AutoSave::Notice(const AutoSaveOutcome& outcome) const {
    const bool japanese = context_.language == kLangIdJapanese;
    // A stop with a problem set is not a failure; with nothing saved, it yields no notice.
    const bool failed = !outcome.stopped && !outcome.problem.empty();
    if (outcome.saved == 0 && !failed) return std::nullopt;
    const std::string& folder = outcome.folder;
    std::string text;
    if (outcome.saved > 0) {
        const std::string n = std::to_string(outcome.saved);
        text = japanese ? n + " 件のトリップを " + folder + " に保存しました"
                        : n + (outcome.saved == 1 ? " trip" : " trips") + " saved to " + folder;
    }
    if (!failed) return text;
    if (outcome.saved == 0)
        return japanese ? "新しいトリップを " + folder + " に保存できませんでした（" +
                              outcome.problem + "）"
                        : "New trips could not be saved to " + folder + ": " + outcome.problem;
    // At least one is named, because a problem can come from record errors that add to no count:
    // two saved with one record error reads "2 trips saved to F; 1 could not be saved: …".
    const std::string n = std::to_string(std::max(outcome.notSaved, 1));
    return japanese ? text + "。" + n + " 件は保存できませんでした（" + outcome.problem + "）"
                    : text + "; " + n + " could not be saved: " + outcome.problem;
}

}  // namespace kvd
