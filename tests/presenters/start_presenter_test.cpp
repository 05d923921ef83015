// The start dialog without a toolkit: a fake view records its timers and windows, and a real
// virtual device answers on a pseudo-terminal.
#include "presenters/start_presenter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "devicelink/devicelink.h"
#include "devicelink/serial_port.h"
#include "presenters/desktop_texts.h"
#include "presenters/transfer_presenter.h"
#include "support/device_plug.h"
#include "support/fake_views.h"
#include "support/sim_process.h"
#include "test_support.h"
#include "transfer/default_paths.h"
#include "transfer/recorded_download.h"
#include "transfer/scoped_config_home.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeStartView;
using test::Plug;
using test::QuietTransferView;

// Holds the dialog's exchanges where a test wants them: every port the process opens is the
// real one behind a gate. While the gate is held, reads wait until it is released or the
// exchange is cancelled. It counts the ports opened and closed.
class PortGate {
  public:
    PortGate() {
        current_ = this;
        SetPortOpener(&Open);
    }
    ~PortGate() {
        SetPortOpener(nullptr);
        current_ = nullptr;
    }

    void Hold() {
        const std::lock_guard guard(lock_);
        held_ = true;
    }
    void Release() {
        {
            const std::lock_guard guard(lock_);
            held_ = false;
        }
        changed_.notify_all();
    }
    int Opened() {
        const std::lock_guard guard(lock_);
        return opened_;
    }
    int Closed() {
        const std::lock_guard guard(lock_);
        return closed_;
    }
    // Until `count` ports were opened and a read waits at the gate; false after 5 s.
    bool WaitHeld(int count) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, 5s, [&] { return opened_ >= count && waiting_ > 0; });
    }

  private:
    class GatedPort final : public SerialPort {
      public:
        GatedPort(PortGate& gate, std::unique_ptr<SerialPort> port)
            : gate_(gate), port_(std::move(port)) {}
        ~GatedPort() override { gate_.Note(gate_.closed_); }
        std::size_t Write(const uint8_t* bytes, std::size_t count, int32_t timeoutMs) override {
            return port_->Write(bytes, count, timeoutMs);
        }
        std::size_t Read(uint8_t* bytes, std::size_t capacity, int32_t timeoutMs) override {
            aborted_ = !gate_.Pass(WaitCancel());
            if (aborted_) return 0;
            port_->StopWaitingWhen(WaitCancel());
            return port_->Read(bytes, capacity, timeoutMs);
        }
        FailureCause LastReadFailure() const override {
            return aborted_ ? FailureCause::Aborted : port_->LastReadFailure();
        }

      private:
        PortGate& gate_;
        std::unique_ptr<SerialPort> port_;
        bool aborted_ = false;
    };

    static PortOpenResult Open(const std::string& name, uint32_t baudRate, int32_t timeoutMs) {
        PortOpenResult result = OpenPlatformSerialPort(name, baudRate, timeoutMs);
        if (result.port) {
            result.port = std::make_unique<GatedPort>(*current_, std::move(result.port));
            current_->Note(current_->opened_);
        }
        return result;
    }
    void Note(int& counter) {
        {
            const std::lock_guard guard(lock_);
            ++counter;
        }
        changed_.notify_all();
    }
    // False when `cancel` was set while the gate held the read.
    bool Pass(const CancelRequest* cancel) {
        std::unique_lock lock(lock_);
        ++waiting_;
        changed_.notify_all();
        while (held_ && !IsCancelled(cancel)) changed_.wait_for(lock, 5ms);
        --waiting_;
        return !IsCancelled(cancel);
    }

    static inline PortGate* current_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    int opened_ = 0;
    int closed_ = 0;
    int waiting_ = 0;
};

