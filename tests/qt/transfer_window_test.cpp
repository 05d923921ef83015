// The transfer window against the virtual device on a pseudo-terminal: the list, the four
// operations with their warnings and result boxes, and the pause of the opener's check.
#include "qt/transfer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "devicelink/devicelink.h"
#include "gpslog/gpslog.h"
#include "presenters/desktop_texts.h"
#include "presenters/presenters.h"
#include "qt/controls.h"
#include "qt/outline_pane.h"
#include "qt/progress_dialog.h"
#include "qt_test_support.h"
#include "support/flock_command.h"
#include "support/sim_process.h"
#include "transfer/transfer.h"

using kvd::TransferWindow;
using kvd::test::LanguageScope;

namespace {

// One ShowMessage call: the box's main text and its detail.
struct Box {
    QString text;
    QString detail;
};

// One Ask call: the question and the labels of its two buttons.
struct Question {
    QString text;
    QString yes;
    QString no;
};

// Records the boxes and questions instead of showing them, and answers the questions and
// the choosers from queues.
class RecordingPrompts final : public kvd::TransferPrompts {
  public:
    QList<Box> boxes;
    QList<Question> questions;
    // Answers are consumed front first. With answers {true, false}, the first question gets yes,
    // the second no, and any later one no.
    QList<bool> answers;       // the next answers to questions; none left: the safe "no"
    QStringList choices;       // the next answers of choosers; an empty string is a cancel
    QStringList startFolders;  // where each chooser opened
    // One entry per chooser opened: whether the owning window's presenter reported selecting at
    // that moment.
    QList<bool> selectingWhileOpen;

    void ShowMessage(QWidget*, const QString& text, const QString& detail) override {
        boxes << Box{text, detail};
    }
    bool Ask(QWidget*, const QString& text, const QString& yes, const QString& no) override {
        questions << Question{text, yes, no};
        return !answers.isEmpty() && answers.takeFirst();
    }
    std::optional<QString> ChooseFolder(QWidget* owner, const QString&,
                                        const QString& startFolder) override {
        return Answer(owner, startFolder);
    }
    std::optional<QString> ChooseFile(QWidget* owner, const QString&,
                                      const QString& startFolder) override {
        return Answer(owner, startFolder);
    }

  private:
    // The owner is cast to TransferWindow because every chooser here is opened by the window under
    // test. An empty queue and an empty queued string both give nullopt. With choices {"",
    // picked}, the first chooser cancels and the second returns `picked`.
    std::optional<QString> Answer(QWidget* owner, const QString& startFolder) {
        selectingWhileOpen << static_cast<TransferWindow*>(owner)->Presenter().IsSelecting();
        startFolders << startFolder;
        const QString answer = choices.isEmpty() ? QString() : choices.takeFirst();
        if (answer.isEmpty()) return std::nullopt;
        return answer;
    }
};

// Stands in for the opener's connection check. The window's pause and resume calls are recorded in
// order, and tests set exitRequested to act as the tray's exit.
class RecordingCheck final : public kvd::ConnectionCheck {
  public:
    QStringList calls;
    void PauseConnectionCheck() override { calls << "pause"; }
    void ResumeConnectionCheck() override { calls << "resume"; }
    bool ExitRequested() const override { return exitRequested; }
    bool exitRequested = false;
};

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QString FilesWrittenText() {
    // The text comes back as a string_view that need not end in a null character, so it is
    // converted with its explicit length.
    const std::string_view text = kvd::Say(kvd::kTextFilesWritten, kvd::test::TestLanguage());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A virtual device with a journal of the lines it received, a scratch current folder and
// the window under test.
class Bench {
  public:
    // Without `device`, the window is given a port where nothing answers.
    explicit Bench(std::vector<std::string> simArgs, kvd::TransferWindowMode mode = kvd::ModeGpsLog,
                   bool open = true, bool device = true)
        : previousFolder_(QDir::currentPath()) {
        // The journal and store paths are handed to the virtual device, which writes each command
        // line it receives to the journal.
        journal_ = scratch_.filePath("journal.txt");
        store_ = scratch_.filePath("store");
        QDir().mkpath(store_);
        // The current folder is created here and entered only after the device has started.
        QDir().mkpath(current());
        // Settings of this bench's own: a folder one test picks is not the next one's.
        previousConfig_ = qgetenv("XDG_CONFIG_HOME");
        // The config folder is changed per bench, so a folder or format one test keeps is not seen
        // by the next. The documents folder is moved as well, since it decides where a first save
        // goes.
        qputenv("XDG_CONFIG_HOME", scratch_.filePath("config").toUtf8());
        // The user's documents, where a first run saves.
        previousDocuments_ = qgetenv("XDG_DOCUMENTS_DIR");
        QDir().mkpath(scratch_.filePath("documents"));
        qputenv("XDG_DOCUMENTS_DIR", scratch_.filePath("documents").toUtf8());
        // The device options are appended to the caller's, so every bench gets its own journal and
        // store.
        simArgs.insert(simArgs.end(),
                       {"--journal", journal_.toStdString(), "--store", store_.toStdString()});
        sim_ = std::make_unique<kvd::test::SimProcess>(simArgs);
        // Without `device`, the virtual device still runs, so Journal works, but the window is
        // given a path under the current folder that does not exist,
        // "<scratch>/current/no-such-port". The no-device test looks for that name in the box's
        // detail.
        port_ = device ? sim_->Port() : current().toStdString() + "/no-such-port";
        QDir::setCurrent(current());
        // `prompts` and `check` are declared before `window_`, so they already exist when their
        // addresses are passed here, and they outlive the window.
        window_ =
            std::make_unique<TransferWindow>(nullptr, mode, kvd::test::QtTestContext(), port_,
                                             &check, &kvd::ProgressDialog::RunModal, &prompts);
        // Passing open=false lets a test prepare files or settings before the window's first
        // fetch, then call Open itself.
        if (open) Open();
    }
    ~Bench() {
        // The window goes first, while the scratch folder is still the current folder and the
        // environment still points at the bench's own folders.
        window_.reset();
        QDir::setCurrent(previousFolder_);
        qputenv("XDG_CONFIG_HOME", previousConfig_);
        // isNull tells an unset variable from an empty one, so a variable that was absent is
        // removed again rather than set to empty.
        if (previousDocuments_.isNull())
            qunsetenv("XDG_DOCUMENTS_DIR");
        else
            qputenv("XDG_DOCUMENTS_DIR", previousDocuments_);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Shows the window and waits for its list; what the fetch did to the opener's check is
    // kept apart in openCalls.
    void Open() {
        // The spy is attached before show(), so an early Opened is not missed.
        QSignalSpy opened(window_.get(), &TransferWindow::Opened);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
        // What the fetch did to the check is moved into openCalls, so later assertions on
        // check.calls see only the operation under test.
        openCalls = check.calls;
        check.calls.clear();
    }
    TransferWindow& window() { return *window_; }
    QString current() const { return scratch_.filePath("current"); }
    QString documents() const { return scratch_.filePath("documents"); }
    // The save folder before the user picked one; not made until a get.
    QString firstFolder() const { return scratch_.filePath("documents/KVD-2730"); }
    QString store() const { return store_; }
    // The folder is created as a sibling of the current folder, under the scratch root. For
    // example, folder("out") makes and returns "<scratch>/out".
    QString folder(const QString& name) const {
        const QString path = scratch_.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // The command lines the device received, without their line feeds.
    QStringList Journal() const {
        QFile file(journal_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the last line feed. A journal that cannot be
        // opened gives an empty list.
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines;
    }
    // Drops the two lines of the opening fetch. For example, {"SetMode 1", "GetLogList", "SetMode
    // 1", "GetLog 0"} becomes {"SetMode 1", "GetLog 0"}. This holds only when exactly one fetch
    // preceded, which is why deleteThatFailsHalfWayStillRefreshes uses mid(3) after sending a line
    // of its own.
    QStringList JournalSinceOpen() const { return Journal().mid(2); }  // SetMode, GetLogList
    void Tick(int row) {
        QCheckBox* box = window_->List()->CheckBox(row);
        QVERIFY2(box != nullptr, "no such row");
        // A click at the box's centre toggles it, so ticking a row twice unticks it.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    }

    RecordingPrompts prompts;
    RecordingCheck check;
    QStringList openCalls;

    const std::string& Port() const { return port_; }

  private:
    std::string port_;
    QTemporaryDir scratch_;
    QString journal_;
    QString store_;
    QString previousFolder_;
    QByteArray previousConfig_;
    QByteArray previousDocuments_;
    std::unique_ptr<kvd::test::SimProcess> sim_;
    std::unique_ptr<TransferWindow> window_;
};

QStringList RowNames(const TransferWindow& window) {
    QStringList names;
    for (int row = 0; row < window.List()->RowCount(); ++row)
        names << window.List()->CellText(row, 1);
    return names;
}

// "1" for each row marked as not yet in the save folder.
QString NewRows(const TransferWindow& window) {
    QString marks;
    for (int row = 0; row < window.List()->RowCount(); ++row)
        marks += window.List()->CellText(row, 3).isEmpty() ? '0' : '1';
    return marks;
}

// An operation's pauses of the opener's check: it starts paused and ends resumed.
bool PausedThroughout(const QStringList& calls) {
    // The calls must be non-empty, start with pause, end with resume and hold as many of each.
    // {"pause", "resume", "pause", "resume"} passes; {"pause"} fails.
    return !calls.isEmpty() && calls.first() == "pause" && calls.last() == "resume" &&
           calls.count("pause") == calls.count("resume");
}

QString InvalidRows(const TransferWindow& window) {
    QString marks;
    for (int row = 0; row < window.List()->RowCount(); ++row)
        marks += window.List()->CheckBox(row)->isEnabled() ? '0' : '1';
    return marks;
}

QString LabelText(const TransferWindow& window, const QString& text) {
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&window)) return text;
    return {};
}

// Runs `step` on the UI thread while a progress dialog is open, until it answers true.
void WhileOperationRuns(QObject* context, std::function<bool(kvd::ProgressDialog&)> step) {
    // The timer is parented to `context`, so it is deleted with the window if `step` never answers
    // true. Because the click that starts an operation blocks in a modal loop, this has to be
    // called before the click.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, step] {
        auto* dialog = qobject_cast<kvd::ProgressDialog*>(QApplication::activeModalWidget());
        // `step` only runs when the active modal widget is a ProgressDialog. A false answer keeps
        // the timer polling every 5 ms; a true one stops it, and deleteLater frees it after this
        // slot.
        if (dialog != nullptr && step(*dialog)) timer->deleteLater(), timer->stop();
    });
    timer->start(5);
}

// Keeps a rendering for people to look at when KVD2730_SCREENSHOTS names a folder.
void KeepRendering(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("KVD2730_SCREENSHOTS");
    // Without the variable, nothing is written.
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + ".png"));
}

