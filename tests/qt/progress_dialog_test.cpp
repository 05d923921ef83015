// The progress dialog with a real worker thread: its two styles, its texts in both languages,
// and cancelling, also against the virtual device.
#include "qt/progress_dialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "devicelink/devicelink.h"
#include "gpslog/gpslog.h"
#include "presenters/presenters.h"
#include "qt_test_support.h"
#include "support/sim_process.h"
#include "transfer/transfer.h"

using kvd::ProgressDialog;
using kvd::ProgressRun;
using kvd::ProgressStyle;
using kvd::test::LanguageScope;

namespace {

// Calls `step` on the UI thread every few milliseconds while the dialog runs, until it
// answers true.
void WhileOpen(ProgressDialog& dialog, std::function<bool()> step) {
    // The timer is a child of the dialog, so it goes away with it; it fires on the UI thread while
    // the dialog's modal loop runs.
    auto* timer = new QTimer(&dialog);
    // The dialog is the context object, so the connection ends when the dialog is destroyed;
    // `step` is copied into the lambda.
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, step] {
        // A false answer keeps polling every 5 ms; the first true answer stops the timer for good.
        if (step()) timer->stop();
    });
    timer->start(5);
}

// Lets the worker wait until the test on the UI thread has looked.
struct Gate {
    // Atomic, because the UI thread sets it and the worker thread reads it.
    std::atomic<bool> open{false};
    // Has no time limit: it returns only once `open` has been set, sleeping 2 ms between looks.
    void Wait() const {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// Holds what the user could see at one moment; bar −1 and visible false mark a snapshot that was
// never filled.
struct Seen {
    QString title;
    QString message;
    int bar = -1;
    bool visible = false;
};

// Must be called on the UI thread, since it reads widgets.
Seen Look(const ProgressDialog& dialog) {
    return {dialog.windowTitle(), dialog.MessageLine()->text(), dialog.Bar()->value(),
            dialog.isVisible()};
}

// Keeps a rendering for people to look at when KVD2730_SCREENSHOTS names a folder.
void KeepRendering(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("KVD2730_SCREENSHOTS");
    // When the variable is unset or empty, nothing is written.
    if (!folder.isEmpty()) widget.grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT

  public:
    // Runs before the QApplication exists, as in the other test binary, so Qt never sees the real
    // user folders.
    static void initMain() { kvd::test::UsePrivateUserFolders(); }

  private slots:
    void percentStyleTexts_data() {
        QTest::addColumn<int>("langId");
        // `mode` is the last argument handed to Report; in the expected titles, modes 0 and 1 show
        // "Getting" and mode 2 shows "Updating".
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("starting");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The expected 12 s and 20 s match the 12.4 and 32.2 reported below: 12.4 rounds to 12,
        // and 32.2 − 12.4 = 19.8 rounds to 20.
        const QString english =
            QString::fromUtf8("Please wait 37 %\n\nSpent time：12 s  Estimated time：20 s");
        const QString japanese =
            QString::fromUtf8("お待ちください 37 %\n\n経過時間：12 s  残り時間：20 s");
        QTest::newRow("English, from the device to a file") << 0x0409 << 0 << "Starting"
                                                            << "Cancel"
                                                            << "0601.LOG Getting 37 %" << english;
        QTest::newRow("English, from the device to memory") << 0x0409 << 1 << "Starting"
                                                            << "Cancel"
                                                            << "0601.LOG Getting 37 %" << english;
        QTest::newRow("English, to the device") << 0x0409 << 2 << "Starting"
                                                << "Cancel"
                                                << "0601.LOG Updating 37 %" << english;
        QTest::newRow("Japanese, from the device")
            << 0x0411 << 1 << QString::fromUtf8("開始中") << QString::fromUtf8("キャンセル")
            << QString::fromUtf8("0601.LOG 取得中 37 %") << japanese;
        QTest::newRow("Japanese, to the device")
            << 0x0411 << 2 << QString::fromUtf8("開始中") << QString::fromUtf8("キャンセル")
            << QString::fromUtf8("0601.LOG 更新中 37 %") << japanese;
    }
    // The first poll records the look before any report and opens `first`; the worker then
    // reports, and the poll waits until the report has reached the title, records it, opens
    // `reported`, and lets the worker end.
    void percentStyleTexts() {
        QFETCH(int, langId);
        QFETCH(int, mode);
        QFETCH(QString, starting);
        QFETCH(QString, cancel);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Sets TestLanguage() for this test only and restores the previous value when the scope
        // ends; the run below is built with that language.
        LanguageScope language(static_cast<uint16_t>(langId));
        kvd::CancelRequest cancelRequest;
        ProgressRun run(ProgressStyle::Percent(), cancelRequest, kvd::test::TestLanguage());
        ProgressDialog dialog(nullptr, run);
        // These two gates keep the worker in step with the UI thread's snapshots.
        Gate first, reported;
        std::vector<Seen> seen;
        WhileOpen(dialog, [&] {
            // The timer can fire before the dialog is shown; such ticks are skipped.
            if (!dialog.isVisible()) return false;
            if (!first.open) {
                seen.push_back(Look(dialog));  // before any report
                first.open = true;
                return false;
            }
            // The title keeps the starting text until the 37 % report has been displayed.
            if (dialog.windowTitle() == starting) return false;
            seen.push_back(Look(dialog));
            // arg(langId, 4, 16, '0') writes the id as four hexadecimal digits, e.g. 0x0409 as
            // "0409".
            KeepRendering(dialog, QStringLiteral("progress-percent-%1-%2")
                                      .arg(mode)
                                      .arg(langId, 4, 16, QLatin1Char('0')));
            reported.open = true;
            return true;
        });
        int written = 0;  // what the operation leaves is the caller's once Execute returns
        // Execute runs the lambda on the worker thread and keeps the dialog open until it returns;
        // `written` is captured by reference, so its value is visible afterwards.
        dialog.Execute([&] {
            first.Wait();
            ProgressRun::Report(&run, 103, "0601.LOG", 1, 2, mode);  // dropped
            ProgressRun::Report(&run, -1, "0601.LOG", 1, 2, mode);   // dropped
            // Of the three reports, only this one is inside 0 to 100 and reaches the dialog.
            ProgressRun::Report(&run, 37, "0601.LOG", 12.4, 32.2, mode);
            // Keeps the worker alive until the UI thread has seen the report; otherwise the dialog
            // could close before the poll looks.
            reported.Wait();
            written = 7;
        });
        QCOMPARE(written, 7);
        QVERIFY(run.Finished());
        QVERIFY(!dialog.isVisible());
        // Exactly two snapshots: the one before any report and the one of the 37 % report.
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[0].title, starting);
        QCOMPARE(seen[0].message, starting);
        QCOMPARE(seen[0].bar, 0);
        QCOMPARE(seen[1].title, title);
        QCOMPARE(seen[1].message, message);
        QCOMPARE(seen[1].bar, 37);
        QCOMPARE(dialog.Bar()->value(), 100);  // filled at the end
        // The percent style always shows its Cancel button, and it takes the language's caption.
        QVERIFY(dialog.CancelButton()->isVisibleTo(&dialog));
        QCOMPARE(dialog.CancelButton()->text(), cancel);
    }

    // The endless bar of the list fetch can be cancelled; the delete's says that it cannot,
    // and Escape and the close box leave it alone.
    void marqueeStyleIsCentredOnItsOwnerAndEscapeAbortsOnlyWhatMayStop_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<QString>("afterEscape");
        QTest::newRow("English, the delete") << 0x0409 << "Please wait※can not abort deleting"
                                             << false << "Please wait※can not abort deleting";
        QTest::newRow("Japanese, the delete")
            << 0x0411 << QString::fromUtf8("お待ちください　※削除は中断できません") << false
            << QString::fromUtf8("お待ちください　※削除は中断できません");
        QTest::newRow("English, the list") << 0x0409 << "Please wait" << true << "aborting";
        QTest::newRow("Japanese, the list") << 0x0411 << QString::fromUtf8("お待ちください") << true
                                            << QString::fromUtf8("キャンセル中");
    }
    void marqueeStyleIsCentredOnItsOwnerAndEscapeAbortsOnlyWhatMayStop() {
        QFETCH(int, langId);
        QFETCH(QString, message);
        QFETCH(bool, cancellable);
        QFETCH(QString, afterEscape);
        LanguageScope language(static_cast<uint16_t>(langId));
        QWidget owner;
        // With an odd-sized owner, the centring goes through integer division, e.g. (641 − 450) /
        // 2 = 95 when the frame adds nothing.
        owner.setGeometry(101, 57, 641, 351);
        owner.show();
        kvd::CancelRequest cancel;
        ProgressRun run(ProgressStyle::Endless(message.toStdString(), cancellable), cancel,
                        kvd::test::TestLanguage());
        ProgressDialog dialog(&owner, run);
        Gate escaped;
        QRect geometry;
        QString shown, afterEscapeSeen, afterClose;
        // Starts at the opposite of the expected value, so a poll that never ran fails the
        // comparison below.
        bool cancelVisible = !cancellable;
        bool openAfterClose = false;
        // All of it happens in one tick: Escape, then the close box, with the message read after
        // each.
        WhileOpen(dialog, [&] {
            if (!dialog.isVisible()) return false;
            geometry = QRect(dialog.frameGeometry().topLeft(), dialog.size());
            KeepRendering(dialog, QStringLiteral("progress-marquee-%1-%2")
                                      .arg(cancellable ? "list" : "delete")
                                      .arg(langId, 4, 16, QLatin1Char('0')));
            shown = dialog.MessageLine()->text();
            cancelVisible = dialog.CancelButton()->isVisibleTo(&dialog);
            // For a cancellable run Escape shows the aborting text; for the delete the message
            // stays as it was.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            afterEscapeSeen = dialog.MessageLine()->text();
            // close() stands in for the close box; the dialog must still be visible afterwards.
            dialog.close();
            afterClose = dialog.MessageLine()->text();
            openAfterClose = dialog.isVisible();
            escaped.open = true;
            return true;
        });
        std::atomic<bool> cancelSeen{false};
        dialog.Execute([&] {
            escaped.Wait();
            // The worker samples the request only after the UI thread has pressed Escape and
            // closed, so it sees whether either one cancelled.
            cancelSeen = cancel.IsRequested();
        });
        const QRect frame = owner.frameGeometry();
        // The dialog is 450 × 200, with its frame centred on the owner's frame.
        QCOMPARE(geometry.size(), QSize(450, 200));
        QCOMPARE(geometry.topLeft(), QPoint(frame.left() + (frame.width() - 450) / 2,
                                            frame.top() + (frame.height() - 200) / 2));
        // A caption the user can take it by, as every box of the program has.
        QCOMPARE(dialog.windowTitle(), QString::fromStdString(run.StartingText()));
        // Neither hint is set, so the window keeps its standard caption and close box.
        QVERIFY(!(dialog.windowFlags() & (Qt::FramelessWindowHint | Qt::CustomizeWindowHint)));
        QCOMPARE(shown, message);
        QCOMPARE(cancelVisible, cancellable);
        QCOMPARE(afterEscapeSeen, afterEscape);
        QCOMPARE(afterClose, afterEscape);
        QVERIFY(openAfterClose);  // the dialog stays open until the operation returned
        QCOMPARE(cancelSeen.load(), cancellable);
        QCOMPARE(cancel.IsRequested(), cancellable);
    }