// A tick that talks to the device, and its answer served as the dialog's UI thread would.
void TickAndAnswer(StartPresenter& presenter, FakeStartView& view, StartDialogTimer timer) {
    presenter.OnTimer(timer);
    EXPECT_TRUE(presenter.IsExchanging());
    ASSERT_TRUE(view.RunPosted());
}

TEST(StartPresenter, SearchIdentifyCheckAndLoseTheDevice) {
    Plug plug;
    FakeStartView view;
    StartPresenter presenter(view, test::TestContext(), ModeGpsLog, [&] { return plug.Find(); });
    presenter.OnShown();
    EXPECT_EQ(presenter.State(), StartState::Searching);
    EXPECT_FALSE(view.ready);
    EXPECT_TRUE(view.running.empty());
    EXPECT_FALSE(view.RunPosted(300ms));  // no device, nothing found

    plug.In();
    ASSERT_TRUE(view.RunPosted());
    EXPECT_EQ(presenter.State(), StartState::Identifying);
    EXPECT_EQ(view.running, std::set<StartDialogTimer>{StartDialogTimer::Identify});

    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    EXPECT_EQ(presenter.State(), StartState::Ready);
    EXPECT_TRUE(view.ready);
    EXPECT_EQ(view.running, std::set<StartDialogTimer>{StartDialogTimer::Check});

    TickAndAnswer(presenter, view, StartDialogTimer::Check);  // still there
    EXPECT_EQ(presenter.State(), StartState::Ready);

    plug.Out();
    TickAndAnswer(presenter, view, StartDialogTimer::Check);
    EXPECT_EQ(presenter.State(), StartState::Searching);
    EXPECT_FALSE(view.ready);
    EXPECT_TRUE(view.running.empty());
    EXPECT_TRUE(presenter.IsSearching());

    presenter.OnEndCommand();
    EXPECT_EQ(presenter.State(), StartState::Ended);
    EXPECT_FALSE(presenter.IsSearching());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"end"}));
}

TEST(StartPresenter, TheFocusWaitsOnTheDialogNotOnEndAndReturnsAfterTheWindow) {
    Plug plug;
    plug.In();
    FakeStartView view;
    StartPresenter presenter(view, test::TestContext(), ModeGpsLog, [&] { return plug.Find(); });
    presenter.OnShown();
    // While the button waits, Space must not end the program.
    EXPECT_EQ(view.focus, StartFocus::Dialog);
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    ASSERT_EQ(presenter.State(), StartState::Ready);
    EXPECT_EQ(view.focus, StartFocus::ModeButton);

    // The window opened from the button and closed: the button waits again, so the dialog
    // holds the keyboard, and the button takes it back once the device answers.
    QuietTransferView windowView;
    {
        TransferPresenter window(windowView, ModeGpsLog, presenter.Context(),
                                 presenter.DevicePort(), &presenter);
        presenter.OnModeButton();
        presenter.OnTransferWindowOpened(window);
        presenter.OnTransferWindowClosed();
    }
    EXPECT_FALSE(view.ready);
    EXPECT_EQ(view.focus, StartFocus::Dialog);
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    EXPECT_EQ(view.focus, StartFocus::ModeButton);

    // The user had moved to End (the window opened from the notification): End again, and
    // the button enabled later leaves it there.
    view.focus = StartFocus::EndButton;
    {
        TransferPresenter window(windowView, ModeGpsLog, presenter.Context(),
                                 presenter.DevicePort(), &presenter);
        presenter.OnModeButton();
        presenter.OnTransferWindowOpened(window);
        presenter.OnTransferWindowClosed();
    }
    EXPECT_EQ(view.focus, StartFocus::EndButton);
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    EXPECT_EQ(view.focus, StartFocus::EndButton);

    // The device lost with the button focused: the dialog takes the keyboard, not End.
    view.focus = StartFocus::ModeButton;
    plug.Out();
    TickAndAnswer(presenter, view, StartDialogTimer::Check);
    EXPECT_EQ(presenter.State(), StartState::Searching);
    EXPECT_EQ(view.focus, StartFocus::Dialog);
    presenter.OnEndCommand();
}

