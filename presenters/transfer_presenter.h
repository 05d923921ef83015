// The transfer window's decisions, without a toolkit: the mode's captions and controls, the
// list fetched from the device and its selection rules, the checks and warnings of get,
// delete and the two uploads, their result boxes in the user's language, and the window's
// end when the program is ending.
//
//   TransferPresenter presenter(view, ModeGpsLog, context, port, &startPresenter);
//   presenter.OnOpened();          // once the window shows: fetches the list
//   presenter.OnGet();             // and the other clicks, from the view
//
// The opener pauses its connection check through `check` while an operation talks to the
// device, asks IsSelecting() before its own probes, and stops an operation with
// CancelOperation() when the device is lost or the program ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/cancel_request.h"
#include "gpslog/gpslog.h"
#include "gpslog/message_catalogue.h"
#include "presenters/connection_check.h"
#include "presenters/desktop_context.h"
#include "presenters/progress_run.h"
#include "presenters/transfer_view.h"
#include "presenters/window_layout.h"
#include "transfer/list_rows.h"
#include "transfer/log_saver.h"
#include "transfer/transfer_job.h"
#include "transfer/transfer_operations.h"
#include "transfer/upload_question.h"

namespace kvd {

class TransferPresenter {
  public:
    // `port`: where the opener found the device.
    TransferPresenter(TransferView& view, TransferWindowMode mode, DesktopContext context,
                      std::string port, ConnectionCheck* check = nullptr);

    TransferWindowMode Mode() const { return mode_; }
    const DesktopContext& Context() const { return context_; }

    // The window is shown for the first time: its texts, its paths, then the list.
    void OnOpened();

    // The list's hooks: whether a row's box may be ticked, and a tick the user changed. Rows
    // are counted as the list shows them, in the order of the last SetRows.
    bool MayTick(int row) const;
    void OnRowTicked(int row, bool ticked);
    void OnSelectAll(bool checked);
    // A click on a column's heading sorts the list by it; a second click on the same heading
    // turns the order round.
    void OnHeadingClicked(ListColumn column);
    // The row the user selected (not ticked), or -1 for none: a saved log's outline is shown.
    void OnRowSelected(int row);

    void OnGet();  // in the update mode: upload the point data
    void OnUpdateVoice();
    void OnDelete();
    void OnSelect();
    void OnSelectVoice();
    // The save folder's field changed (typed, dropped, pasted): the "new" column follows the
    // folder in it. The view calls it once the field has stayed unchanged for
    // kPathSettleMs: a folder is typed a letter at a time, and each partial name would be
    // looked at (a network folder's name can take seconds to come to nothing).
    void OnPathEdited();
    static constexpr int kPathSettleMs = 300;
    // The format choice; `index` into FormatChoices().
    void OnFormatChosen(int index);

    // What the format choice offers, in order, and the formats a get saves now.
    static const std::vector<OutputFormats>& FormatChoices();
    const OutputFormats& Formats() const { return formats_; }

    // The GPS-log window's size at the start of SetLayout: as it was when it last closed, or
    // the design's. The view reports its size as it closes; a new size is kept in the settings.
    const layout::transfer::Placement& WindowPlacement() const { return placement_; }
    void OnWindowClosing(const layout::transfer::Placement& placement);

    // For the opener.
    bool IsSelecting() const { return selecting_.load(); }
    void CancelOperation() { operationCancel_.Request(); }

    // The rows as the device listed them (none when it holds no log) and the ticks, for the
    // front ends' tests.
    const std::vector<RowEntry>& Rows() const { return rows_; }
    // The device's slots of the rows ticked, in slot order.
    std::vector<int> TickedRows() const;
    // The device's slot of each row as the list shows it.
    const std::vector<int>& ShownOrder() const { return order_; }

  private:
    // A catalogue text in the user's language, as the view takes it.
    std::string Text(MessageEntry entry) const {
        return std::string(MessageText(entry, context_.language));
    }

    // A label's or a button's text, with its access key marked.
    void SetCaption(TransferControl control, const std::string& text);
    void RefreshList();
    // A list fresh from the device: every box unticked.
    void ShowRows();
    // What the save folder holds changed (another folder, other formats, a get): the "new"
    // marks and the trips again, the ticks kept.
    void MarkNewRows();
    void ReadFolderRecord();
    // Shows the rows in the order sorted by; rebuilt: the rows are sent again even when the
    // order stays.
    void PresentRows(bool rebuilt);
    int SlotOf(int shownRow) const;
    // A per-slot flag in the order the list shows the rows.
    std::vector<bool> InShownOrder(const std::vector<bool>& perSlot) const;
    // A folder a get or delete has used becomes the one the window opens with; a line for
    // the result box when it cannot be kept, else none.
    std::optional<std::string> RememberFolder(const std::string& folder) const;
    void EnableGetAndDelete(bool enable);

    void BeginOperation();
    // False when the window closed because the program is ending.
    bool EndOperation();
    // Runs `operation` on a worker under a progress dialog of `style`.
    void RunWithProgress(ProgressStyle style, const std::function<void()>& operation);
    TransferSettings OperationSettings(ProgressRun* run) const;

    class GetProgress;
    JobInputs JobFor(const std::string& folder) const;
    void RunGet();
    void RunUpdate(TransferControl edit, std::string& path, UploadKind kind);
    // Whether the user wants the device's data replaced by the file, asked with its facts.
    bool ConfirmUpload(const UploadFacts& facts);
    void RunDelete();
    void ShowResult(bool succeeded, MessageEntry okEntry, MessageEntry errorEntry,
                    const std::string& detail);

    TransferView& view_;
    TransferWindowMode mode_;
    DesktopContext context_;
    std::string port_;
    ConnectionCheck* check_;
    std::string path_;       // save folder (GPS logs) or point-data file (update)
    std::string voicePath_;  // voice-synthesis data file
    OutputFormats formats_;  // what a get saves logs in
    layout::transfer::Placement placement_;
    std::vector<RowEntry> rows_;
    std::vector<bool> ticks_;
    std::vector<bool> new_;
    std::vector<std::optional<TripFacts>> trips_;      // per slot: a saved log's trip
    std::vector<std::vector<OutlinePoint>> outlines_;  // per slot: a saved log's outline
    std::vector<int> order_;                           // the slot of each row shown
    std::optional<ListColumn> sortColumn_;
    bool ascending_ = true;
    std::optional<std::string> markedFolder_;  // the folder the "new" column speaks of
    bool deviceEmpty_ = false;                 // the device listed no log
    std::atomic<bool> selecting_{false};
    bool closed_ = false;            // the window was asked to close
    CancelRequest operationCancel_;  // of the operation running now
};

}  // namespace kvd
