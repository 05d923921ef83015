// The progress run and the desktop session without a toolkit or a device: fake views record
// what the dialogs would show. These run under Wine too.
#include "presenters/desktop_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/system_text.h"
#include "devicelink/devicelink.h"
#include "presenters/desktop_texts.h"
#include "presenters/progress_run.h"
#include "presenters/transfer_presenter.h"
#include "support/fake_views.h"
#include "test_support.h"
#include "transfer/default_paths.h"
#include "transfer/scoped_config_home.h"
#include "transfer/settings_file.h"

namespace kvd {
namespace {

using namespace std::chrono_literals;
using test::FakeSessionView;
using test::FakeStartView;
using test::QuietTransferView;

TEST(ProgressRun, ReportsAreFilteredAndWordedInTheUsersLanguage) {
    struct Case {
        uint16_t lang;
        int32_t mode;
        const char* caption;
    };
    const Case cases[] = {
        {kLangIdEnglishUs, ReceiveToMemory, "0601.LOG Getting 37 %"},
        {kLangIdEnglishUs, SendFile, "0601.LOG Updating 37 %"},
        {kLangIdJapanese, ReceiveToMemory, "0601.LOG 取得中 37 %"},
    };
    for (const Case& c : cases) {
        CancelRequest cancel;
        ProgressRun run(ProgressStyle::Percent(), cancel, c.lang);
        test::ProgressLoop loop;
        std::atomic<bool> looked{false};
        loop.Run(run, [&] {
            ProgressRun::Report(&run, 103, "0601.LOG", 1, 2, c.mode);  // the padded last block
            ProgressRun::Report(&run, -1, "0601.LOG", 1, 2, c.mode);
            ProgressRun::Report(&run, 37, "0601.LOG", 12.4, 32.2, c.mode);
        });
        EXPECT_EQ(loop.shown,
                  (std::vector<std::string>{std::string("report 37 | ") + c.caption, "fill"}));
        const std::string expected =
            c.lang == kLangIdJapanese
                ? "お待ちください 37 %\n\n経過時間：12 s  残り時間：20 s"
                : "Please wait 37 %\n\nSpent time：12 s  Estimated time：20 s";
        EXPECT_EQ(loop.lastMessage, expected);
        EXPECT_EQ(run.StartingText(), c.lang == kLangIdJapanese ? "開始中" : "Starting");
    }
}

// A get of several logs: one bar and one time left for all of them. Sizes 100 and 300; the
// link reports each log's own percent and times.
TEST(WholeRun, ReportsOfEachItemBecomeTheWholeRunsShare) {
    struct Step {
        const char* what;
        int index;
        int32_t percent;
        double elapsed;
        double estimate;
        WholeRun::Share whole;
    };
    const Step steps[] = {
        // 10 s for 100 bytes: the 300 to come take 30 s more.
        {"half of the first", 1, 50, 5, 10, {12, 5, 40}},
        {"the first whole", 1, 100, 10, 10, {25, 10, 40}},
        {"the second starts", 2, 0, 0, 30, {25, 10, 40}},
        {"half of the second", 2, 50, 15, 30, {62, 25, 40}},
        // Tried again after a break: the time of the first try stays spent.
        {"the second again", 2, 10, 3, 30, {32, 28, 55}},
        {"the second whole", 2, 100, 30, 30, {100, 55, 55}},
    };
    WholeRun run({100, 300});
    for (const Step& step : steps)
        EXPECT_EQ(run.Take(step.index, step.percent, step.elapsed, step.estimate), step.whole)
            << step.what;

    // Unknown sizes count as the mean of the known ones, or all alike.
    EXPECT_EQ(WholeRun({-1, 200, 0}).Take(2, 50, 1, 2).percent, 50);
    EXPECT_EQ(WholeRun({-1, -1}).Take(2, 0, 0, 2).percent, 50);
    // A report of no item of the run is its own.
    EXPECT_EQ(WholeRun({100}).Take(0, 37, 1, 2), (WholeRun::Share{37, 1, 2}));
}

TEST(ProgressRun, TheBarAndTheTimeCoverTheRunTheCaptionTheLog) {
    CancelRequest cancel;
    ProgressRun run(ProgressStyle::Percent(), cancel, kLangIdEnglishUs);
    run.SetItemSizes({100, 100});
    run.SetItem(2, 2);
    test::ProgressLoop loop;
    loop.Run(run, [&] { ProgressRun::Report(&run, 50, "0602.LOG", 4, 8, ReceiveToMemory); });
    EXPECT_EQ(loop.shown,
              (std::vector<std::string>{"report 75 | 0602.LOG Getting 50 % (2 / 2)", "fill"}));
    // The first log's time is not known to this run: only the second's, and the first's
    // share at the second's rate.
    EXPECT_EQ(loop.lastMessage, "Please wait 75 %\n\nSpent time：4 s  Estimated time：4 s");
}

TEST(ProgressRun, AReportShownLateStillNamesTheLogItBelongsTo) {
    // The worker moves on to the second log before the screen takes the first log's last
    // report: the caption and the bar still speak of the first.
    CancelRequest cancel;
    ProgressRun run(ProgressStyle::Percent(), cancel, kLangIdEnglishUs);
    run.SetItemSizes({100, 100});
    test::ProgressLoop loop;
    loop.Run(run, [&] {
        run.SetItem(1, 2);
        ProgressRun::Report(&run, 90, "0601.LOG", 4, 5, ReceiveToMemory);
        run.SetItem(2, 2);
    });
    EXPECT_EQ(loop.shown,
              (std::vector<std::string>{"report 45 | 0601.LOG Getting 90 % (1 / 2)", "fill"}));
}

TEST(ProgressRun, CancelReachesOnlyARunThatMayBeCancelled) {
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable);
        CancelRequest cancel;
        ProgressRun run(ProgressStyle::Endless("wait", cancellable), cancel, kLangIdEnglishUs);
        test::ProgressLoop loop;
        std::atomic<bool> go{false};
        loop.whileOpen = [&](ProgressRun& open) {
            open.OnCancel();
            go = true;
        };
        loop.Run(run, [&] {
            while (!go) std::this_thread::sleep_for(1ms);
            ProgressRun::Report(&run, 50, "x", 1, 2, 0);  // an endless bar shows no position
        });
        EXPECT_EQ(cancel.IsRequested(), cancellable);
        const std::vector<std::string> expected =
            cancellable
                ? std::vector<std::string>{"message " +
                                           std::string(MessageText(MsgAborting, kLangIdEnglishUs))}
                : std::vector<std::string>{};
        EXPECT_EQ(loop.shown, expected);
    }
}