TEST(StartPresenter, NewTripsAreCountedAgainstTheRecordOncePerPlugIn) {
    test::TempDir scratch;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    const test::ScopedConfigHome home(scratch.path());
    const fs::path saves = *DefaultSaveFolder();
    fs::create_directories(saves);
    Plug plug;
    plug.In({"--trips", "3"});
    // One of the three is saved already in the save folder (a first run's, in the documents).
    {
        TransferSettings settings;
        settings.port = plug.Port();
        std::vector<RowEntry> rows;
        ASSERT_TRUE(FetchLogList(settings, rows).Succeeded());
        LogSaver saver(SaveOptions{});
        RecordedDownload download;
        std::string damage;
        SavedLogRecord record = SavedLogRecord::Load(saves, damage);
        download.saver = &saver;
        download.record = &record;
        std::vector<SlotResult> results;
        ASSERT_TRUE(GetEachFile(settings, std::vector<int>{1}, saves.string(),
                                &RecordedDownload::Complete, &download, results)
                        .Succeeded());
    }
    FakeStartView view;
    std::vector<int> announced;
    StartPresenter presenter(view, test::TestContext(), ModeGpsLog, [&] { return plug.Find(); });
    presenter.SetNewTripsHook([&](int count) { announced.push_back(count); });
    presenter.OnShown();
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    ASSERT_TRUE(view.RunPosted());  // the count, after the identification
    EXPECT_EQ(announced, std::vector<int>{2});

    // The window closed: searched and identified again, but the same plug-in says nothing.
    QuietTransferView windowView;
    TransferPresenter window(windowView, ModeGpsLog, presenter.Context(), presenter.DevicePort(),
                             &presenter);
    presenter.OnModeButton();
    presenter.OnTransferWindowOpened(window);
    presenter.OnTransferWindowClosed();
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    EXPECT_FALSE(presenter.IsExchanging());  // no count asked for
    EXPECT_EQ(announced, std::vector<int>{2});
    presenter.OnEndCommand();
    fs::current_path(previous);
}

TEST(StartPresenter, TheTransferWindowPausesTheCheckAndEndsTheDialogWhenAsked) {
    struct Case {
        const char* name;
        bool viaExitCommand;  // the tray's exit, else the End button
    };
    for (const Case c : {Case{"End button", false}, Case{"exit command", true}}) {
        SCOPED_TRACE(c.name);
        Plug plug;
        plug.In();
        FakeStartView view;
        StartPresenter presenter(view, test::TestContext(), ModeUpdate,
                                 [&] { return plug.Find(); });
        presenter.OnShown();
        ASSERT_TRUE(view.RunPosted());
        TickAndAnswer(presenter, view, StartDialogTimer::Identify);
        ASSERT_EQ(presenter.State(), StartState::Ready);

        presenter.OnModeButton();
        EXPECT_EQ(view.calls, (std::vector<std::string>{"open update"}));
        QuietTransferView windowView;
        TransferPresenter window(windowView, ModeUpdate, presenter.Context(),
                                 presenter.DevicePort(), &presenter);
        presenter.OnTransferWindowOpened(window);
        presenter.OnModeButton();  // one window at a time
        EXPECT_EQ(view.calls.size(), 1u);

        presenter.PauseConnectionCheck();
        EXPECT_FALSE(presenter.IsChecking());
        presenter.ResumeConnectionCheck();
        EXPECT_TRUE(presenter.IsChecking());

        // With the window open the dialog waits for it to close.
        if (c.viaExitCommand)
            presenter.RequestEnd();
        else
            presenter.OnEndCommand();
        EXPECT_TRUE(presenter.ExitRequested());
        EXPECT_NE(presenter.State(), StartState::Ended);
        presenter.OnTransferWindowClosed();
        EXPECT_EQ(presenter.State(), StartState::Ended);
        EXPECT_EQ(view.calls.back(), "end");
    }
}