// Pixels of `image` within a few steps of `colour`.
int PixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts when each channel is within 23 of the colour. Against (255, 0, 0), a
            // pixel of (240, 10, 5) counts and one of (220, 0, 0) does not.
            if (std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

// Clicks a row's name, as a user selects it.
void SelectRow(const TransferWindow& window, int row) {
    kvd::CheckList* list = window.List();
    // visualRect gives the name cell in viewport coordinates, which is where the click is sent.
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void ClickHeading(const TransferWindow& window, int column) {
    QHeaderView* header = window.List()->header();
    // The click lands mid-section horizontally and mid-height in the header's viewport, where a
    // user's click sorts by that column.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

}  // namespace

class TransferWindowTest : public QObject {
    Q_OBJECT

  public:
    static void initMain() { kvd::test::UsePrivateUserFolders(); }

  private slots:
    void rowsOfAListReplyWithEmptySlots_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QString>("newMark");
        // The labels as set, with their access keys.
        QTest::newRow("English") << 0x0409
                                 << QStringList{"Get GPS log data", "&folder path",
                                                "&list of GPS log data",
                                                "Select &all※can not select invalid files"}
                                 << QStringList{"Select", "file name", "size",    "new",
                                                "Start",  "Duration",  "Distance"}
                                 << "new";
        QTest::newRow("Japanese")
            << 0x0411
            << QStringList{Utf8("GPSログデータの取得"), Utf8("保存フォルダ(&F)"),
                           Utf8("GPSログデータリスト(&L)"),
                           Utf8("全て選択※無効なファイルは選択できません。(&A)")}
            << QStringList{Utf8("選択"), Utf8("ファイル名"), Utf8("サイズ"), Utf8("新規"),
                           Utf8("開始"), Utf8("所要時間"),   Utf8("距離")}
            << Utf8("新規");
    }
    void rowsOfAListReplyWithEmptySlots() {
        QFETCH(int, langId);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, headings);
        QFETCH(QString, newMark);
        LanguageScope language(static_cast<uint16_t>(langId));
        QTemporaryDir logs;
        QFile empty(logs.filePath("EMPTY.LOG"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Two trips fill slots 0 and 1, and slot 4 is served the zero-byte file, so it has a name
        // but no data.
        Bench bench(
            {"--trips", "2", "--fixes", "5", "--log", "4=" + empty.fileName().toStdString()});
        TransferWindow& window = bench.window();
        QCOMPARE(window.List()->RowCount(), 10);
        const QStringList names = RowNames(window);
        QVERIFY(!names[0].isEmpty() && !names[1].isEmpty());
        // Of slots 2 to 9, only slot 4 has a name.
        QCOMPARE(names.mid(2), (QStringList{"", "", "EMPTY.LOG", "", "", "", "", ""}));
        QCOMPARE(window.List()->CellText(1, 2),
                 QStringLiteral("96"));  // a header and 5 fixes, 16 bytes each
        // The empty log shows a size of "0", while an empty slot shows no size at all.
        QCOMPARE(window.List()->CellText(4, 2), QStringLiteral("0"));
        QCOMPARE(window.List()->CellText(5, 2), QString());
        // Row 4 stays selectable though its log is empty; every row without a name is disabled.
        QCOMPARE(InvalidRows(window), QStringLiteral("0011011111"));
        QVERIFY(!window.GetButton()->isEnabled());
        QVERIFY(!window.DeleteButton()->isEnabled());
        QVERIFY(!window.SelectAllBox()->isChecked());
        for (const QString& text : texts) QCOMPARE(LabelText(window, text), text);
        QCOMPARE(window.size(), TransferWindow::kGpsLogSize);
        QCOMPARE(window.PathEdit()->text(), bench.firstFolder());
        // Opening sends exactly these two lines and nothing more.
        QCOMPARE(bench.Journal(), (QStringList{"SetMode 1", "GetLogList"}));
        QCOMPARE(bench.openCalls, (QStringList{"pause", "resume"}));  // the fetch is an operation
        QStringList shownHeadings;
        for (int column = 0; column < window.List()->columnCount(); ++column)
            shownHeadings << window.List()->headerItem()->text(column);
        QCOMPARE(shownHeadings, headings);
        // The columns fit the list: no horizontal scroll bar, no column cut off.
        QVERIFY(!window.List()->horizontalScrollBar()->isVisible());
        int columnsWidth = 0;
        for (int column = 0; column < window.List()->columnCount(); ++column)
            columnsWidth += window.List()->columnWidth(column);
        // The widths of all columns together must fit inside the viewport.
        QVERIFY2(columnsWidth <= window.List()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(columnsWidth)
                                .arg(window.List()->viewport()->width())));
        // Nothing is saved in the folder yet: every valid row is new, even the empty log.
        QCOMPARE(NewRows(window), QStringLiteral("1100100000"));
        // The new mark is the language's own word, not just any non-empty text.
        QCOMPARE(window.List()->CellText(0, 3), newMark);
        QVERIFY(bench.prompts.boxes.isEmpty());

        // Select-all ticks the valid rows only; clearing one keeps Get and Delete enabled.
        QTest::mouseClick(window.SelectAllBox(), Qt::LeftButton);
        // Select-all skips the disabled rows, leaving rows 0, 1 and 4 ticked.
        QCOMPARE(window.List()->CheckedRows(), (std::vector<int>{0, 1, 4}));
        QVERIFY(window.GetButton()->isEnabled() && window.DeleteButton()->isEnabled());
        // Unticking row 0 leaves the select-all box checked and Get still enabled while rows 1 and
        // 4 are ticked. Unticking those too disables Get and Delete.
        bench.Tick(0);
        QVERIFY(window.GetButton()->isEnabled());
        QVERIFY(window.SelectAllBox()->isChecked());
        bench.Tick(1);
        bench.Tick(4);
        QVERIFY(!window.GetButton()->isEnabled() && !window.DeleteButton()->isEnabled());
    }

    void paintsWhiteWithTheBanner_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<int>("mode");
        QTest::newRow("English, GPS logs") << 0x0409 << int(kvd::ModeGpsLog);
        QTest::newRow("Japanese, GPS logs") << 0x0411 << int(kvd::ModeGpsLog);
        QTest::newRow("English, update") << 0x0409 << int(kvd::ModeUpdate);
        QTest::newRow("Japanese, update") << 0x0411 << int(kvd::ModeUpdate);
    }
    void paintsWhiteWithTheBanner() {
        QFETCH(int, langId);
        QFETCH(int, mode);
        LanguageScope language(static_cast<uint16_t>(langId));
        // Slot 7 is served /dev/null, an empty log among four trips.
        Bench bench({"--trips", "4", "--fixes", "30", "--log", "7=/dev/null"},
                    static_cast<kvd::TransferWindowMode>(mode));
        // Only the GPS-log mode has a list to tick, so a row is ticked there to draw a ticked box.
        if (mode == kvd::ModeGpsLog) bench.Tick(1);
        // Converting to RGB32 makes the pixel comparisons ignore any alpha the grab carries.
        const QImage image = bench.window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        KeepRendering(
            image, QStringLiteral("transfer-%1-%2").arg(mode).arg(langId, 4, 16, QLatin1Char('0')));
        // A point four pixels in from the bottom-left corner must be white, and a point near the
        // top-left must match the banner resource at the same spot.
        QCOMPARE(image.pixelColor(4, image.height() - 4), QColor(Qt::white));
        QCOMPARE(image.pixelColor(2, 2), QImage(":/banner.png").pixelColor(2, 2));
    }

    // Ten empty rows would look like an empty device: the list stays empty and a box says why.
    void withoutADeviceTheListIsEmptyAndABoxSaysWhy_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 0x0409 << "The device's list could not be read";
        QTest::newRow("Japanese") << 0x0411 << Utf8("装置のログ一覧を読み取れませんでした");
    }
    void withoutADeviceTheListIsEmptyAndABoxSaysWhy() {
        QFETCH(int, langId);
        QFETCH(QString, text);
        LanguageScope language(static_cast<uint16_t>(langId));
        // Opening is deferred and there is no device, then Open is called. Opened must still be
        // emitted after the failed fetch, or Open would time out.
        Bench bench({"--trips", "1"}, kvd::ModeGpsLog, false, false);
        bench.Open();
        QVERIFY(bench.window().isVisible());
        QCOMPARE(bench.window().List()->RowCount(), 0);
        QVERIFY(!bench.window().GetButton()->isEnabled());
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, text);
        // The box's detail names the port that failed, here the non-existent path the bench made
        // up.
        QVERIFY2(bench.prompts.boxes[0].detail.contains("no-such-port"),
                 qPrintable(bench.prompts.boxes[0].detail));
        QCOMPARE(bench.openCalls, (QStringList{"pause", "resume"}));
    }

    // No logs: a sentence in the list's place instead of ten rows that cannot be ticked.
    void anEmptyDeviceSaysSoInTheListsPlace_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 0x0409 << "no logs on the device";
        QTest::newRow("Japanese") << 0x0411 << Utf8("装置にログはありません");
    }
    void anEmptyDeviceSaysSoInTheListsPlace() {
        QFETCH(int, langId);
        QFETCH(QString, text);
        LanguageScope language(static_cast<uint16_t>(langId));
        // With no trips, the list has no rows at all, and a notice takes their place.
        Bench bench({"--trips", "0"});
        QCOMPARE(bench.window().List()->RowCount(), 0);
        QCOMPARE(bench.window().List()->Notice(), text);
        QVERIFY(bench.prompts.boxes.isEmpty());
        const QImage image = bench.window().grab().toImage();
        KeepRendering(image,
                      QStringLiteral("transfer-empty-%1").arg(langId, 4, 16, QLatin1Char('0')));
        // The sentence is drawn: the list's middle is not all one colour.
        const QRect list = bench.window().List()->geometry();
        // The middle third of the list's height, 10 px in from each side, is scanned. The sentence
        // counts as drawn if any pixel differs from the region's top-left one.
        const QImage middle =
            image.copy(list.adjusted(10, list.height() / 3, -10, -list.height() / 3));
        bool drawn = false;
        for (int y = 0; y < middle.height() && !drawn; ++y)
            for (int x = 0; x < middle.width() && !drawn; ++x)
                drawn = middle.pixel(x, y) != middle.pixel(0, 0);
        QVERIFY(drawn);
    }

    // The "new" column follows a folder typed into the field, and a get that used it keeps
    // it for the next window.
    void theNewColumnFollowsATypedFolder() {
        Bench bench({"--trips", "2", "--fixes", "20"});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        // setText sets the folder without typing; after a get of both logs into it, nothing is new
        // any more.
        window.PathEdit()->setText(out);
        bench.Tick(0);
        bench.Tick(1);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(NewRows(window), QStringLiteral("0000000000"));
        // The folder the get used is kept in the settings read from the current folder.
        QCOMPARE(QString::fromStdString(
                     kvd::ReadSaveFolder(kvd::PathFromUtf8(bench.current().toStdString()))),
                 out);
        window.PathEdit()->clear();
        // Typing goes in key by key, and the new column is checked again only after a moment, so
        // QTRY is used. The other folder holds nothing, so both logs are new there.
        QTest::keyClicks(window.PathEdit(), bench.folder("other"));
        QTRY_COMPARE_WITH_TIMEOUT(NewRows(window), QStringLiteral("1100000000"), 5000);
        // Setting the first folder back marks both logs as saved again.
        window.PathEdit()->setText(out);  // as a drop sets it
        QTRY_COMPARE_WITH_TIMEOUT(NewRows(window), QStringLiteral("0000000000"), 5000);
    }

    // After a get of two logs out of three: their trip columns are filled and the others'
    // empty; a heading click sorts, a second turns the order round, the trips staying with
    // their rows; a saved log selected draws its outline, a new one none.
    void tripColumnsSortingAndTheOutline_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("English") << 0x0409 << QStringList{"Start", "Duration", "Distance"};
        QTest::newRow("Japanese") << 0x0411
                                  << QStringList{Utf8("開始"), Utf8("所要時間"), Utf8("距離")};
    }
    void tripColumnsSortingAndTheOutline() {
        QFETCH(int, langId);
        QFETCH(QStringList, headings);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "3", "--fixes", "120"});
        TransferWindow& window = bench.window();
        kvd::CheckList* list = window.List();
        // Seven columns: the four list columns, then the three trip columns checked here.
        QCOMPARE(list->columnCount(), 7);
        for (int column = 0; column < 3; ++column)
            QCOMPARE(list->headerItem()->text(4 + column), headings[column]);
        window.PathEdit()->setText(bench.folder("out"));
        const QStringList names = RowNames(window);
        // The logs in rows 0 and 2 are the ones got, and are remembered by name because sorting
        // moves rows.
        const QSet<QString> saved{names[0], names[2]};
        bench.Tick(0);
        bench.Tick(2);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);

        // For each row, looked up by name, the three trip columns must be filled exactly when its
        // log was saved. Running this after each sort checks that the trip data moved with its
        // row.
        const auto checkTrips = [&] {
            for (int row = 0; row < list->RowCount(); ++row) {
                const bool isSaved = saved.contains(list->CellText(row, 1));
                for (int column = 4; column < 7; ++column)
                    QVERIFY2(list->CellText(row, column).isEmpty() != isSaved,
                             qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
            }
        };
        checkTrips();
        // Row 0 is a saved log before any sort, so its distance column shows "km".
        QVERIFY(list->CellText(0, 6).contains("km"));

        // By name, then the other way: the logs turned round, the empty slots still last.
        QStringList logs = names.filter(QRegularExpression("."));
        // The regular expression keeps only non-empty names, so empty slots are left out of the
        // order checked; they must stay after the logs.
        std::sort(logs.begin(), logs.end());
        ClickHeading(window, 1);
        QCOMPARE(RowNames(window).mid(0, logs.size()), logs);
        QCOMPARE(list->header()->sortIndicatorSection(), 1);
        QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        ClickHeading(window, 1);
        std::reverse(logs.begin(), logs.end());
        QCOMPARE(RowNames(window).mid(0, logs.size()), logs);
        QCOMPARE(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        checkTrips();
        // By distance: the saved logs first, whichever way.
        ClickHeading(window, 6);
        // Sorting by distance puts the two saved logs, the only ones with a distance, in the first
        // two rows. Their order between them is not fixed, so a set is compared.
        QCOMPARE(list->header()->sortIndicatorSection(), 6);
        QCOMPARE((QSet<QString>{list->CellText(0, 1), list->CellText(1, 1)}), saved);
        checkTrips();

        // A saved log selected: its track in the pane, in its colours.
        kvd::OutlinePane* pane = window.Outline();
        // Before anything is selected, the pane shows nothing, with no start-colour pixels.
        QVERIFY(pane->isVisible());
        QVERIFY(pane->Picture().Empty());
        QCOMPARE(PixelsOf(pane->grab().toImage(), kvd::OutlinePane::kStartColour), 0);
        // After the distance sort, row 0 holds a saved log, so selecting it draws its track.
        SelectRow(window, 0);
        QVERIFY(!pane->Picture().Empty());
        const QImage drawn = pane->grab().toImage();
        // More than ten pixels of each of the start, end and line colours show that the track was
        // drawn in all its colours.
        QVERIFY(PixelsOf(drawn, kvd::OutlinePane::kStartColour) > 10);
        QVERIFY(PixelsOf(drawn, kvd::OutlinePane::kEndColour) > 10);
        QVERIFY(PixelsOf(drawn, kvd::OutlinePane::kLineColour) > 10);
        KeepRendering(window.grab().toImage(),
                      QStringLiteral("transfer_trips_%1").arg(QTest::currentDataTag()));
        // A log not saved has no outline, and nothing is drawn.
        SelectRow(window, 2);
        // Row 2 after the distance sort is the unsaved log; selecting it must clear the pane.
        QVERIFY(!saved.contains(list->CellText(2, 1)));
        QVERIFY(pane->Picture().Empty());
        QCOMPARE(PixelsOf(pane->grab().toImage(), kvd::OutlinePane::kStartColour), 0);
    }

    void getOfTwoTickedRows_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("success");
        QTest::newRow("English") << 0x0409 << "Getting data normally ends";
        QTest::newRow("Japanese") << 0x0411 << Utf8("データを取得しました");
    }
    void getOfTwoTickedRows() {
        QFETCH(int, langId);
        QFETCH(QString, success);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "3", "--fixes", "40"});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        window.PathEdit()->setText(out);
        bench.Tick(0);
        bench.Tick(2);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, success);
        // A get sends the mode line, then one GetLog per ticked row, in row order.
        QCOMPARE(bench.JournalSinceOpen(), (QStringList{"SetMode 1", "GetLog 0", "GetLog 2"}));
        const QStringList names = RowNames(window);
        // The details list the files written, which the box offers to show in their folder.
        QCOMPARE(bench.prompts.boxes[0].detail,
                 FilesWrittenText() + "\n    " + names[0] + ".kml\n    " + names[2] + ".kml");
        // Each file written sits on its own line under the heading, indented four spaces. For
        // example: heading, newline, "    A.kml", newline, "    C.kml". The folder holds those two
        // files and nothing else.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{names[0] + ".kml", names[2] + ".kml"}));
        QFile kml(QDir(out).filePath(names[2] + ".kml"));
        QVERIFY(kml.open(QIODevice::ReadOnly));
        QVERIFY(kml.readAll().startsWith("\xFF\xFE<"));  // UTF-16LE with its byte-order mark
        // A get pauses the opener's check once and resumes it once.
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
        QCOMPARE(window.List()->CheckedRows(), (std::vector<int>{0, 2}));  // marks stay
        // The folder's record now holds the two logs: only the third is still new.
        QVERIFY(QFile::exists(QDir(out).filePath(".kvd2730-saved")));
        // After the get, the folder's record lists the two logs that were got, so only row 1 is
        // still new; the ticks are left in place.
        QCOMPARE(NewRows(window), QStringLiteral("0100000000"));
    }

    // A log that cannot be converted is kept as the device sent it and the get goes on with
    // the next; two logs of one name never overwrite each other.
    void getKeepsEveryLog() {
        QTemporaryDir logs;
        auto write = [&](const QString& name, const std::vector<uint8_t>& bytes) {
            // The parent folder is made first, so two files of the same name can live in different
            // folders.
            QDir().mkpath(QFileInfo(logs.filePath(name)).path());
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qint64>(bytes.size()));
        };
        write("a/TRIP.LOG", kvd::MakeSyntheticTrip(1, 20, 1));
        write("b/TRIP.LOG", kvd::MakeSyntheticTrip(2, 20, 1));
        write("JUNK.LOG", {1, 2, 3});
        // Slots 0 and 2 both hold a file named TRIP.LOG, with junk between them in slot 1.
        Bench bench({"--log", "0=" + logs.filePath("a/TRIP.LOG").toStdString(), "--log",
                     "1=" + logs.filePath("JUNK.LOG").toStdString(), "--log",
                     "2=" + logs.filePath("b/TRIP.LOG").toStdString()});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        window.PathEdit()->setText(out);
        bench.Tick(0);
        bench.Tick(1);
        bench.Tick(2);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Getting data error"));
        QVERIFY2(bench.prompts.boxes[0].detail.contains("JUNK.LOG"),
                 qPrintable(bench.prompts.boxes[0].detail));
        QCOMPARE(bench.JournalSinceOpen(),
                 (QStringList{"SetMode 1", "GetLog 0", "GetLog 1", "GetLog 2"}));
        // The junk is kept under its own name, unconverted. The later TRIP.LOG, from slot 2, gets
        // " (2)" before its extensions. Row 1, kept raw, is still new.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"JUNK.LOG", "TRIP (2).LOG.kml", "TRIP.LOG.kml"}));
        // Kept as sent, not as KML: still new to the folder, and taken again by the next get.
        QCOMPARE(NewRows(window), QStringLiteral("0100000000"));
    }

    // The device refuses the first log: the get goes on with the next and says which failed.
    void firstDownloadFailing() {
        // The fault option makes the device refuse the GetLog 0 line; the get must still go on to
        // GetLog 1.
        Bench bench({"--trips", "3", "--fixes", "40", "--fault", "status:2@GetLog 0"});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        window.PathEdit()->setText(out);
        const QStringList names = RowNames(window);
        bench.Tick(0);
        bench.Tick(1);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.JournalSinceOpen(), (QStringList{"SetMode 1", "GetLog 0", "GetLog 1"}));
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Getting data error"));
        QVERIFY2(bench.prompts.boxes[0].detail.contains("slot 0"),
                 qPrintable(bench.prompts.boxes[0].detail));
        // Only row 1's file is written. Row 0 failed and row 2 was never ticked, so both stay new:
        // "1010000000".
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{names[1] + ".kml"});
        QCOMPARE(NewRows(window), QStringLiteral("1010000000"));
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
        QVERIFY(window.isVisible());
    }

    void getChecksItsFolderFirst_data() {
        // A folder is expected where the "journal.txt" row points: that path is the bench's
        // journal file.
        QTest::addColumn<QString>("folder");  // relative to the scratch folder; "" stays empty
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("empty field") << ""
                                     << "Please select a folder" << false << QStringList();
        // Made once the device has answered: the get would otherwise fail at saving.
        QTest::newRow("missing folder")
            << "no/such/folder"
            << "Getting data normally ends" << false << QStringList{"SetMode 1", "GetLog 1"};
        // The last row's folder is 120 + 1 + 150 = 271 characters before the scratch prefix.
        QTest::newRow("a file, not a folder") << "journal.txt"
                                              << "Getting data error" << true << QStringList();
        // Taken whole: a folder cut to 259 characters would name another place.
        QTest::newRow("a folder beyond 259 bytes")
            << QString(120, 'x') + "/" + QString(150, 'y') << "Getting data normally ends" << false
            << QStringList{"SetMode 1", "GetLog 1"};
    }
    void getChecksItsFolderFirst() {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(bool, failure);
        QFETCH(QStringList, sent);
        Bench bench({"--trips", "2", "--fixes", "5"});
        TransferWindow& window = bench.window();
        // Only the long-path row contains an 'x', so only that folder is created beforehand.
        if (folder.contains('x')) bench.folder(folder);
        const QString parent = QDir(bench.current()).filePath("..");
        // The missing-folder row first checks that its folder really is missing.
        if (folder.startsWith("no/")) QVERIFY(!QFileInfo::exists(QDir(parent).filePath(folder)));
        // Paths are given through "..", for example "<scratch>/current/../no/such/folder", so the
        // window has to resolve them itself.
        window.PathEdit()->setText(
            folder.isEmpty() ? QString() : QDir(bench.current()).filePath("../" + folder));
        bench.Tick(1);
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, text);
        // A failure gives its cause; a get that saved something lists its files instead.
        const QString& detail = bench.prompts.boxes[0].detail;
        // With a failure, the detail must be a cause, not a file list. Otherwise, the file-list
        // heading is there exactly when the device was sent something.
        if (failure)
            QVERIFY(!detail.isEmpty() && !detail.startsWith(FilesWrittenText()));
        else
            QCOMPARE(detail.startsWith(FilesWrittenText()), !sent.isEmpty());
        QCOMPARE(bench.JournalSinceOpen(), sent);
        if (!sent.isEmpty())
            QCOMPARE(QDir(window.PathEdit()->text()).entryList(QDir::Files).size(), 1);
        if (!sent.isEmpty()) QCOMPARE(NewRows(window), QStringLiteral("1000000000"));
        // Whatever the outcome, the check is paused and resumed once, even when the get never
        // reached the device.
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
    }

    // The window grows, the list with it, and opens again as it closed; Alt and a label's
    // letter takes the keyboard to its field.
    void theWindowGrowsKeepsItsSizeAndTakesAccessKeys() {
        Bench bench({"--trips", "1"});
        TransferWindow& window = bench.window();
        // The designed size is also the smallest size allowed.
        QCOMPARE(window.minimumSize(), TransferWindow::kGpsLogSize);
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        const QRect designed = window.List()->geometry();
        const int nameColumn = window.List()->columnWidth(1);
        // Growing the window by 200 by 100 grows the list by the same amount, keeps it in place
        // and gives all the extra width to the name column. The Get button stays where the layout
        // puts it.
        window.resize(TransferWindow::kGpsLogSize + QSize(200, 100));
        QTRY_COMPARE(window.List()->width(), designed.width() + 200);
        QCOMPARE(window.List()->height(), designed.height() + 100);
        QCOMPARE(window.List()->pos(), designed.topLeft());
        QCOMPARE(window.List()->columnWidth(1), nameColumn + 200);
        QCOMPARE(window.GetButton()->geometry(), kvd::ToQRect(kvd::layout::transfer::kGetButton));
        // The whole format choice shows beside the get button.
        QComboBox* formats = window.FormatChoice();
        // The format choice must sit left of Get, with each item's text at least 20 px narrower
        // than the box.
        QVERIFY(formats->geometry().right() < window.GetButton()->geometry().left());
        for (int item = 0; item < formats->count(); ++item)
            QVERIFY2(formats->fontMetrics().horizontalAdvance(formats->itemText(item)) <
                         formats->width() - 20,
                     qPrintable(formats->itemText(item)));

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Alt+L and Alt+F match the access keys of the list's and the folder's labels.
        QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
        QVERIFY(window.List()->hasFocus());
        QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
        QVERIFY(window.PathEdit()->hasFocus());

        // A window opened after this one closed takes the closed window's size and the grown list
        // width.
        window.reject();
        TransferWindow again(nullptr, kvd::ModeGpsLog, kvd::test::QtTestContext(), bench.Port(),
                             &bench.check, &kvd::ProgressDialog::RunModal, &bench.prompts);
        QSignalSpy opened(&again, &TransferWindow::Opened);
        again.show();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
        QCOMPARE(again.size(), TransferWindow::kGpsLogSize + QSize(200, 100));
        QTRY_COMPARE(again.List()->width(), designed.width() + 200);
        again.reject();
    }

    void enterGetsOnlyWithARowTickedAndEscapeCloses() {
        Bench bench({"--trips", "1"});
        TransferWindow& window = bench.window();
        window.PathEdit()->setFocus();
        // Nothing ticked: the get is disabled, and Enter does nothing.
        QTest::keyClick(window.PathEdit(), Qt::Key_Return);
        // Nothing ticked leaves Get disabled, so Return neither closes the window nor runs a get.
        QVERIFY(window.isVisible());
        QVERIFY(bench.prompts.boxes.isEmpty());
        // A row ticked: Enter in the folder's field presses the get, the default button.
        bench.Tick(0);
        // Once a row is ticked, Return in the folder field presses Get, and the window stays open
        // afterwards.
        window.PathEdit()->setFocus();
        QTest::keyClick(window.PathEdit(), Qt::Key_Return);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Getting data normally ends"));
        QVERIFY(window.isVisible());
        QTest::keyClick(window.PathEdit(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        // Escape closes the window as a rejection.
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void deleteOfRows2And5() {
        Bench bench({"--trips", "8", "--fixes", "5"});
        TransferWindow& window = bench.window();
        bench.Tick(2);
        bench.Tick(5);
        bench.prompts.answers << true;  // the two logs were never saved: Delete all the same
        QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.questions.size(), 1);
        // The two deletes are followed by a fresh fetch of the list, which is why the mode line
        // appears twice.
        QCOMPARE(bench.JournalSinceOpen(), (QStringList{"SetMode 1", "DeleteLog 2", "DeleteLog 5",
                                                        "SetMode 1", "GetLogList"}));
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Deleting data normally end"));
        // After the refresh, rows 2 and 5 are empty and disabled, as are rows 8 and 9, since eight
        // trips filled slots 0 to 7.
        QCOMPARE(InvalidRows(window), QStringLiteral("0010010011"));
        QVERIFY(!window.GetButton()->isEnabled() && !window.DeleteButton()->isEnabled());
        QCOMPARE(window.List()->CheckedRows(), std::vector<int>{});
        // The delete and the refresh may pause and resume the check more than once, so only the
        // shape of the calls is checked.
        QVERIFY2(PausedThroughout(bench.check.calls), qPrintable(bench.check.calls.join(' ')));
    }

    // A log the save folder does not hold is gone for good once deleted: the window asks
    // first, naming those logs only.
    void deleteAsksBeforeLosingUnsavedLogs_data() {
        QTest::addColumn<int>("langId");
        // A row that is got first is in the save folder, so the question leaves it out.
        QTest::addColumn<QList<int>>("saved");  // rows got into the save folder first
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QList<int>>("named");  // rows the question names
        QTest::addColumn<bool>("deleted");
        QTest::newRow("none saved, answered Delete")
            << 0x0409 << QList<int>{} << true << QList<int>{2, 5} << true;
        QTest::newRow("none saved, answered Cancel")
            << 0x0409 << QList<int>{} << false << QList<int>{2, 5} << false;
        QTest::newRow("one saved, answered Delete, Japanese")
            << 0x0411 << QList<int>{2} << true << QList<int>{5} << true;
        QTest::newRow("both saved: no question")
            << 0x0409 << QList<int>{2, 5} << false << QList<int>{} << true;
    }
    void deleteAsksBeforeLosingUnsavedLogs() {
        QFETCH(int, langId);
        QFETCH(QList<int>, saved);
        QFETCH(bool, answer);
        QFETCH(QList<int>, named);
        QFETCH(bool, deleted);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "8", "--fixes", "5"});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        window.PathEdit()->setText(out);
        const QStringList names = RowNames(window);
        // The saved rows are got, then unticked, and the boxes and calls are cleared, so the
        // delete's assertions start clean.
        if (!saved.isEmpty()) {
            for (int row : saved) bench.Tick(row);
            QTest::mouseClick(window.GetButton(), Qt::LeftButton);
            QCOMPARE(bench.prompts.boxes.size(), 1);
            QCOMPARE(QDir(out).entryList(QDir::Files).size(), saved.size());
            for (int row : saved) bench.Tick(row);  // ticked off again
            bench.prompts.boxes.clear();
            bench.check.calls.clear();
        }
        bench.Tick(2);
        bench.Tick(5);
        bench.prompts.answers << answer;
        // Counting the journal's lines first lets `sent` hold only what the delete sent.
        const int before = static_cast<int>(bench.Journal().size());
        QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);

        QCOMPARE(bench.prompts.questions.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty()) {
            const Question& question = bench.prompts.questions[0];
            // The question names each unsaved row among 2 and 5 and none of the saved ones, and
            // names the save folder in native separators.
            for (int row : {2, 5})
                QCOMPARE(question.text.contains(names[row]), named.contains(row));
            QVERIFY2(question.text.contains(QDir::toNativeSeparators(out)),
                     qPrintable(question.text));
            QCOMPARE(question.yes, langId == 0x0411 ? Utf8("削除") : QStringLiteral("Delete"));
            QCOMPARE(question.no, langId == 0x0411 ? Utf8("キャンセル") : QStringLiteral("Cancel"));
        }
        const QStringList sent = bench.Journal().mid(before);
        if (deleted) {
            QCOMPARE(sent, (QStringList{"SetMode 1", "DeleteLog 2", "DeleteLog 5", "SetMode 1",
                                        "GetLogList"}));
            QCOMPARE(bench.prompts.boxes.size(), 1);
            QCOMPARE(InvalidRows(window), QStringLiteral("0010010011"));
            QVERIFY2(PausedThroughout(bench.check.calls), qPrintable(bench.check.calls.join(' ')));
        } else {
            // A cancel leaves the device, the rows and the ticks unchanged. The check is still
            // paused and resumed once around the question.
            QCOMPARE(sent, QStringList());  // nothing reached the device
            QVERIFY(bench.prompts.boxes.isEmpty());
            QCOMPARE(InvalidRows(window), QStringLiteral("0000000011"));
            QCOMPARE(window.List()->CheckedRows(), (std::vector<int>{2, 5}));
            QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
        }
    }

    // An exit asked for while the list is fetched again after a delete: the window closes,
    // once.
    void exitRequestDuringTheListAfterADeleteClosesOnce() {
        // The low baud rate keeps the refresh after the delete running long enough for its
        // progress dialog to be caught.
        Bench bench({"--trips", "8", "--fixes", "5", "--baud", "4800"});
        TransferWindow& window = bench.window();
        QSignalSpy finished(&window, &QDialog::finished);
        bench.Tick(2);
        bench.prompts.answers << true;
        bool seenList = false;
        // Registered before the click. The step answers false during the delete's own dialog, so
        // polling goes on until the list's dialog appears; it then asks for exit.
        WhileOperationRuns(&window, [&](kvd::ProgressDialog& dialog) {
            // The delete's bar has no Cancel; the list's has.
            if (!dialog.CancelButton()->isVisibleTo(&dialog)) return false;
            seenList = true;
            bench.check.exitRequested = true;
            return true;
        });
        QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
        QVERIFY(seenList);
        QVERIFY(!window.isVisible());
        // The window finishes exactly once, although both the refresh and the exit could close it.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(bench.check.calls.count("resume"), 0);  // not resumed: the program ends
    }

    // The second line fails after the first removed a log: the list is fetched again all the
    // same, so that it never shows a log that is gone.
    void deleteThatFailsHalfWayStillRefreshes() {
        Bench bench({"--trips", "8", "--fixes", "5"});
        TransferWindow& window = bench.window();
        bench.Tick(2);
        bench.Tick(5);
        // Another program empties slot 5 behind the window's back.
        kvd::DeviceCall call;
        // A command sent directly to the same port deletes slot 5 first, so the window's DeleteLog
        // 5 then fails.
        QCOMPARE(kvd::RunDeviceCommand(bench.Port(), "DeleteLog 5\n", call).status,
                 kvd::CallStatus::Done);
        bench.prompts.answers << true;
        QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Deleting data error"));
        QVERIFY(!bench.prompts.boxes[0].detail.isEmpty());
        // mid(3) skips the opening fetch's two lines and the direct DeleteLog 5. The refresh still
        // follows the failed line.
        QCOMPARE(bench.Journal().mid(3), (QStringList{"SetMode 1", "DeleteLog 2", "DeleteLog 5",
                                                      "SetMode 1", "GetLogList"}));
        QCOMPARE(InvalidRows(window), QStringLiteral("0010010011"));
    }

    void updateWithABareFileName() {
        // The window is opened only after points.fpt exists in the current folder, and it shows
        // that file's full path.
        Bench bench({"--trips", "1"}, kvd::ModeUpdate, false);
        QFile points(QDir(bench.current()).filePath("points.fpt"));
        QVERIFY(points.open(QIODevice::WriteOnly));
        points.write(QByteArray(3000, 'p'));
        points.close();
        bench.Open();
        TransferWindow& window = bench.window();
        QCOMPARE(window.size(), TransferWindow::kUpdateSize);
        QCOMPARE(window.PathEdit()->text(), QDir::toNativeSeparators(points.fileName()));
        QCOMPARE(window.VoicePathEdit()->text(), QString());
        QVERIFY(!window.List()->isVisible());
        // In update mode, the opening fetch asks for the record list instead of the log list, and
        // the list widget is hidden.
        QCOMPARE(bench.Journal(), (QStringList{"SetMode 1", "GetRecordList"}));
        // A bare name is resolved against the current folder.
        window.PathEdit()->setText("points.fpt");
        bench.prompts.answers << true;
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.questions.size(), 1);
        // The question gives the file's name, its size in bytes and an estimate of how long
        // sending takes.
        QCOMPARE(bench.prompts.questions[0].text,
                 QStringLiteral("Replace the device's GPS point data with points.fpt (3000 bytes, "
                                "about 1 s)?"));
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Updating data normally ends"));
        QCOMPARE(bench.JournalSinceOpen(), (QStringList{"SetMode 1", "UpdateGpsDataX"}));
        // The device stores what it was sent as one file, byte for byte the same as points.fpt.
        const QStringList stored = QDir(bench.store()).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QFile kept(QDir(bench.store()).filePath(stored[0]));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(3000, 'p'));
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
    }

    // The upload's two questions as the desktop asks them: the facts, then, for a file that
    // does not look like point data, once more. Rendered as the real boxes, in each language;
    // Escape answers no.
    void uploadQuestionsAsBoxes_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("anyway");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("English") << 0x0409 << "Replace"
                                 << "Send anyway"
                                 << "Cancel";
        QTest::newRow("Japanese") << 0x0411 << Utf8("置き換える") << Utf8("それでも送る")
                                  << Utf8("キャンセル");
    }
    void uploadQuestionsAsBoxes() {
        QFETCH(int, langId);
        QFETCH(QString, replace);
        QFETCH(QString, anyway);
        QFETCH(QString, cancel);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "1"}, kvd::ModeUpdate);
        const QString notes = QDir(bench.folder("data")).filePath("notes.txt");
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(250000, 'n'));
        file.close();
        bench.window().PathEdit()->setText(notes);
        // The first question, whether to replace, is answered yes; the second, whether to send
        // anyway, no. So nothing is sent and no result box appears, but the check is still paused
        // and resumed.
        bench.prompts.answers << true << false;
        QTest::mouseClick(bench.window().GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.questions.size(), 2);
        QCOMPARE(bench.prompts.questions[0].yes, replace);
        QCOMPARE(bench.prompts.questions[1].yes, anyway);
        QVERIFY(bench.prompts.questions[0].text.contains(notes));
        QVERIFY(bench.prompts.questions[0].text.contains("250000"));
        QVERIFY(bench.prompts.questions[1].text.contains(".FPT"));
        QCOMPARE(bench.JournalSinceOpen(), QStringList());  // the second answer was no
        QVERIFY(bench.prompts.boxes.isEmpty());
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));

        for (int k = 0; k < 2; ++k) {
            const Question& question = bench.prompts.questions[k];
            QCOMPARE(question.no, cancel);
            QImage image;
            QString shownText;
            QStringList buttons;
            // Each recorded question is asked again through the real desktop prompt. The timer is
            // parented to the window and deleted right after Ask, which blocks in the box's own
            // loop until the timer answers it.
            auto* timer = new QTimer(&bench.window());
            QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box == nullptr || !box->isVisible()) continue;
                    timer->stop();
                    shownText = box->text();
                    for (QAbstractButton* button : box->buttons()) buttons << button->text();
                    image = box->grab().toImage();
                    // Escape must make Ask return false.
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
            });
            timer->start(10);
            const bool yes = kvd::DesktopPrompts().Ask(&bench.window(), question.text, question.yes,
                                                       question.no);
            delete timer;
            QVERIFY(!yes);
            QCOMPARE(shownText, question.text);
            QVERIFY2(buttons.contains(question.yes) && buttons.contains(question.no),
                     qPrintable(buttons.join('|')));
            QVERIFY(!image.isNull());
            KeepRendering(image, QStringLiteral("upload-question-%1-%2")
                                     .arg(langId, 4, 16, QLatin1Char('0'))
                                     .arg(k + 1));
        }
    }

    void voiceUpdateWithoutAFile_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("warning");
        QTest::newRow("English") << 0x0409 << "Please select a file";
        QTest::newRow("Japanese") << 0x0411 << Utf8("ファイルを選択して下さい。");
    }
    void voiceUpdateWithoutAFile() {
        QFETCH(int, langId);
        QFETCH(QString, warning);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "1"}, kvd::ModeUpdate);
        // With no voice file chosen, the button only warns, and nothing reaches the device.
        QTest::mouseClick(bench.window().UpdateVoiceButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, warning);
        QCOMPARE(bench.JournalSinceOpen(), QStringList());
        QCOMPARE(bench.check.calls, (QStringList{"pause", "resume"}));
    }

    // The format a get saves in is the user's choice, kept for the next window.
    void theFormatChoiceIsKeptForTheNextWindow() {
        Bench bench({"--trips", "1", "--fixes", "20"});
        QComboBox* combo = bench.window().FormatChoice();
        QVERIFY(combo->isVisible());
        // Seven formats, with index 0 chosen by default.
        QCOMPARE(combo->count(), 7);
        QCOMPARE(combo->itemText(6), QStringLiteral("KML track"));
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which in Qt comes only from user interaction,
        // so it is emitted by hand to store the choice as a user's pick would.
        emit combo->activated(1);
        TransferWindow next(nullptr, kvd::ModeGpsLog, kvd::test::QtTestContext(), bench.Port(),
                            &bench.check, &kvd::ProgressDialog::RunModal, &bench.prompts);
        QSignalSpy opened(&next, &TransferWindow::Opened);
        next.show();
        // A second window on the same port must open with the kept choice.
        QVERIFY(opened.wait(10000));
        QCOMPARE(next.FormatChoice()->currentIndex(), 1);
        QCOMPARE(next.FormatChoice()->currentText(), QStringLiteral("GPX"));
    }

    void choosersSetThePathsAndKeepTheFolder() {
        {
            Bench bench({"--trips", "1"});
            // The folder name mixes ASCII and Japanese, so the chosen path has to survive as text.
            const QString picked = bench.folder("picked ログ");
            bench.prompts.choices << "" << picked;  // a cancel, then a folder
            QTest::mouseClick(bench.window().SelectButton(), Qt::LeftButton);
            // The first chooser is cancelled, which leaves the field as it was.
            QCOMPARE(bench.window().PathEdit()->text(), bench.firstFolder());
            QTest::mouseClick(bench.window().SelectButton(), Qt::LeftButton);
            QCOMPARE(bench.window().PathEdit()->text(), picked);
            // The presenter reports selecting during each chooser and stops once the chooser
            // returns.
            QCOMPARE(bench.prompts.selectingWhileOpen, (QList<bool>{true, true}));
            QVERIFY(!bench.window().Presenter().IsSelecting());
            QVERIFY(bench.prompts.boxes.isEmpty());
            // The chooser opens at the save folder, or at the nearest folder above it that
            // exists (the documents, before the first get has made KVD-2730).
            QTest::mouseClick(bench.window().SelectButton(), Qt::LeftButton);
            bench.window().PathEdit()->setText(QDir(bench.current()).filePath("no such folder"));
            QTest::mouseClick(bench.window().SelectButton(), Qt::LeftButton);
            QCOMPARE(bench.prompts.startFolders,
                     (QStringList{bench.documents(), bench.documents(), picked, bench.current()}));
            // The same folder comes back in a window opened later.
            TransferWindow again(nullptr, kvd::ModeGpsLog, kvd::test::QtTestContext(), bench.Port(),
                                 nullptr, &kvd::ProgressDialog::RunModal, &bench.prompts);
            // This window is given no connection check at all, yet must still open with the kept
            // folder.
            QSignalSpy opened(&again, &TransferWindow::Opened);
            again.show();
            QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
            QCOMPARE(again.PathEdit()->text(), picked);
        }
        Bench bench({"--trips", "1"}, kvd::ModeUpdate);
        // The voice file's path is taken as the chooser returns it; the file need not exist.
        bench.prompts.choices << "/data/voice.mem";
        QTest::mouseClick(bench.window().SelectVoiceButton(), Qt::LeftButton);
        QCOMPARE(bench.window().VoicePathEdit()->text(), QStringLiteral("/data/voice.mem"));
        QVERIFY(
            !QFile::exists(QDir(bench.current()).filePath("KVD2730.ini")));  // never written here
    }

    // A folder that cannot be kept in the settings file is used all the same, and a box says
    // that it will not be kept.
    void aSaveFolderThatCannotBeKeptSaysSo_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::addColumn<QString>("text");
        const QString english = "The save folder could not be kept in the settings file";
        QTest::newRow("read-only settings file") << 0x0409 << false << english;
        // Neither read nor written; the window opens all the same.
        QTest::newRow("a folder in the settings file's place") << 0x0409 << true << english;
        QTest::newRow("read-only settings file, Japanese")
            << 0x0411 << false << Utf8("保存先フォルダーを設定ファイルに保存できませんでした");
    }
    void aSaveFolderThatCannotBeKeptSaysSo() {
        QFETCH(int, langId);
        QFETCH(bool, folderInItsPlace);
        QFETCH(QString, text);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "1"}, kvd::ModeGpsLog, false);
        // This is the path the window writes its settings to.
        const QString settings = QString::fromStdString(kvd::PathToUtf8(
            kvd::LocateSettingsFile(kvd::PathFromUtf8(bench.current().toStdString())).writeTo));
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        if (folderInItsPlace) {
            // Either a folder stands where the settings file should be, or the file exists with an
            // empty GPS entry and is made read-only.
            QVERIFY(QDir().mkdir(settings));
        } else {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[KVD2730]\r\nGPS=\r\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        bench.Open();
        // With no folder kept, the window starts with the documents folder's KVD-2730.
        QCOMPARE(bench.window().PathEdit()->text(), bench.firstFolder());
        const QString picked = bench.folder("picked");
        bench.prompts.choices << picked;
        QTest::mouseClick(bench.window().SelectButton(), Qt::LeftButton);
        // The picked folder goes into the field anyway, and one box says that it could not be
        // kept, with a cause in its detail.
        QCOMPARE(bench.window().PathEdit()->text(), picked);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, text);
        QVERIFY(!bench.prompts.boxes[0].detail.isEmpty());
    }

    // An exit asked for from the tray while a get runs: the result box, then the window closes.
    // Another program holds the folder's record: the dialog says so instead of standing
    // still, and its Cancel ends the wait; the file written stays and the log stays new.
    void aHeldRecordIsSaidAndCancelEndsTheWait_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("waiting");  // after the folder, or before it in English
        QTest::newRow("English") << 0x0409 << "waiting for another program that is saving into ";
        QTest::newRow("Japanese") << 0x0411 << Utf8(" に保存中の別のプログラムを待っています");
    }
    void aHeldRecordIsSaidAndCancelEndsTheWait() {
        QFETCH(int, langId);
        QFETCH(QString, waiting);
        LanguageScope language(static_cast<uint16_t>(langId));
        Bench bench({"--trips", "1", "--fixes", "40"});
        TransferWindow& window = bench.window();
        const QString out = bench.folder("out");
        // An outside flock holds the lock file of the folder's record, so the get's save has to
        // wait on it.
        const kvd::test::FlockCommand other(
            QDir(out).filePath(".kvd2730-saved.lock").toStdString());
        QVERIFY2(other.Holds(), "the flock command of util-linux is needed");
        window.PathEdit()->setText(out);
        bench.Tick(0);
        // The folder goes after the English text and before the Japanese one. For example, the
        // English message reads "waiting for another program that is saving into <out>".
        const QString expected = langId == 0x0409 ? waiting + out : out + waiting;
        bool said = false;
        // Polling goes on until the dialog shows the waiting message, then presses Cancel.
        WhileOperationRuns(&window, [&](kvd::ProgressDialog& dialog) {
            if (dialog.MessageLine()->text() != expected) return false;
            said = true;
            KeepRendering(
                dialog.grab().toImage(),
                QStringLiteral("progress-record-wait-%1").arg(langId, 4, 16, QLatin1Char('0')));
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QVERIFY(said);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        // The error box text is the language's get-data error, and its detail names both the
        // folder and the log.
        const std::string_view error =
            kvd::MessageText(kvd::MsgGetDataError, static_cast<uint16_t>(langId));
        QCOMPARE(bench.prompts.boxes[0].text,
                 QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size())));
        QVERIFY2(bench.prompts.boxes[0].detail.contains(out),
                 qPrintable(bench.prompts.boxes[0].detail));
        const QString name = RowNames(window)[0];
        QVERIFY2(bench.prompts.boxes[0].detail.contains(name),
                 qPrintable(bench.prompts.boxes[0].detail));
        // The converted file is written before the wait and stays, but the record was never
        // updated, so the row is still new.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{name + ".kml"});
        QCOMPARE(NewRows(window), QStringLiteral("1000000000"));
    }

    void exitRequestDuringAGet() {
        // 3000 fixes at 19200 baud make a get long enough to interrupt once the bar has moved.
        Bench bench({"--trips", "1", "--fixes", "3000", "--baud", "19200"});
        TransferWindow& window = bench.window();
        window.PathEdit()->setText(bench.folder("out"));
        bench.Tick(0);
        // What the start dialog does on the exit command: it asks to end, and cancels.
        WhileOperationRuns(&window, [&](kvd::ProgressDialog& dialog) {
            if (dialog.Bar()->value() < 1) return false;
            bench.check.exitRequested = true;
            // This mirrors the start dialog: it asks to exit, then cancels the operation.
            window.Presenter().CancelOperation();
            return true;
        });
        QTest::mouseClick(window.GetButton(), Qt::LeftButton);
        QCOMPARE(bench.prompts.boxes.size(), 1);
        QCOMPARE(bench.prompts.boxes[0].text, QStringLiteral("Getting data error"));
        // After the error box, the window closes as a rejection.
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(bench.check.calls, (QStringList{"pause"}));  // not resumed: the program ends
    }
};

// The macro supplies main(): it calls initMain, creates the QApplication and runs the private
// slots in turn.
QTEST_MAIN(TransferWindowTest)
#include "transfer_window_test.moc"