    void enterDoesNothingAndTheCloseBoxCancels() {
        kvd::CancelRequest cancel;
        ProgressRun run(ProgressStyle::Percent(), cancel, kvd::test::TestLanguage());
        ProgressDialog dialog(nullptr, run);
        Gate checked;
        QString afterEnter, afterClose;
        bool cancelAfterEnter = true;
        bool openAfterClose = false;
        WhileOpen(dialog, [&] {
            if (!dialog.isVisible()) return false;
            // Return is not taken as a press of the Cancel button: the message keeps the starting
            // text, and no cancel is requested.
            QTest::keyClick(&dialog, Qt::Key_Return);
            afterEnter = dialog.MessageLine()->text();
            cancelAfterEnter = cancel.IsRequested();
            // The close box of the percent style does cancel, so the message turns to "aborting"
            // while the dialog stays open.
            dialog.close();
            afterClose = dialog.MessageLine()->text();
            openAfterClose = dialog.isVisible();
            checked.open = true;
            return true;
        });
        dialog.Execute([&] { checked.Wait(); });
        // No report was made, so the message still shows the starting text.
        QCOMPARE(afterEnter, QStringLiteral("Starting"));
        QVERIFY(!cancelAfterEnter);
        QCOMPARE(afterClose, QStringLiteral("aborting"));
        QVERIFY(openAfterClose);
        QVERIFY(cancel.IsRequested());
        QCOMPARE(dialog.Bar()->value(), 0);  // cancelled: not filled
    }