TEST(StartPresenter, TheCheckWaitsWhileAChooserIsOpenAndALostDeviceClosesTheWindow) {
    Plug plug;
    plug.In();
    FakeStartView view;
    StartPresenter presenter(view, test::TestContext(), ModeGpsLog, [&] { return plug.Find(); });
    presenter.OnShown();
    ASSERT_TRUE(view.RunPosted());
    TickAndAnswer(presenter, view, StartDialogTimer::Identify);
    presenter.OnModeButton();
    QuietTransferView windowView;
    TransferPresenter window(windowView, ModeGpsLog, presenter.Context(), presenter.DevicePort(),
                             &presenter);
    presenter.OnTransferWindowOpened(window);

    plug.Out();
    windowView.duringChooser = [&] {
        EXPECT_TRUE(presenter.IsSelecting());
        presenter.OnTimer(StartDialogTimer::Check);  // skipped: the user's choice comes first
        EXPECT_EQ(presenter.State(), StartState::Ready);
    };
    window.OnSelect();
    EXPECT_FALSE(presenter.IsSelecting());

    TickAndAnswer(presenter, view, StartDialogTimer::Check);
    EXPECT_EQ(presenter.State(), StartState::Searching);
    EXPECT_EQ(view.calls.back(), "close window");
    presenter.OnTransferWindowClosed();
    EXPECT_EQ(presenter.State(), StartState::Searching);  // the search runs already
}

// A dialog shown with the device plugged in, found and (when `ready`) identified.
struct Found {
    Plug plug;
    FakeStartView view;
    std::unique_ptr<StartPresenter> presenter;

    explicit Found(bool ready) {
        plug.In();
        presenter = std::make_unique<StartPresenter>(view, test::TestContext(), ModeGpsLog,
                                                     [this] { return plug.Find(); });
        presenter->OnShown();
        EXPECT_TRUE(view.RunPosted());
        if (ready) TickAndAnswer(*presenter, view, StartDialogTimer::Identify);
    }
};

TEST(StartPresenter, ATickWhileAnExchangeIsUnderWayStartsNoOther) {
    struct Case {
        const char* name;
        StartDialogTimer timer;
        bool whileTalking;  // else: done talking, its answer not yet run
        int ports;          // the calls of one exchange, each opening the port
    };
    for (const Case c : {Case{"identification, talking", StartDialogTimer::Identify, true, 2},
                         Case{"identification, answered", StartDialogTimer::Identify, false, 2},
                         Case{"check, talking", StartDialogTimer::Check, true, 1},
                         Case{"check, answered", StartDialogTimer::Check, false, 1}}) {
        SCOPED_TRACE(c.name);
        Found found(c.timer == StartDialogTimer::Check);
        StartPresenter& presenter = *found.presenter;
        PortGate gate;
        if (c.whileTalking) gate.Hold();
        presenter.OnTimer(c.timer);
        if (c.whileTalking) {
            ASSERT_TRUE(gate.WaitHeld(1));
        } else {
            ASSERT_TRUE(found.view.WaitPosted());
        }
        presenter.OnTimer(c.timer);
        presenter.OnTimer(StartDialogTimer::Identify);
        presenter.OnTimer(StartDialogTimer::Check);
        gate.Release();
        // Waits for whatever was handed to the exchange thread, so that it has opened its
        // port by now.
        presenter.PauseConnectionCheck();
        EXPECT_EQ(gate.Opened(), c.ports);
        EXPECT_EQ(gate.Closed(), c.ports);
        ASSERT_TRUE(found.view.RunPosted());
        EXPECT_FALSE(presenter.IsExchanging());
        EXPECT_EQ(presenter.State(), StartState::Ready);
    }
}

