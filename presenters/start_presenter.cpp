#include "presenters/start_presenter.h"

#include <algorithm>
#include <filesystem>

#include "common/path_text.h"
#include "devicelink/devicelink.h"
#include "presenters/device_watch.h"
#include "presenters/transfer_presenter.h"
#include "transfer/default_paths.h"
#include "transfer/saved_in_folder.h"
#include "transfer/transfer_operations.h"

namespace kvd {
namespace {

// What `get --new` would take into the save folder (read in `current`) in the window's
// formats; -1 when the list could not be read.
int CountNewTrips(const std::string& port, const std::filesystem::path& current,
                  const CancelRequest* cancel) {
    TransferSettings settings;
    settings.port = port;
    settings.timeoutMs = kWatchTimeoutMs;
    settings.cancel = cancel;
    std::vector<RowEntry> rows;
    if (!FetchLogList(settings, rows).Succeeded()) return -1;
    std::string damage;
    const SavedLogRecord record =
        SavedLogRecord::Load(PathFromUtf8(ReadSaveFolder(current)), damage);
    const OutputFormats formats = ReadSaveFormats(current);
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const RowEntry& row) {
        return IsNewLog(record, row, formats);
    }));
}

}  // namespace

StartPresenter::StartPresenter(StartView& view, DesktopContext context,
                               TransferWindowMode buttonMode, DeviceSearch::Finder finder)
    : view_(view),
      context_(std::move(context)),
      buttonMode_(buttonMode),
      search_(std::move(finder)),
      worker_([this](ExchangeWorker::Task task) { view_.PostToUi(std::move(task)); }) {}

StartPresenter::~StartPresenter() { search_.Stop(); }

void StartPresenter::SetState(StartState state) {
    if (state_ == state) return;
    state_ = state;
    view_.OnStateChanged(state);
}

void StartPresenter::ShowReady(bool ready) {
    const StartFocus focus = view_.FocusedControl();
    view_.ShowDeviceReady(ready);
    if (transfer_ != nullptr || windowOpening_) return;  // the window over it has the keyboard
    if (!ready && focus == StartFocus::ModeButton) view_.FocusOn(StartFocus::Dialog);
    if (ready && focus == StartFocus::Dialog) view_.FocusOn(StartFocus::ModeButton);
}

void StartPresenter::OnShown() {
    if (shown_) return;
    shown_ = true;
    // The mode button waits for the device; End must not take the focus meanwhile.
    view_.FocusOn(StartFocus::Dialog);
    StartSearch();
}

void StartPresenter::StartSearch() {
    if (state_ == StartState::Ended) return;
    ++generation_;  // what the exchange under way answers concerns the device before
    identifying_ = false;
    view_.StopTimer(StartDialogTimer::Identify);
    StopChecking();
    view_.ClearStatus();
    ShowReady(false);
    SetState(StartState::Searching);
    // The search's probes talk to the device too: after an exchange still under way (the
    // transfer window closed during a check), not beside it.
    if (exchanging_) {
        searchAfterExchange_ = true;
        return;
    }
    BeginSearch();
}

void StartPresenter::BeginSearch() {
    // The thread only reports; the dialog reacts on its own thread, and a report of an
    // earlier search (ended meanwhile) is dropped.
    search_.Start([this](uint64_t generation, const std::string& port) {
        view_.PostToUi([this, generation, port] { OnDeviceFound(generation, port); });
    });
}

void StartPresenter::Exchange(ExchangeWorker::Job job) {
    exchanging_ = true;
    // Never refused: the worker is idle before the answer of its last job is posted, and
    // exchanging_ lasts until that answer has run.
    worker_.Run([this, job = std::move(job)](const CancelRequest& cancel) {
        ExchangeWorker::Task answer = job(cancel);
        return ExchangeWorker::Task([this, answer = std::move(answer)] {
            OnExchangeEnded();
            if (answer) answer();
        });
    });
}

void StartPresenter::OnExchangeEnded() {
    exchanging_ = false;
    arrivalRunning_ = false;
    if (!searchAfterExchange_) return;
    searchAfterExchange_ = false;
    if (state_ == StartState::Searching) BeginSearch();
}

void StartPresenter::OnDeviceFound(uint64_t generation, const std::string& port) {
    if (state_ != StartState::Searching || generation != search_.Generation()) return;
    port_ = port;
    SetState(StartState::Identifying);
    identifying_ = true;
    view_.StartTimer(StartDialogTimer::Identify, kIdentifyIntervalMs);
}

void StartPresenter::OnTimer(StartDialogTimer timer) {
    if (timer == StartDialogTimer::Identify && identifying_) OnIdentifyTick();
    if (timer == StartDialogTimer::Check && checking_) OnCheckTick();
}

void StartPresenter::OnIdentifyTick() {
    StopChecking();
    if (exchanging_) return;  // the one under way answers first
    const uint64_t generation = generation_;
    Exchange([this, generation, port = port_](const CancelRequest& cancel) {
        const bool identified = IdentifyDevice(port, &cancel);
        return ExchangeWorker::Task(
            [this, generation, identified] { OnIdentified(generation, identified); });
    });
}

