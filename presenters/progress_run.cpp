/*
 * Runs one device operation on a worker thread and hands its progress to the UI thread. The
 * worker's reports and notices go into slots guarded by lock_. Only the first report since the
 * last OnWake wakes the UI; later ones overwrite the waiting report. OnWake empties the slots,
 * formats the texts and closes the view once the worker has finished. WholeRun folds the per-item
 * reports into one share of the whole run. Call SetItemSizes before Start, and Join after the
 * dialog closes.
 */
#include "presenters/progress_run.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/code_page.h"
#include "devicelink/devicelink.h"
#include "presenters/desktop_texts.h"

namespace kvd {
namespace {

// A file name from the device link, in the system's code page, as UTF-8.
std::string FileNameText(const std::string& fileName) {
    // A name that cannot be converted shows as an empty name.
    return CodePageToUtf8(fileName).value_or(std::string());
}

std::string Format(std::string_view format, std::string_view please, int32_t percent, double spent,
                   double left) {
    const std::string pattern(format);
    const std::string word(please);
    // The first call, with a null buffer, only measures the text. The catalogue's pattern is given
    // a string, an int and two doubles, in that order.
    const int length =
        std::snprintf(nullptr, 0, pattern.c_str(), word.c_str(), percent, spent, left);
    if (length < 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), pattern.c_str(), word.c_str(), percent, spent, left);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

WholeRun::WholeRun(const std::vector<int64_t>& sizes) {
    double known = 0;
    int knownCount = 0;
    for (const int64_t size : sizes)
        if (size > 0) {
            known += static_cast<double>(size);
            ++knownCount;
        }
    // Example: sizes {100, 0, 300} give known 400 over 2 items, so the unknown one counts as 200.
    // The weights are then {100, 200, 300}, with a total of 600. When no size is known, each item
    // weighs 1.
    const double unknown = knownCount > 0 ? known / knownCount : 1;
    for (const int64_t size : sizes) {
        weights_.push_back(size > 0 ? static_cast<double>(size) : unknown);
        total_ += weights_.back();
    }
}

WholeRun::Share WholeRun::Take(int index, int32_t percent, double elapsedSeconds,
                               double estimatedTotalSeconds) {
    // An index out of range, or a total of 0, returns the item's own numbers unchanged.
    if (index < 1 || static_cast<std::size_t>(index) > weights_.size() || total_ <= 0)
        return {percent, elapsedSeconds, estimatedTotalSeconds};
    // A new index, or an elapsed time that went backwards (the same item restarted), adds the last
    // elapsed time to spentBefore_.
    if (index != item_ || elapsedSeconds < itemElapsed_) {
        spentBefore_ += itemElapsed_;  // the next item, or this one tried again
        item_ = index;
    }
    itemElapsed_ = elapsedSeconds;
    const auto at = static_cast<std::size_t>(index - 1);
    double before = 0;
    for (std::size_t i = 0; i < at; ++i) before += weights_[i];
    const double current = weights_[at];
    const double after = total_ - before - current;
    const double done = before + current * percent / 100.0;
    // The link's estimate of this item, by its size, for each item still to come.
    const double itemLeft = std::max(0.0, estimatedTotalSeconds - elapsedSeconds);
    // Example with weights {100, 200, 300}: item 2 is at 50% after 10 s of an estimated 40 s. Then
    // done is 100 + 100 = 200, giving 33%. The time left is 30 + 40 / 200 × 300 = 90 s.
    const double left = itemLeft + estimatedTotalSeconds / current * after;
    const double elapsed = spentBefore_ + elapsedSeconds;
    // The small nudge stops a whole result, such as 100, from truncating to one less through
    // rounding error.
    return {static_cast<int32_t>(100.0 * done / total_ + 1e-9), elapsed, elapsed + left};
}

ProgressStyle ProgressStyle::Percent() { return {}; }

ProgressStyle ProgressStyle::Endless(std::string message, bool cancellable) {
    return {false, cancellable, std::move(message)};
}

ProgressRun::ProgressRun(ProgressStyle style, CancelRequest& cancel, uint16_t language)
    : style_(std::move(style)), language_(language), cancel_(cancel) {}

ProgressRun::~ProgressRun() { Join(); }

std::string ProgressRun::StartingText() const { return std::string(Say(kTextStarting, language_)); }

std::string ProgressRun::CancelText() const { return std::string(Say(kTextCancel, language_)); }

void ProgressRun::Start(ProgressView& view, Operation operation) {
    view_ = &view;
    // The lambda holds this, so the run must outlive the thread; the destructor joins it. The
    // final Post carries no report, only the end.
    worker_ = std::thread([this, operation = std::move(operation)] {
        if (operation) operation();
        Post(std::nullopt, true);
    });
}

void ProgressRun::Join() {
    if (worker_.joinable()) worker_.join();
}

bool ProgressRun::Finished() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return finished_;
}

void ProgressRun::Post(std::optional<Report_> report, bool finished) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (report) {
            // The item is stamped when the report is posted, so a SetItem made before the screen
            // draws does not relabel the report.
            report->index = itemIndex_;
            report->count = itemCount_;
        }
        if (report && whole_) {
            // Every report is taken, even those the screen never shows: the run's time is
            // the sum of its items'.
            const WholeRun::Share share =
                whole_->Take(itemIndex_, report->itemPercent, report->elapsedSeconds,
                             report->estimatedTotalSeconds);
            report->percent = share.percent;
            report->elapsedSeconds = share.elapsedSeconds;
            report->estimatedTotalSeconds = share.estimatedTotalSeconds;
        }
        // Any report still waiting is replaced.
        if (report) latest_ = std::move(report);
        if (finished) finished_ = true;
        wake = !wakePending_;
        wakePending_ = true;
    }
    // One wake-up per report taken: the rest only replace the waiting report.
    if (wake) view_->WakeUi();
}