TEST(StartPresenter, AnAnswerFromBeforeTheDialogMovedOnIsDropped) {
    // The device is gone, but the check that says so was paused before its answer ran: the
    // transfer window's operation has the device now, and the next check looks again.
    {
        SCOPED_TRACE("check paused");
        Found found(true);
        found.plug.Out();
        found.presenter->OnTimer(StartDialogTimer::Check);
        ASSERT_TRUE(found.view.WaitPosted());
        found.presenter->PauseConnectionCheck();
        found.presenter->ResumeConnectionCheck();
        ASSERT_TRUE(found.view.RunPosted());
        EXPECT_EQ(found.presenter->State(), StartState::Ready);
        EXPECT_TRUE(found.presenter->IsChecking());
        EXPECT_TRUE(found.view.ready);
    }
    // The identification answers after the dialog ended.
    {
        SCOPED_TRACE("dialog ended");
        Found found(false);
        found.presenter->OnTimer(StartDialogTimer::Identify);
        ASSERT_TRUE(found.view.WaitPosted());
        found.presenter->OnEndCommand();
        ASSERT_TRUE(found.view.RunPosted());
        EXPECT_EQ(found.presenter->State(), StartState::Ended);
        EXPECT_FALSE(found.view.ready);
        EXPECT_TRUE(found.view.running.empty());
    }
    // The transfer window closed while a check ran: the new search waits for that check,
    // whose answer ("lost") concerns the window that is gone.
    {
        SCOPED_TRACE("new search");
        Found found(true);
        StartPresenter& presenter = *found.presenter;
        presenter.OnModeButton();
        QuietTransferView windowView;
        TransferPresenter window(windowView, ModeGpsLog, presenter.Context(),
                                 presenter.DevicePort(), &presenter);
        presenter.OnTransferWindowOpened(window);
        found.plug.Out();
        presenter.OnTimer(StartDialogTimer::Check);
        ASSERT_TRUE(found.view.WaitPosted());
        presenter.OnTransferWindowClosed();
        EXPECT_EQ(presenter.State(), StartState::Searching);
        EXPECT_FALSE(presenter.IsSearching());  // not beside the exchange
        ASSERT_TRUE(found.view.RunPosted());
        EXPECT_TRUE(presenter.IsSearching());
        EXPECT_EQ(found.view.calls, std::vector<std::string>{"open gps"});
    }
}

TEST(StartPresenter, APauseReturnsOnlyOnceTheCheckUnderWayHasLeftThePort) {
    Found found(true);
    PortGate gate;
    gate.Hold();
    found.presenter->OnTimer(StartDialogTimer::Check);
    ASSERT_TRUE(gate.WaitHeld(1));
    // The check is let go a moment later; a pause that did not wait would be back first.
    std::jthread release([&] {
        std::this_thread::sleep_for(100ms);
        gate.Release();
    });
    found.presenter->PauseConnectionCheck();
    EXPECT_EQ(gate.Closed(), 1);
    EXPECT_FALSE(found.presenter->IsChecking());
    release.join();
    ASSERT_TRUE(found.view.RunPosted());
    EXPECT_EQ(found.presenter->State(), StartState::Ready);
}

TEST(StartPresenter, DestroyedWhileAnExchangeIsUnderWay) {
    for (const StartDialogTimer timer : {StartDialogTimer::Identify, StartDialogTimer::Check}) {
        SCOPED_TRACE(timer == StartDialogTimer::Identify ? "identification" : "check");
        Found found(timer == StartDialogTimer::Check);
        PortGate gate;
        gate.Hold();  // only the destructor's cancel lets the exchange go
        found.presenter->OnTimer(timer);
        ASSERT_TRUE(gate.WaitHeld(1));
        found.presenter.reset();
        EXPECT_EQ(gate.Closed(), 1);
        // What the exchange thread posted on its way out stays with the view, which drops it.
        found.view.DropPosted();
    }
}

}  // namespace
}  // namespace kvd