TEST(ProgressRun, ACancelledTransferLeavesTheBarShort) {
    CancelRequest cancel;
    ProgressRun run(ProgressStyle::Percent(), cancel, kLangIdEnglishUs);
    test::ProgressLoop loop;
    loop.whileOpen = [](ProgressRun& open) { open.OnCancel(); };
    loop.Run(run, [&] {
        while (!cancel.IsRequested()) std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(std::count(loop.shown.begin(), loop.shown.end(), "fill"), 0);
}

TEST(DesktopSession, ASecondCopyShowsItsBoxAndBringsTheFirstToTheFront) {
    test::TempDir runtime;
    InstanceLock firstLock(runtime.path());
    FakeSessionView first;
    DesktopSession firstSession(first, firstLock, test::TestContext());
    first.duringDialog = [&] {
        InstanceLock secondLock(runtime.path());
        FakeSessionView second;
        DesktopSession secondSession(second, secondLock, test::TestContext());
        EXPECT_EQ(secondSession.Run(), 0);
        ASSERT_EQ(second.calls.size(), 1u);  // no icon, no dialog
        EXPECT_EQ(second.calls[0], "box " + AlreadyExistsText() + " / " +
                                       std::string(Say(kTextAlreadyRunning, kLangIdEnglishUs)));
        // The first copy hears of it on its lock's thread and raises its window on its own.
#ifdef _WIN32
        const auto deadline = std::chrono::steady_clock::now();
#else
        const auto deadline = std::chrono::steady_clock::now() + 3s;
#endif
        for (;;) {
            std::vector<std::function<void()>> tasks;
            {
                const std::lock_guard guard(first.lock);
                tasks.swap(first.posted);
            }
            for (auto& task : tasks) task();
            if (!tasks.empty() || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(5ms);
        }
    };
    EXPECT_EQ(firstSession.Run(), 0);
    std::vector<std::string> expected{
        "icon About " + std::string(Say(kTextExitCommand, kLangIdEnglishUs)),
        "menu Save new trips when plugged in [off] / Convert files…", "dialog", "raise",
        "hide icon"};
#ifdef _WIN32
    // Windows finds the running copy's window by its class instead.
    expected.erase(expected.begin() + 3);
#endif
    EXPECT_EQ(first.calls, expected);
}

TEST(DesktopSession, NewTripsAreToldOnlyWhereTheDesktopCanNotify) {
    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    for (const bool canNotify : {false, true}) {
        FakeSessionView view;
        view.canNotify = canNotify;
        DesktopSession session(view, lock, test::TestContext());
        FakeStartView startView;
        StartPresenter start(startView, test::TestContext(), ModeGpsLog,
                             [] { return std::optional<std::string>(); });
        session.OnStartDialogOpened(start);
        // Without a service the dialog does not even ask the device for its list.
        EXPECT_EQ(start.HasNewTripsHook(), canNotify);
    }
    EXPECT_EQ(NewTripsText(1, kLangIdEnglishUs), "1 new trip on the KVD-2730");
    EXPECT_EQ(NewTripsText(3, kLangIdJapanese), "KVD-2730 に新しいトリップが 3 件あります");
}

TEST(DesktopSession, ASettingsFileThatIsNotReadIsSaidBeforeTheStartDialog) {
    test::TempDir runtime;
    test::TempDir started;
    test::ScopedConfigHome home(started.path() / "nothing here");
    const auto file = started.path() / "KVD2730.ini";
    test::WriteBytes(file, std::vector<uint8_t>(kLargestSettingsFile + 1, ';'));
    InstanceLock lock(runtime.path());
    FakeSessionView view;
    DesktopSession session(view, lock, DesktopContext{kLangIdEnglishUs, started.path(), nullptr});
    EXPECT_EQ(session.Run(), 0);
    const std::string said = "settings The settings file was not read / " + PathToUtf8(file) +
                             ": it is " + std::to_string(kLargestSettingsFile + 1) +
                             " bytes, more than a settings file may hold (at most " +
                             std::to_string(kLargestSettingsFile) +
                             "); the default save folder and format are used";
    const auto at = std::find(view.calls.begin(), view.calls.end(), said);
    ASSERT_NE(at, view.calls.end()) << ::testing::PrintToString(view.calls);
    ASSERT_NE(at + 1, view.calls.end());
    EXPECT_EQ(*(at + 1), "dialog");
}

TEST(DesktopSession, TheExitCommandAndTheMenuFollowWhatIsOpen) {
    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    FakeSessionView view;
    DesktopSession session(view, lock, test::TestContext());
    // No start dialog: the program itself ends.
    EXPECT_TRUE(session.MayOpenMenu());
    session.ExitCommand();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"quit"}));

    // A start dialog without a window ends at once.
    FakeStartView startView;
    StartPresenter start(startView, test::TestContext(), ModeGpsLog,
                         [] { return std::optional<std::string>(); });
    session.OnStartDialogOpened(start);
    session.ExitCommand();
    EXPECT_EQ(start.State(), StartState::Ended);
    session.OnStartDialogClosed();

    // With a window open whose chooser shows, the menu stays shut.
    FakeStartView secondView;
    StartPresenter second(secondView, test::TestContext(), ModeGpsLog,
                          [] { return std::optional<std::string>(); });
    session.OnStartDialogOpened(second);
    QuietTransferView windowView;
    TransferPresenter window(windowView, ModeGpsLog, second.Context(), second.DevicePort(),
                             &second);
    second.OnTransferWindowOpened(window);
    windowView.duringChooser = [&] { EXPECT_FALSE(session.MayOpenMenu()); };
    window.OnSelect();
    EXPECT_TRUE(session.MayOpenMenu());
    session.ExitCommand();  // waits for the window
    EXPECT_NE(second.State(), StartState::Ended);
    second.OnTransferWindowClosed();
    EXPECT_EQ(second.State(), StartState::Ended);
}

TEST(DesktopSession, TheIconsClickRaisesTheDialogAndAboutSaysTheVersion) {
    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    for (const uint16_t language : {kLangIdEnglishUs, kLangIdJapanese}) {
        FakeSessionView view;
        DesktopSession session(view, lock, test::TestContext(language));
        // Without a start dialog there is nothing to bring up.
        session.OnIconClicked();
        EXPECT_TRUE(view.calls.empty());
        FakeStartView startView;
        StartPresenter start(startView, test::TestContext(language), ModeGpsLog,
                             [] { return std::optional<std::string>(); });
        session.OnStartDialogOpened(start);
        session.OnIconClicked();
        EXPECT_EQ(view.calls, (std::vector<std::string>{"raise"}));

        session.AboutCommand();
        const std::string version(ProgramVersion());
        EXPECT_FALSE(version.empty());
        EXPECT_NE(version, "unknown");
        EXPECT_EQ(
            view.calls.back(),
            language == kLangIdJapanese
                ? "about KVD-2730 のバージョン情報 / KVD-2730 コンパニオン\nバージョン " + version
                : "about About KVD-2730 / KVD-2730 companion\nVersion " + version);
        session.OnStartDialogClosed();
    }
}

}  // namespace
}  // namespace kvd