void StartPresenter::OnIdentified(uint64_t generation, bool identified) {
    if (generation != generation_ || !identifying_) return;
    view_.ClearStatus();
    if (!identified) return;  // timer 1 tries again
    ShowReady(true);
    identifying_ = false;
    view_.StopTimer(StartDialogTimer::Identify);
    StartChecking();
    SetState(StartState::Ready);
    AnnounceNewTrips();
}

void StartPresenter::AnnounceNewTrips() {
    if (announced_ || exchanging_) return;
    ExchangeWorker::Job job = arrival_ ? arrival_(port_) : ExchangeWorker::Job();
    if (job) {
        announced_ = true;
        arrivalRunning_ = true;
        const uint64_t generation = generation_;
        Exchange([this, generation, job = std::move(job)](const CancelRequest& cancel) {
            ExchangeWorker::Task answer = job(cancel);
            return ExchangeWorker::Task([this, generation, answer = std::move(answer)] {
                if (generation == generation_ && answer) answer();
            });
        });
        return;
    }
    if (!newTrips_) return;
    announced_ = true;
    arrivalRunning_ = true;
    const uint64_t generation = generation_;
    Exchange([this, generation, port = port_,
              current = context_.startFolder](const CancelRequest& cancel) {
        const int count = CountNewTrips(port, current, &cancel);
        return ExchangeWorker::Task([this, generation, count] {
            // Also after a pause of the check: the count stays true for this device.
            if (generation == generation_ && count > 0 && newTrips_) newTrips_(count);
        });
    });
}

void StartPresenter::StopArrivalWork() {
    if (arrivalRunning_) worker_.Cancel();
}

void StartPresenter::OnCheckTick() {
    // A chooser of the transfer window is open: the user's choice comes first, and the
    // device is looked at again once it has closed.
    if (IsSelecting()) return;
    if (exchanging_) return;  // the one under way answers first
    const uint64_t generation = generation_;
    const uint64_t round = checkRound_;
    Exchange([this, generation, round, port = port_](const CancelRequest& cancel) {
        const bool present = CheckConnection(port, &cancel);
        return ExchangeWorker::Task(
            [this, generation, round, present] { OnChecked(generation, round, present); });
    });
}

void StartPresenter::OnChecked(uint64_t generation, uint64_t round, bool present) {
    if (generation != generation_ || round != checkRound_ || !checking_) return;
    // A chooser opened while the check ran: as for a tick, the choice comes first.
    if (present || IsSelecting()) return;
    StopChecking();
    announced_ = false;  // the next device found is announced again
    StartSearch();
    if (transfer_ != nullptr) {
        transfer_->CancelOperation();  // one still running stops at its next block
        view_.CloseTransferWindow();
    }
}

void StartPresenter::StartChecking() {
    checking_ = true;
    view_.StartTimer(StartDialogTimer::Check, kCheckIntervalMs);
}

void StartPresenter::StopChecking() {
    checking_ = false;
    ++checkRound_;
    view_.StopTimer(StartDialogTimer::Check);
}

void StartPresenter::PauseConnectionCheck() {
    StopChecking();
    // The user who opens the window takes over from the plug-in's job (what it saved stays
    // saved, and what it did not is new in the window's list); the window need not wait.
    StopArrivalWork();
    // The operation that follows opens the port: a check or a count still talking to the
    // device finishes first (at most one exchange; its answer is dropped or still counts).
    worker_.WaitIdle();
}

void StartPresenter::ResumeConnectionCheck() {
    if (state_ == StartState::Ready) StartChecking();
}

bool StartPresenter::IsSelecting() const {
    return transfer_ != nullptr && transfer_->IsSelecting();
}

void StartPresenter::OnModeButton() {
    if (transfer_ != nullptr || windowOpening_ || state_ != StartState::Ready) return;
    focusBefore_ = view_.FocusedControl();
    windowOpening_ = true;
    view_.OpenTransferWindow(buttonMode_);
    windowOpening_ = false;
}

void StartPresenter::OnTransferWindowOpened(TransferPresenter& window) { transfer_ = &window; }

void StartPresenter::OnTransferWindowClosed() {
    transfer_ = nullptr;
    if (endRequested_) {
        End();
        return;
    }
    // However it closed, the device is searched for and identified again before the button
    // works again; after a lost connection that has started already.
    if (state_ == StartState::Ready) StartSearch();
    // The keyboard goes back where it was; the mode button, disabled now, takes it again
    // once the device is identified.
    view_.FocusOn(focusBefore_ == StartFocus::ModeButton && state_ != StartState::Ready
                      ? StartFocus::Dialog
                      : focusBefore_);
}

void StartPresenter::RequestEnd() {
    if (transfer_ != nullptr) transfer_->CancelOperation();
    OnEndCommand();
}

void StartPresenter::OnEndCommand() {
    if (transfer_ != nullptr) {
        endRequested_ = true;  // ends when the transfer window has closed
        return;
    }
    End();
}

void StartPresenter::End() {
    if (state_ == StartState::Ended) return;
    // Nothing may run after the dialog: the timers stop, the search thread is joined and
    // answers still to come are dropped.
    ++generation_;
    identifying_ = false;
    view_.StopTimer(StartDialogTimer::Identify);
    StopChecking();
    search_.Stop();
    worker_.Cancel();  // an exchange under way stops at its next byte; the destructor joins
    SetState(StartState::Ended);
    view_.EndDialog();
}

}  // namespace kvd
