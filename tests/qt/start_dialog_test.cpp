// The start dialog and the tray window against the virtual device in a process of its own,
// found through KVD2730_PORTS at the path where the device's link appears and disappears, as
// a USB device does when it is plugged in and out.
#include "qt/start_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "common/system_text.h"
#include "devicelink/devicelink.h"
#include "presenters/instance_lock.h"
#include "presenters/presenters.h"
#include "qt/controls.h"
#include "qt/progress_dialog.h"
#include "qt/transfer_window.h"
#include "qt/tray_window.h"
#include "qt_test_support.h"
#include "support/sim_process.h"

using kvd::StartDialog;
using kvd::test::LanguageScope;
using State = kvd::StartState;

namespace {

// Shared by every QTRY wait on discovery, identification or a window closing, and by the fallback
// exit timer in aSecondStartBringsTheRunningCopyToTheFront. A passing wait returns as soon as its
// condition holds, so the figure only matters when something stalls.
constexpr int kDeviceWaitMs = 15000;  // a bound against hanging, not a figure

// Records the boxes, and runs the test's own step while a chooser is open.
class RecordingPrompts final : public kvd::TransferPrompts {
  public:
    // Holds the text of every ShowMessage and Ask, in call order.
    // exitDuringAGetStopsItShowsTheResultAndEnds compares it with a one-element list, so any extra
    // box shows up there.
    QStringList boxes;
    // Runs synchronously inside ChooseFolder, while the window's chooser is open as far as the
    // code under test can tell. Tests use it to unplug the device or to try the tray menu at that
    // moment.
    std::function<void()> whileChoosing;

