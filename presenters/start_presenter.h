// The start dialog's decisions, without a toolkit: it waits for the device on a search thread,
// identifies it (timer 1), offers the button that opens the transfer window, and checks once
// a second (timer 2) that the device still answers; a lost device stops the transfer window's
// operation, closes it and sends the dialog back to waiting.
//
// The UI thread never talks to the device: the identification, the check and the count of
// new trips run one at a time on an exchange thread, and their answers come back through
// StartView::PostToUi. A tick while one runs does nothing; an answer that comes after the
// dialog moved on (a new search, the end, the check paused) is dropped.
//
//   StartPresenter presenter(view, DesktopContext::OfThisProcess());
//   presenter.OnShown();                  // first show: the search starts
//   presenter.OnTimer(StartDialogTimer::Check); // from the view's timers
//   presenter.OnEndCommand();             // End, Escape, the close box
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "presenters/connection_check.h"
#include "presenters/desktop_context.h"
#include "presenters/device_search.h"
#include "presenters/exchange_worker.h"
#include "presenters/keyboard.h"
#include "presenters/transfer_view.h"

namespace kvd {

class TransferPresenter;

enum class StartState { Searching, Identifying, Ready, Ended };

enum class StartDialogTimer { Identify = 1, Check = 2 };

// What a front end's start dialog does for its presenter. Texts are UTF-8.
class StartView {
  public:
    virtual ~StartView() = default;
    // Timers on the UI thread; each tick calls StartPresenter::OnTimer.
    virtual void StartTimer(StartDialogTimer timer, int intervalMs) = 0;
    virtual void StopTimer(StartDialogTimer timer) = 0;
    // Any thread: runs `task` on the UI thread soon, unless the dialog is gone by then.
    virtual void PostToUi(std::function<void()> task) = 0;
    // The mode button: enabled with its normal text, or disabled with "connecting".
    virtual void ShowDeviceReady(bool ready) = 0;
    // The keyboard's place in the dialog: a button, or the dialog itself (Tab and Escape work,
    // Space presses nothing). FocusedControl is Dialog also when nothing of it has the focus.
    virtual void FocusOn(StartFocus control) = 0;
    virtual StartFocus FocusedControl() const = 0;
    virtual void ClearStatus() = 0;
    // Opens the transfer window modally over the dialog, without waiting for it: the view
    // makes its presenter, hands it to OnTransferWindowOpened, and calls
    // OnTransferWindowClosed once it has closed.
    virtual void OpenTransferWindow(TransferWindowMode mode) = 0;
    // Closes the open transfer window as its Close button does.
    virtual void CloseTransferWindow() = 0;
    // Ends the dialog's modal run.
    virtual void EndDialog() = 0;
    virtual void OnStateChanged(StartState state) { (void)state; }
};

class StartPresenter final : public ConnectionCheck {
  public:
    static constexpr int kIdentifyIntervalMs = 100;  // timer 1
    static constexpr int kCheckIntervalMs = 1000;    // timer 2

    // `buttonMode`: what the dialog's one mode button opens. `finder`: one discovery pass
    // (empty for the port discovery).
    StartPresenter(StartView& view, DesktopContext context,
                   TransferWindowMode buttonMode = ModeGpsLog, DeviceSearch::Finder finder = {});
    // Stops the search and the exchange under way, and waits for their threads. Answers the
    // exchange thread posted and the view has not run yet must then be dropped by the view.
    ~StartPresenter() override;

    // Called with the number of logs the save folder does not hold yet, once each time the
    // device is plugged in and identified, when that number is not 0. Set it only where the
    // desktop can tell the user: the count costs the device one list request.
    void SetNewTripsHook(std::function<void(int count)> hook) { newTrips_ = std::move(hook); }
    bool HasNewTripsHook() const { return static_cast<bool>(newTrips_); }