void ProgressRun::Report(void* context, int32_t percent, const char* fileName,
                         double elapsedSeconds, double estimatedTotalSeconds, int32_t mode) {
    auto* run = static_cast<ProgressRun*>(context);
    // The padded last block reports more than 100; the full bar comes at the end. The
    // endless bar has no position to show.
    if (run == nullptr || run->view_ == nullptr || percent < 0 || percent > kRange ||
        !run->style_.percent)
        return;
    // The same percent goes in twice; Post replaces the whole-run one when item sizes were set.
    run->Post(Report_{percent, percent, fileName != nullptr ? fileName : "", elapsedSeconds,
                      estimatedTotalSeconds, mode},
              false);
}

void ProgressRun::SetItemSizes(const std::vector<int64_t>& sizes) {
    const std::lock_guard<std::mutex> guard(lock_);
    // A second call starts a fresh WholeRun, and the time gathered so far is lost.
    whole_.emplace(sizes);
}

void ProgressRun::SetItem(int index, int count) {
    const std::lock_guard<std::mutex> guard(lock_);
    itemIndex_ = index;
    itemCount_ = count;
}

void ProgressRun::Notice(std::string text) {
    // Before Start there is no view, and the notice is dropped.
    if (view_ == nullptr) return;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        notice_ = std::move(text);
        wake = !wakePending_;
        wakePending_ = true;
    }
    if (wake) view_->WakeUi();
}

void ProgressRun::OnWake() {
    std::optional<Report_> report;
    std::optional<std::string> notice;
    bool finished = false;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Swapping empties the shared slots, so each report and notice is shown once.
        report.swap(latest_);
        notice.swap(notice_);
        finished = finished_;
        wakePending_ = false;
    }
    if (report) {
        const std::string message =
            Format(MessageText(MsgProgressTime, language_), MessageText(MsgPleaseWait, language_),
                   report->percent, report->elapsedSeconds,
                   report->estimatedTotalSeconds - report->elapsedSeconds);
        const MessageEntry action = report->mode == SendFile ? MsgUpdating : MsgGetting;
        std::string caption = FileNameText(report->fileName) + " " +
                              std::string(MessageText(action, language_)) + " " +
                              std::to_string(report->itemPercent) + " %";
        // For example, " (2 / 5)"; a single item gets no count.
        if (report->count > 1)
            caption +=
                " (" + std::to_string(report->index) + " / " + std::to_string(report->count) + ")";
        view_->ShowReport(report->percent, message, caption);
    }
    if (notice) view_->ShowMessage(*notice);
    if (!finished) return;
    // A completed operation ends with a full bar; after a cancel the bar stays short.
    if (style_.percent && !cancelledByUser_ && !cancel_.IsRequested()) view_->FillBar();
    view_->Close();
}

void ProgressRun::OnCancel() {
    // A run that cannot be interrupted says so in its message and means it.
    if (!style_.cancellable) return;
    cancelledByUser_ = true;
    view_->ShowMessage(std::string(MessageText(MsgAborting, language_)));
    cancel_.Request();
}

}  // namespace kvd