    void ShowMessage(QWidget*, const QString& text, const QString&) override { boxes << text; }
    // The answer is always false, so every question the code under test asks is declined.
    bool Ask(QWidget*, const QString& text, const QString&, const QString&) override {
        boxes << text;
        return false;
    }
    // After the hook, nullopt is returned as a cancelled chooser would return it, so the window's
    // folder stays as it was.
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override {
        if (whileChoosing) whileChoosing();
        return std::nullopt;
    }
    // Unlike ChooseFolder, this does not run the hook.
    std::optional<QString> ChooseFile(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// A scratch folder that is the current folder and the runtime folder (for the
// single-instance lock), with the save folder and the device's link inside.
class Desk {
  public:
    // The steps run in this order. The old current folder and runtime value are saved before
    // anything changes. The save folder is created inside the scratch folder. KVD2730_PORTS is set
    // to Link(), which does not exist until PlugIn, so discovery at first finds nothing. The
    // runtime folder points into the scratch folder, so an InstanceLock built on Runtime() keeps
    // its files there.
    Desk() : previousFolder_(QDir::currentPath()), previousRuntime_(qgetenv("XDG_RUNTIME_DIR")) {
        QDir().mkpath(Saves());
        QDir::setCurrent(scratch_.path());
        qputenv("KVD2730_PORTS", Link().toUtf8());
        qputenv("XDG_RUNTIME_DIR", scratch_.path().toUtf8());
        // The settings file is written in the new current folder and names Saves() under the GPS
        // key, so a get lands in the scratch folder. If the file cannot be opened, the test goes
        // on without it.
        QFile settings(scratch_.filePath("KVD2730.ini"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[KVD2730]\nGPS=" + Saves().toUtf8() + "\n");
    }
    // Unplug runs first, so the device process ends before the current folder and the environment
    // are restored. device_ is also destroyed before scratch_ because it is declared after it.
    ~Desk() {
        Unplug();
        QDir::setCurrent(previousFolder_);
        qunsetenv("KVD2730_PORTS");
        qputenv("XDG_RUNTIME_DIR", previousRuntime_);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    QString Link() const { return scratch_.filePath("device"); }
    QString Saves() const { return scratch_.filePath("saves"); }
    QString Runtime() const { return scratch_.path(); }
    // The link arguments are appended to the caller's arguments, so the virtual device creates its
    // link at exactly the path KVD2730_PORTS names. For example, {"--baud", "2400"} becomes
    // {"--baud", "2400", "--link", "<scratch>/device"}. Calling PlugIn again replaces, and so
    // destroys, the previous process.
    void PlugIn(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--link", Link().toStdString()});
        device_ = std::make_unique<kvd::test::SimProcess>(args);
    }
    // Destroying the SimProcess is what these tests treat as pulling the plug; the open transfer
    // window is expected to close afterwards.
    void Unplug() { device_.reset(); }

  private:
    // Declared first, so it is constructed before the other members and still exists when the
    // constructor body creates folders in it.
    QTemporaryDir scratch_;
    QString previousFolder_;
    QByteArray previousRuntime_;
    std::unique_ptr<kvd::test::SimProcess> device_;
};

// Runs `action` on the UI thread once `ready` holds, from whatever event loop runs then
// (the modal loops of the tray's run and of the progress dialog included).
void When(std::function<bool()> ready, std::function<void()> action) {
    // The timer has no parent, so it lives across every event loop that spins: the tray's Run, the
    // progress dialog's modal loop, or a QTRY wait. It polls `ready` every 5 ms. This is what lets
    // a test nest When calls inside an action that blocks.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
        if (!ready()) return;
        // The timer is stopped and scheduled for deletion before `action` runs. The action may
        // enter a nested modal loop, for example by clicking Get; stopping first keeps the timer
        // from firing inside that loop and running the action twice. deleteLater defers the
        // deletion until control returns to an event loop, so the lambda now running is not
        // destroyed under itself.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

bool IsReady(const StartDialog* dialog) {
    // The null check matters because a tray's ShownStartDialog() is null before the tray opens the
    // dialog and after it ends. Polling through When or QTRY therefore just reads false in those
    // states.
    return dialog != nullptr && dialog->CurrentState() == State::Ready;
}

// Opens the transfer window with the GPS button, as the user does. The window fetches its
// list once it shows; ListFetched() tells when that has ended.
kvd::TransferWindow* OpenTransferWindow(StartDialog& dialog) {
    // The click opens the transfer window without a modal loop, so ShownTransferWindow() can
    // return it as soon as the click returns.
    QTest::mouseClick(dialog.GpsButton(), Qt::LeftButton);
    kvd::TransferWindow* window = dialog.ShownTransferWindow();
    // The flag is a dynamic property on the window itself, and the connection's context is the
    // window. Both go away with the window, and a QPointer to it then reads null. With no window,
    // nothing is connected and ListFetched stays false.
    if (window != nullptr)
        QObject::connect(window, &kvd::TransferWindow::Opened, window,
                         [window] { window->setProperty("listFetched", true); });
    return window;
}

bool ListFetched(const kvd::TransferWindow* window) {
    // This reads false for a null window and for a window whose Opened has not yet been emitted,
    // so a QTRY or a When can poll it from the start.
    return window != nullptr && window->property("listFetched").toBool();
}

}  // namespace

class StartDialogTest : public QObject {
    Q_OBJECT

  public:
    // QTEST_MAIN calls initMain before it constructs the application, so the user folders are
    // redirected before anything reads them.
    static void initMain() { kvd::test::UsePrivateUserFolders(); }

  private slots:
    void withoutADeviceItWaits_data() {
        // Each row gives a language and the two button texts the dialog must show in that
        // language.
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("connecting");
        QTest::addColumn<QString>("gpsLogData");
        // The button's text with its access key (Alt+G).
        QTest::newRow("English") << 0x0409 << "connecting"
                                 << "&GPS log data";
        QTest::newRow("Japanese") << 0x0411 << QString::fromUtf8("接続待機中")
                                  << QString::fromUtf8("GPSログデータ(&G)");
    }
    void withoutADeviceItWaits() {
        QFETCH(int, langId);
        QFETCH(QString, connecting);
        QFETCH(QString, gpsLogData);
        // The row's language holds until the scope ends at the close of the test.
        LanguageScope language(static_cast<uint16_t>(langId));
        Desk desk;
        StartDialog dialog(nullptr, nullptr, kvd::test::QtTestContext());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The wait is long enough that the dialog has settled into searching, rather than being
        // caught in its first state.
        QTest::qWait(350);  // a few discovery passes
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RW-T356 GPS Log"));
        QCOMPARE(dialog.size(), StartDialog::kSize);
        QCOMPARE(dialog.CurrentState(), State::Searching);
        QVERIFY(dialog.IsSearching());
        QVERIFY(!dialog.GpsButton()->isEnabled());
        // While disabled, the GPS button shows the waiting text; EnabledText is checked so the
        // access-key form is there for later.
        QCOMPARE(dialog.GpsButton()->DisabledText(), connecting);
        QCOMPARE(dialog.GpsButton()->EnabledText(), gpsLogData);
        QVERIFY(dialog.StatusLine()->text().isEmpty());
        // While the button waits the dialog holds the keyboard: Space on End would end it.
        QVERIFY(!dialog.EndButton()->hasFocus());
        // With focus off the End button, Space reaches no button that ends the dialog, so the
        // dialog must still be visible.
        QTest::keyClick(&dialog, Qt::Key_Space);
        QVERIFY(dialog.isVisible());
    }

    void enterDoesNothingAndEscapeEnds() {
        Desk desk;
        StartDialog dialog(nullptr, nullptr, kvd::test::QtTestContext());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No button takes Return as the default here, so the dialog stays open. Escape then
        // rejects it, which is why the result is Rejected and the state is Ended.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.CurrentState(), State::Ended);
        QVERIFY(!dialog.IsSearching());  // the search thread is gone with the dialog
    }

    void theDeviceAppearingEnablesTheGpsButton() {
        Desk desk;
        StartDialog dialog(nullptr, nullptr, kvd::test::QtTestContext());
        // The spy is attached before show(), so every StateChanged from the first search onward is
        // counted.
        QSignalSpy states(&dialog, &StartDialog::StateChanged);
        dialog.show();
        // The device is plugged in only after the search has run with nothing found, so what is
        // tested is its arrival rather than its presence at start-up.
        QTest::qWait(250);
        desk.PlugIn();
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
        QVERIFY(dialog.GpsButton()->isEnabled());
        QVERIFY(dialog.IsChecking());
        // Exactly two emissions: the start of searching is not among them, and no second
        // identification ran.
        QCOMPARE(states.count(), 2);  // Identifying, then Ready: one identification sufficed
        QCOMPARE(states.at(0).at(0).value<State>(), State::Identifying);
    }

    void aLostDeviceClosesAnIdleTransferWindowAndTheSearchStartsAgain() {
        Desk desk;
        // Plugging in before the dialog exists means the first discovery pass already finds the
        // link.
        desk.PlugIn();
        StartDialog dialog(nullptr, nullptr, kvd::test::QtTestContext());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
        // The QPointer turns null when the window is deleted, which is how the wait after Unplug
        // sees it close.
        QPointer<kvd::TransferWindow> window = OpenTransferWindow(dialog);
        QVERIFY(window != nullptr);
        // While the transfer window is shown, the start dialog's presenter refers to the window's
        // own presenter; after the device is lost, that link must be cleared to null.
        QCOMPARE(dialog.Presenter().TransferWindow(), &window->Presenter());
        QTRY_VERIFY_WITH_TIMEOUT(ListFetched(window), kDeviceWaitMs);
        QVERIFY(window->isVisible());
        // The fetched list holds ten rows, one per slot, whether or not a slot holds a log.
        QCOMPARE(window->List()->RowCount(), 10);

        desk.Unplug();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kDeviceWaitMs);
        QCOMPARE(dialog.ShownTransferWindow(), nullptr);
        QCOMPARE(dialog.Presenter().TransferWindow(), nullptr);
        // Either condition is accepted, because when the window is found closed the dialog may
        // already report Searching or may only have restarted its search thread.
        QVERIFY(dialog.CurrentState() == State::Searching || dialog.IsSearching());
        QVERIFY(!dialog.GpsButton()->isEnabled());

        // A second plug-in must go through the whole path again, from found to identified to
        // Ready.
        desk.PlugIn();  // plugged in again: found, identified, usable
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
    }

    void closingTheTransferWindowSearchesAndIdentifiesAgain() {
        Desk desk;
        desk.PlugIn();
        StartDialog dialog(nullptr, nullptr, kvd::test::QtTestContext());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
        kvd::TransferWindow* window = OpenTransferWindow(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(ListFetched(window), kDeviceWaitMs);
        // The spy starts after the list is fetched, so only the transitions caused by closing
        // count: Searching, Identifying and Ready, three in all.
        QSignalSpy states(&dialog, &StartDialog::StateChanged);
        QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
        // Closing is synchronous: right after the click, the window is no longer shown and the GPS
        // button is disabled, before any new search has answered.
        QCOMPARE(dialog.ShownTransferWindow(), nullptr);
        QVERIFY(!dialog.GpsButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
        QCOMPARE(states.count(), 3);
        QCOMPARE(states.at(0).at(0).value<State>(), State::Searching);
        QCOMPARE(states.at(1).at(0).value<State>(), State::Identifying);
    }

    // A slow device (2400 baud: an identification takes some 0.3 s) keeps the exchange thread
    // busy while the dialog goes; what it posts on its way out must not reach the presenter
    // that is gone (the sanitizer builds see it if it does).
    void aDialogGoneDuringAnExchangeDropsItsAnswer() {
        Desk desk;
        // The low baud rate keeps each identification slow, so the dialog can be destroyed while
        // one is still running.
        desk.PlugIn({"--baud", "2400"});
        const std::string link = desk.Link().toStdString();
        // The last argument is a callable that always yields the link's path.
        auto dialog = std::make_unique<StartDialog>(
            nullptr, nullptr, kvd::test::QtTestContext(), kvd::ModeGpsLog,
            [link] { return std::optional<std::string>(link); });
        dialog->show();
        // The test waits until an exchange is actually running, and checks that it is the
        // identification, before destroying the dialog mid-exchange.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->Presenter().IsExchanging(), kDeviceWaitMs);
        QCOMPARE(dialog->CurrentState(), State::Identifying);
        dialog.reset();
        // The qWait lets the event loop deliver whatever the exchange thread queued for the
        // destroyed presenter. The test has no assertion after this; it passes by not crashing.
        QTest::qWait(200);  // the event loop runs whatever is still queued
    }

    void theCheckWaitsWhileAChooserIsOpen() {
        Desk desk;
        desk.PlugIn();
        RecordingPrompts prompts;
        // No context is passed here, unlike the other tests, so the dialog's own default is used.
        StartDialog dialog(nullptr, &prompts);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(IsReady(&dialog), kDeviceWaitMs);
        QPointer<kvd::TransferWindow> window = OpenTransferWindow(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(ListFetched(window), kDeviceWaitMs);
        bool stillOpenWhileChoosing = false;
        bool selectingSeen = false;
        // The hook runs inside the chooser. It records whether the presenter reports selecting,
        // unplugs the device, then waits longer than two check intervals; with an interval of 500
        // ms, for example, the wait is 1200 ms. The window still open and the dialog still Ready
        // afterwards show that no check acted while the chooser was open.
        prompts.whileChoosing = [&] {
            selectingSeen = dialog.Presenter().IsSelecting();
            desk.Unplug();
            // Two checks would have failed.
            QTest::qWait(2 * kvd::StartPresenter::kCheckIntervalMs + 200);
            stillOpenWhileChoosing = !window.isNull() && IsReady(&dialog);
        };
        // The click returns only after the chooser, and so the whole hook, has run.
        QTest::mouseClick(window->SelectButton(), Qt::LeftButton);
        QVERIFY(selectingSeen);
        QVERIFY(stillOpenWhileChoosing);
        // Once the chooser has returned with a cancel, the next check sees the link gone and
        // closes the window, and the GPS button goes disabled.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kDeviceWaitMs);  // noticed once it closed
        QVERIFY(!dialog.GpsButton()->isEnabled());
    }

    void theTrayMenuStaysShutWhileAChooserIsOpen() {
        Desk desk;
        desk.PlugIn();
        RecordingPrompts prompts;
        // The lock lives in the scratch runtime folder, so it cannot clash with a real running
        // copy.
        kvd::InstanceLock lock(desk.Runtime().toStdString());
        kvd::TrayWindow tray(lock, kvd::test::QtTestContext(), kvd::ModeGpsLog, &prompts);
        QCOMPARE(tray.Icon().toolTip(), QStringLiteral("KVD-2730"));
        // With no context menu on the icon, the platform cannot pop one up by itself. The menu
        // only appears through ShowIconMenu, which can refuse.
        QCOMPARE(tray.Icon().contextMenu(), nullptr);  // the tray would open it regardless

        bool shownWhileChoosing = true;
        bool shownAfterwards = false;
        // ShowIconMenu reports whether it showed the menu; the flag starts as true so that only a
        // refusal during the chooser turns it false.
        prompts.whileChoosing = [&] { shownWhileChoosing = tray.ShowIconMenu({10, 10}); };
        // The steps are nested When calls because tray.Run() owns the event loop. The outer step
        // waits for Ready and opens the window; the inner one waits for the list.
        When([&] { return IsReady(tray.ShownStartDialog()); },
             [&] {
                 kvd::TransferWindow* window = OpenTransferWindow(*tray.ShownStartDialog());
                 When([window] { return ListFetched(window); },
                      [&, window] {
                          // This click runs the chooser hook synchronously. By the next line the
                          // chooser is over, so the menu must now show.
                          QTest::mouseClick(window->SelectButton(), Qt::LeftButton);
                          shownAfterwards =
                              tray.ShowIconMenu({10, 10}) && tray.IconMenu().isVisible();
                          // The last menu entry is Exit, as the menu data test checks. With the
                          // transfer window still open, Run does not end yet; it ends after the
                          // window is closed on the next line.
                          tray.IconMenu().actions().constLast()->trigger();  // Exit
                          QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
                      });
             });
        // Run returns only after both the exit command and the window's close.
        QCOMPARE(tray.Run(), 0);
        QVERIFY(!shownWhileChoosing);
        QVERIFY(shownAfterwards);
    }

    // The exit command, in each state the program can be in when it comes.
    void exitWithoutATransferWindowEndsAtOnce_data() {
        QTest::addColumn<int>("langId");
        // Separator entries have empty text, which is why the expected lists hold empty strings
        // between the items.
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("English") << 0x0409
                                 << QStringList{"Save new trips when plugged in",
                                                QString::fromUtf8("Convert files…"),
                                                QString(),
                                                "About",
                                                QString(),
                                                "Exit"};
        QTest::newRow("Japanese") << 0x0411
                                  << QStringList{QString::fromUtf8("接続時に新しいトリップを保存"),
                                                 QString::fromUtf8("ファイルを変換…"),
                                                 QString(),
                                                 QString::fromUtf8("バージョン情報"),
                                                 QString(),
                                                 QString::fromUtf8("終了")};
    }
    void exitWithoutATransferWindowEndsAtOnce() {
        QFETCH(int, langId);
        QFETCH(QStringList, menu);
        LanguageScope language(static_cast<uint16_t>(langId));
        Desk desk;
        kvd::InstanceLock lock(desk.Runtime().toStdString());
        kvd::TrayWindow tray(lock, kvd::test::QtTestContext());
        // Counts how many times the tray opened a start dialog; exactly one is expected for the
        // whole run.
        QSignalSpy opened(&tray, &kvd::TrayWindow::StartDialogOpened);
        QStringList shown;
        bool autoSaveOff = false;
        When(
            [&] {
                return tray.ShownStartDialog() != nullptr && tray.ShownStartDialog()->isVisible();
            },
            [&] {
                // The menu's texts are read while the dialog is visible, so the menu has been
                // built by then.
                for (const QAction* action : tray.IconMenu().actions()) shown << action->text();
                // Kept for people to look at when KVD2730_SCREENSHOTS names a folder.
                if (const QString folder = qEnvironmentVariable("KVD2730_SCREENSHOTS");
                    !folder.isEmpty()) {
                    // An unshown menu has no settled size, so it is adjusted before grabbing. The
                    // language id goes into the file name in hex: for example 0x0409 gives
                    // "tray-menu-409.png".
                    tray.IconMenu().adjustSize();
                    tray.IconMenu().grab().save(QDir(folder).filePath(
                        QStringLiteral("tray-menu-%1.png").arg(langId, 0, 16)));
                }
                // Auto-save must be a checkable item that is off, as a fresh settings file leaves
                // it.
                autoSaveOff =
                    tray.AutoSaveItem()->isCheckable() && !tray.AutoSaveItem()->isChecked();
                // Without a transfer window, the exit ends the dialog straight away and Run
                // returns.
                tray.ExitCommand();
            });
        QCOMPARE(tray.Run(), 0);  // returns: the dialog ended, the search thread was joined
        QCOMPARE(shown, menu);    // the exit command last
        QVERIFY(autoSaveOff);     // until the user turns it on
        QCOMPARE(opened.count(), 1);
        // After Run, neither the tray nor its session holds a start dialog, and the tray icon is
        // hidden.
        QCOMPARE(tray.ShownStartDialog(), nullptr);
        QCOMPARE(tray.Session().StartDialog(), nullptr);
        QVERIFY(!tray.Icon().isVisible());
    }

    void exitWithAnIdleTransferWindowEndsWhenItCloses() {
        Desk desk;
        desk.PlugIn();
        kvd::InstanceLock lock(desk.Runtime().toStdString());
        kvd::TrayWindow tray(lock, kvd::test::QtTestContext());
        bool windowStayedOpen = false;
        When([&] { return IsReady(tray.ShownStartDialog()); },
             [&] {
                 kvd::TransferWindow* window = OpenTransferWindow(*tray.ShownStartDialog());
                 When([window] { return ListFetched(window); },
                      [&, window] {
                          // An exit while an idle transfer window is open must not close it. The
                          // qWait lets a connection check pass, and the window and dialog must
                          // still be there. Closing the window afterwards is what lets Run end.
                          tray.ExitCommand();
                          QTest::qWait(1200);  // a connection check comes and goes
                          windowStayedOpen =
                              window->isVisible() && tray.ShownStartDialog() != nullptr;
                          QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
                      });
             });
        QCOMPARE(tray.Run(), 0);
        QVERIFY(windowStayedOpen);
        QCOMPARE(tray.ShownStartDialog(), nullptr);
    }

    void exitDuringAGetStopsItShowsTheResultAndEnds() {
        Desk desk;
        // Two logs of 2000 fixes each keep the download long enough for the progress bar to move
        // before the exit comes.
        desk.PlugIn({"--baud", "115200", "--trips", "2", "--fixes", "2000"});
        RecordingPrompts prompts;
        kvd::InstanceLock lock(desk.Runtime().toStdString());
        kvd::TrayWindow tray(lock, kvd::test::QtTestContext(), kvd::ModeGpsLog, &prompts);
        bool progressShown = false;
        When([&] { return IsReady(tray.ShownStartDialog()); },
             [&] {
                 kvd::TransferWindow* window = OpenTransferWindow(*tray.ShownStartDialog());
                 When([window] { return ListFetched(window); },
                      [&, window] {
                          QTest::mouseClick(window->List()->CheckBox(0), Qt::LeftButton);
                          QTest::mouseClick(window->List()->CheckBox(1), Qt::LeftButton);
                          // This When is registered before the Get click because the click enters
                          // the progress dialog's modal loop and does not return until the get
                          // ends. The When fires from inside that loop once the bar has passed
                          // zero.
                          When(
                              [] {
                                  auto* progress = qobject_cast<kvd::ProgressDialog*>(
                                      QApplication::activeModalWidget());
                                  return progress != nullptr && progress->Bar()->value() > 0;
                              },
                              [&] {
                                  progressShown = true;
                                  // The exit command stops the running get. The window then shows
                                  // the get's error result, and that single box is all prompts
                                  // records.
                                  tray.ExitCommand();
                              });
                          QTest::mouseClick(window->GetButton(), Qt::LeftButton);
                      });
             });
        QCOMPARE(tray.Run(), 0);
        QVERIFY(progressShown);
        QCOMPARE(prompts.boxes, QStringList{QStringLiteral("Getting data error")});
        // The stopped download left nothing behind, not even a temporary file.
        QCOMPARE(QDir(desk.Saves()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A second copy shows the system's text and our line, brings the first to the front and
    // ends; the first keeps its lock.
    void aSecondCopyShowsTheSystemsTextAndLeavesTheFirstAlone() {
        Desk desk;
        // The first copy holds the lock before the tray starts, so the tray built on `second`
        // finds it taken.
        kvd::InstanceLock first(desk.Runtime().toStdString());
        QVERIFY(first.Acquire());
        // The counter is atomic because the lock's own thread runs the listener.
        std::atomic<int> secondStarts{0};
        first.ListenForSecondStart([&] { ++secondStarts; });
        kvd::InstanceLock second(desk.Runtime().toStdString());
        kvd::TrayWindow tray(second, kvd::test::QtTestContext());
        QString title, text;
        int buttons = 0;
        bool startDialogSeen = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool onTop = false;
        // The tray's refusal shows as a modal QMessageBox, which this waits for; clicking its only
        // button lets Run return 0.
        When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
             [&] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 title = box->windowTitle();
                 icon = box->icon();
                 onTop = (box->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
                 text = box->text();
                 buttons = static_cast<int>(box->buttons().size());
                 startDialogSeen = tray.ShownStartDialog() != nullptr;
                 box->button(QMessageBox::Ok)->click();
             });
        QCOMPARE(tray.Run(), 0);
        QCOMPARE(title, QStringLiteral("ERROR"));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(onTop);
        // The system text is checked as non-empty, so the comparison below really covers both
        // parts of the message.
        QVERIFY(!kvd::AlreadyExistsText().empty());
        QCOMPARE(text, QString::fromStdString(kvd::AlreadyExistsText()) +
                           QStringLiteral("\nKVD-2730 is already running."));
        QCOMPARE(buttons, 1);
        QVERIFY(!startDialogSeen);
        QVERIFY(!tray.Icon().isVisible());
        // QTRY is used because the notice reaches the first copy on its lock's thread, some time
        // after the box.
        QTRY_COMPARE(secondStarts.load(), 1);  // the running copy was told
        kvd::InstanceLock third(desk.Runtime().toStdString());
        // A third lock still fails and the lock file is still in place, so the second copy's exit
        // left the first copy's lock untouched.
        QVERIFY(!third.Acquire());  // the first still holds the lock
        QVERIFY(QFile::exists(QDir(desk.Runtime()).filePath("KVD2730")));
    }

    // The running copy, told of a second start, brings its start dialog to the front; once
    // its windows are gone, a second start only finds the lock.
    void aSecondStartBringsTheRunningCopyToTheFront() {
        Desk desk;
        kvd::InstanceLock lock(desk.Runtime().toStdString());
        // A unique_ptr lets the tray be destroyed before `lock` at the end, in the order main()
        // uses.
        auto tray = std::make_unique<kvd::TrayWindow>(lock, kvd::test::QtTestContext());
        // A plain widget takes activation away from the start dialog, so that raising it can be
        // seen as a change of active window.
        QWidget other;
        bool ended = false;
        bool raised = false;
        When(
            [&] {
                return tray->ShownStartDialog() != nullptr && tray->ShownStartDialog()->isVisible();
            },
            [&] {
                other.show();
                other.activateWindow();
                // Each step returns early if `ended` is already set: the fallback timer may have
                // ended the run first, and no step should act on a tray that is exiting.
                When([&] { return ended || QApplication::activeWindow() == &other; },
                     [&] {
                         if (ended) return;
                         // From inside the running tray, a second lock fails to acquire and
                         // notifies the holder, as a second program start would.
                         kvd::InstanceLock second(desk.Runtime().toStdString());
                         QVERIFY(!second.Acquire());
                         second.NotifyRunningCopy();
                         // Being raised is judged by the start dialog becoming the application's
                         // active window.
                         When(
                             [&] {
                                 return ended ||
                                        QApplication::activeWindow() == tray->ShownStartDialog();
                             },
                             [&] {
                                 if (ended) return;
                                 raised = true;
                                 ended = true;
                                 tray->ExitCommand();
                             });
                     });
                // The fallback timer is parented to `other`, so it cannot fire after the test's
                // widgets are gone. It ends the run if the raise is never seen.
                QTimer::singleShot(kDeviceWaitMs, &other, [&] {  // a bound against hanging
                    if (ended) return;
                    ended = true;
                    tray->ExitCommand();
                });
            });
        QCOMPARE(tray->Run(), 0);
        QVERIFY(raised);

        // Destroying the tray first leaves the lock held, so a late start must still fail to
        // acquire it.
        tray.reset();  // as main() ends: the window goes first, the lock after it
        kvd::InstanceLock late(desk.Runtime().toStdString());
        QVERIFY(!late.Acquire());
        // The notice reaches the lock's listener after the tray and its windows are gone; the
        // qWait gives that thread time to run.
        late.NotifyRunningCopy();
        QTest::qWait(50);  // the lock's thread takes the call and must touch nothing gone
    }
};

// The macro supplies main(): it calls initMain, creates the QApplication and runs every private
// slot in turn.
QTEST_MAIN(StartDialogTest)
#include "start_dialog_test.moc"