    // Work for each plug-in, in place of the count above: asked on the UI thread once each
    // time the device is plugged in and identified, with its port. The job it returns (none:
    // the count, where it is set) runs on the exchange thread; its answer runs on the UI
    // thread unless the dialog has moved on to another search or ended by then. The job gives
    // way to the transfer window: opening it stops the job at its next block.
    using ArrivalWork = std::function<ExchangeWorker::Job(const std::string& port)>;
    void SetArrivalWork(ArrivalWork work) { arrival_ = std::move(work); }
    // Stops the plug-in's job under way at its next block; nothing when none runs.
    void StopArrivalWork();
    // From handing the plug-in's job to the exchange thread until its answer has run.
    bool IsArrivalWorking() const { return arrivalRunning_; }

    void OnShown();
    void OnTimer(StartDialogTimer timer);
    void OnModeButton();
    void OnTransferWindowOpened(TransferPresenter& window);
    void OnTransferWindowClosed();
    // End, Escape and the close box: ends at once, or once the transfer window has closed.
    void OnEndCommand();
    // The tray's exit command: also stops an operation under way in the transfer window.
    void RequestEnd();

    // ConnectionCheck: the transfer window's operations pause and resume timer 2. The pause
    // returns once an exchange under way has ended, so the operation has the port to itself.
    void PauseConnectionCheck() override;
    void ResumeConnectionCheck() override;
    bool ExitRequested() const override { return endRequested_; }

    StartState State() const { return state_; }
    TransferWindowMode ButtonMode() const { return buttonMode_; }
    const DesktopContext& Context() const { return context_; }
    // Where the device was found last; the transfer window talks to it there.
    const std::string& DevicePort() const { return port_; }
    bool IsSearching() const { return search_.IsSearching(); }
    bool IsChecking() const { return checking_; }
    // From handing an exchange to its thread until its answer has run on the UI thread.
    bool IsExchanging() const { return exchanging_; }
    TransferPresenter* TransferWindow() const { return transfer_; }
    // Whether a chooser of the transfer window is open.
    bool IsSelecting() const;

  private:
    void SetState(StartState state);
    // The mode button enabled or not, and the focus with it: a disabled button gives it to
    // the dialog, never to End (Space would end the program); the button enabled takes it
    // from the dialog.
    void ShowReady(bool ready);
    void StartSearch();
    void BeginSearch();
    void OnDeviceFound(uint64_t generation, const std::string& port);
    void OnIdentifyTick();
    void OnIdentified(uint64_t generation, bool identified);
    void OnCheckTick();
    void OnChecked(uint64_t generation, uint64_t round, bool present);
    void StartChecking();
    void StopChecking();
    void End();
    void AnnounceNewTrips();
    // Hands `job` to the exchange thread; its answer runs here, after OnExchangeEnded.
    void Exchange(ExchangeWorker::Job job);
    void OnExchangeEnded();

    StartView& view_;
    DesktopContext context_;
    TransferWindowMode buttonMode_;
    DeviceSearch search_;
    StartState state_ = StartState::Searching;
    bool shown_ = false;
    bool endRequested_ = false;
    bool identifying_ = false;
    bool checking_ = false;
    bool windowOpening_ = false;
    StartFocus focusBefore_ = StartFocus::Dialog;  // when the transfer window opened
    TransferPresenter* transfer_ = nullptr;
    std::string port_;  // where the search last found the device
    std::function<void(int)> newTrips_;
    ArrivalWork arrival_;
    bool arrivalRunning_ = false;  // the exchange under way is the plug-in's job
    bool announced_ = false;       // since the device was plugged in
    // UI thread only. generation_ moves on with each search and at the end, checkRound_ each
    // time the check stops; an answer from before either is dropped.
    uint64_t generation_ = 0;
    uint64_t checkRound_ = 0;
    bool exchanging_ = false;
    bool searchAfterExchange_ = false;  // a search waits for the exchange under way
    // Last: destroyed first, it cancels the exchange under way and joins its thread before
    // anything the answers use goes.
    ExchangeWorker worker_;
};

}  // namespace kvd