    // The operation may end before the dialog's own loop has started: the dialog still
    // closes, and RunModal returns.
    void anOperationThatEndsAtOnce() {
        kvd::CancelRequest cancel;
        ProgressRun run(ProgressStyle::Endless("Please wait", true), cancel,
                        kvd::test::TestLanguage());
        bool ran = false;
        // RunModal shows the dialog and runs the operation itself; the operation here returns at
        // once.
        ProgressDialog::RunModal(nullptr, run, [&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(run.Finished());
        QVERIFY(!cancel.IsRequested());
        // No modal widget is left behind once RunModal returns.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A get at 19200 baud: Cancel after the first report stops the link at a block boundary.
    void cancelDuringASlowTransfer() {
        // 3000 fixes at 19200 baud make the get on the virtual device slow enough for the Cancel
        // click to land during the transfer.
        kvd::test::SimProcess sim({"--trips", "1", "--fixes", "3000", "--baud", "19200"});
        QTemporaryDir folder;
        kvd::CancelRequest cancel;
        ProgressRun run(ProgressStyle::Percent(), cancel, kvd::test::TestLanguage());
        ProgressDialog dialog(nullptr, run);
        QString afterCancel;
        bool openAfterCancel = false;
        int barAtCancel = -1;
        WhileOpen(dialog, [&] {
            // Waits until the first report has moved the bar to at least 1 %.
            if (dialog.Bar()->value() < 1) return false;
            barAtCancel = dialog.Bar()->value();
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            afterCancel = dialog.MessageLine()->text();
            openAfterCancel = dialog.isVisible();
            return true;
        });
        kvd::TransferSettings settings;
        settings.port = sim.Port();
        settings.timeoutMs = 5000;
        // The link reports through ProgressRun::Report with the run as its context, which is how
        // its progress reaches this dialog.
        settings.progress = &ProgressRun::Report;
        settings.progressContext = &run;
        // The same request that the Cancel button sets is the one the transfer checks.
        settings.cancel = &cancel;
        const std::vector<int> selected{0};
        kvd::OperationReport report;
        dialog.Execute([&] {
            // Runs on the worker thread and writes into the temporary folder; only trip 0 is
            // selected.
            report = kvd::GetSelectedFiles(settings, selected, folder.path().toStdString(),
                                           &kvd::ConvertGpsLogToKml, nullptr);
        });
        QCOMPARE(afterCancel, QStringLiteral("aborting"));
        QVERIFY(openAfterCancel);
        // The transfer ends as cancelled, not as a success.
        QVERIFY(!report.Succeeded());
        QVERIFY(report.Cancelled());
        // A cancelled run leaves the bar unfilled, but no lower than the value seen at the click.
        QVERIFY(dialog.Bar()->value() < 100);
        QVERIFY(dialog.Bar()->value() >= barAtCancel);
        // No file, partial or whole, is left in the folder.
        QVERIFY(QDir(folder.path()).isEmpty());
    }
};

// Builds the QApplication that the dialogs and the worker's queued reports need, then runs each
// test slot.
QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
