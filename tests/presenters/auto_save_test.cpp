// Saving on plug-in and the conversion of log files, as the tray's menu drives them: a fake
// tray and start dialog record what they would show, and a real virtual device answers.
#include "presenters/auto_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gpslog/log_format.h"
#include "presenters/convert_files.h"
#include "presenters/desktop_session.h"
#include "support/device_plug.h"
#include "support/fake_views.h"
#include "test_support.h"
#include "transfer/default_paths.h"
#include "transfer/scoped_config_home.h"
#include "transfer/transfer_job.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeSessionView;
using test::FakeStartView;
using test::Plug;

// A program started in `work`, saving into `saves`, its settings in a scratch configuration.
class Desk {
  public:
    explicit Desk(OutputFormats formats = {}) {
        fs::create_directories(work);
        std::string error;
        EXPECT_TRUE(WriteSaveFolder(work, PathToUtf8(saves), error)) << error;
        EXPECT_TRUE(WriteSaveFormats(work, formats, error)) << error;
    }
    DesktopContext Context(uint16_t language = kLangIdEnglishUs) const {
        return {language, work, nullptr};
    }
    // The files in the save folder and when each was last written; the record left out.
    std::map<std::string, fs::file_time_type> Saved() const {
        std::map<std::string, fs::file_time_type> files;
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(saves, code))
            if (entry.path().filename().string().rfind(".kvd2730", 0) != 0)
                files[entry.path().filename().string()] = entry.last_write_time();
        return files;
    }

    test::TempDir scratch;
    test::ScopedConfigHome home{scratch.path()};
    fs::path work = scratch.path() / "work";
    fs::path saves = scratch.path() / "saves";
};

// The start dialog with the session wired to it, finding `plug`.
struct Dialog {
    Dialog(FakeSessionView& tray, DesktopSession& session, const DesktopContext& context,
           Plug& plug)
        : presenter(view, context, ModeGpsLog, [&plug] { return plug.Find(); }) {
        tray.canNotify = true;
        session.OnStartDialogOpened(presenter);
        presenter.OnShown();
    }
    // Found and identified; the plug-in's work is then under way.
    void Identify() {
        ASSERT_TRUE(view.RunPosted());
        ASSERT_EQ(presenter.State(), StartState::Identifying);
        presenter.OnTimer(StartDialogTimer::Identify);
        ASSERT_TRUE(view.RunPosted());
        ASSERT_EQ(presenter.State(), StartState::Ready);
    }
    // The device is gone: the check notices it and the search starts again.
    void Lose(Plug& plug) {
        plug.Out();
        presenter.OnTimer(StartDialogTimer::Check);
        ASSERT_TRUE(view.RunPosted());
        ASSERT_EQ(presenter.State(), StartState::Searching);
    }

    FakeStartView view;
    StartPresenter presenter;
};

int ValidRows(Plug& plug) {
    TransferSettings settings;
    settings.port = plug.Port();
    std::vector<RowEntry> rows;
    EXPECT_TRUE(FetchLogList(settings, rows).Succeeded());
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const RowEntry& row) { return !row.invalid; }));
}

TEST(AutoSave, TurnedOnFromTheMenuItSavesWhatTheFolderLacksOncePerPlugInAndDeletesNothing) {
    Desk desk(OutputFormats{.kml = true, .gpx = true});
    Plug plug;
    plug.In({"--trips", "3"});
    // One of the three is in the folder already.
    {
        JobInputs inputs;
        inputs.port = plug.Port();
        inputs.folder = PathToUtf8(desk.saves);
        inputs.formats = ReadSaveFormats(desk.work);
        NoJobObserver quiet;
        TransferJob job(inputs, quiet);
        std::vector<RowEntry> rows;
        ASSERT_TRUE(job.FetchRows(rows).Succeeded());
        ASSERT_FALSE(job.MakeFolder());
        ASSERT_TRUE(job.Get(std::vector<int>{1}, rows, DeleteAfterSaving::No).AllSaved());
    }
    const auto before = desk.Saved();
    ASSERT_EQ(before.size(), 2u);

    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    FakeSessionView tray;
    DesktopSession session(tray, lock, desk.Context());
    EXPECT_FALSE(session.AutoSaveOn());  // off unless turned on
    Dialog dialog(tray, session, desk.Context(), plug);
    dialog.Identify();
    ASSERT_TRUE(dialog.view.RunPosted());  // off: the new trips are only counted
    EXPECT_EQ(tray.calls, std::vector<std::string>{"notify 2 new trips on the KVD-2730"});
    EXPECT_EQ(desk.Saved(), before);

    session.OnAutoSaveChosen(true);
    EXPECT_TRUE(ReadAutoSave(desk.work));  // remembered
    dialog.Lose(plug);
    plug.In({"--trips", "3"});  // the same three logs
    dialog.Identify();
    EXPECT_TRUE(dialog.presenter.IsArrivalWorking());
    ASSERT_TRUE(dialog.view.RunPosted(30s));
    const std::string folder = PathToUtf8(desk.saves);
    EXPECT_EQ(tray.calls.back(), "notify 2 trips saved to " + folder);
    const auto saved = desk.Saved();
    EXPECT_EQ(saved.size(), 6u);  // three logs, each as KML and GPX
    for (const auto& [name, time] : before) EXPECT_EQ(saved.at(name), time) << name;
    EXPECT_EQ(ValidRows(plug), 3);  // nothing deleted
    session.OnNotificationClicked();
    EXPECT_EQ(tray.calls.back(), "open " + folder);

    // Plugged in again: nothing new, nothing saved, nothing said.
    const std::size_t said = tray.calls.size();
    dialog.Lose(plug);
    plug.In({"--trips", "3"});
    dialog.Identify();
    ASSERT_TRUE(dialog.presenter.IsArrivalWorking());  // the list is looked at
    ASSERT_TRUE(dialog.view.RunPosted(10s));
    EXPECT_FALSE(dialog.presenter.IsArrivalWorking());
    EXPECT_EQ(tray.calls.size(), said);
    EXPECT_EQ(desk.Saved(), saved);
    EXPECT_EQ(ValidRows(plug), 3);
    dialog.presenter.OnEndCommand();
}

TEST(AutoSave, TheMenuStopsASaveUnderWayAndWhatItSavedStays) {
    Desk desk;
    std::string error;
    ASSERT_TRUE(WriteAutoSave(desk.work, true, error)) << error;
    Plug plug;
    // The second log stalls at its second block, so the menu's stop always finds it on its
    // way, however slowly a loaded machine runs the test.
    plug.In({"--trips", "3", "--fixes", "200", "--baud", "38400", "--fault", "stall:2@GetLog 1"});
    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    FakeSessionView tray;
    DesktopSession session(tray, lock, desk.Context());
    EXPECT_TRUE(session.AutoSaveOn());
    Dialog dialog(tray, session, desk.Context(), plug);
    dialog.Identify();
    // The first log's file is there and its record written (no temporary file of either is
    // left): the menu turns saving off while the next is stalled.
    const auto firstLogDone = [&desk] {
        const auto saved = desk.Saved();
        return saved.size() == 1 && saved.begin()->first.front() != '.';
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!firstLogDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(firstLogDone()) << ::testing::PrintToString(test::NamesIn(desk.saves));
    session.OnAutoSaveChosen(false);
    ASSERT_TRUE(dialog.view.RunPosted(10s));
    EXPECT_FALSE(dialog.presenter.IsArrivalWorking());
    EXPECT_FALSE(ReadAutoSave(desk.work));
    EXPECT_EQ(tray.calls.back(), "notify 1 trip saved to " + PathToUtf8(desk.saves));
    // Nothing half-written beside it, and every log still on the device.
    EXPECT_EQ(desk.Saved().size(), 1u) << ::testing::PrintToString(test::NamesIn(desk.saves));
    EXPECT_EQ(ValidRows(plug), 3);
    dialog.presenter.OnEndCommand();
}

TEST(AutoSave, TheIconSaysWhatWasSavedAndWhatFailedInTheUsersLanguage) {
    struct Case {
        uint16_t language;
        AutoSaveOutcome outcome;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {kLangIdEnglishUs, {"/t", 3, 0, "", false}, "3 trips saved to /t"},
        {kLangIdEnglishUs, {"/t", 1, 0, "", false}, "1 trip saved to /t"},
        {kLangIdJapanese, {"/t", 3, 0, "", false}, "3 件のトリップを /t に保存しました"},
        {kLangIdEnglishUs, {"/t", 0, 0, "", false}, std::nullopt},          // nothing new
        {kLangIdEnglishUs, {"/t", 0, 0, "", true}, std::nullopt},           // stopped at once
        {kLangIdEnglishUs, {"/t", 2, 0, "", true}, "2 trips saved to /t"},  // stopped after two
        {kLangIdEnglishUs,
         {"/t", 2, 1, "the disk is full", false},
         "2 trips saved to /t; 1 could not be saved: the disk is full"},
        {kLangIdEnglishUs,
         {"/t", 0, 3, "the folder is read-only", false},
         "New trips could not be saved to /t: the folder is read-only"},
        {kLangIdJapanese,
         {"/t", 0, 0, "x", false},
         "新しいトリップを /t に保存できませんでした（x）"},
        {kLangIdJapanese,
         {"/t", 2, 1, "x", false},
         "2 件のトリップを /t に保存しました。1 件は保存できませんでした（x）"},
    };
    for (const Case& c : cases) {
        const AutoSave autoSave(DesktopContext{c.language, fs::current_path(), nullptr});
        EXPECT_EQ(autoSave.Notice(c.outcome), c.notice) << c.notice.value_or("(none)");
    }
}

TEST(ConvertFiles, EachFileIsSavedInTheChosenFormatsOrSaidWhyNot) {
    Desk desk(OutputFormats{.kml = false, .gpx = true, .kmz = true});
    const fs::path logs = desk.scratch.path() / "logs";
    fs::create_directories(logs / "a folder.LOG");
    test::WriteBytes(logs / "0601.LOG", MakeSyntheticTrip(7, 120, 1));
    test::WriteBytes(logs / "short.LOG", test::Bytes("hello"));
    test::TempDir runtime;
    InstanceLock lock(runtime.path());
    FakeSessionView tray;
    DesktopSession session(tray, lock, desk.Context());
    tray.filesChosen = {PathToUtf8(logs / "short.LOG"), PathToUtf8(logs / "a folder.LOG"),
                        PathToUtf8(logs / "0601.LOG"), PathToUtf8(logs / "gone.LOG")};
    tray.takeOffer = true;
    session.OnConvertChosen();

    const std::string folder = PathToUtf8(desk.saves);
    ASSERT_EQ(tray.calls.size(), 4u) << ::testing::PrintToString(tray.calls);
    EXPECT_EQ(tray.calls[0], "choose GPS log (*.LOG) |*.LOG||");
    EXPECT_EQ(tray.calls[1], "progress");
    const std::string detail =
        PathToUtf8(logs / "short.LOG") +
        " could not be converted: log of 5 bytes is shorter than its 16-byte header block\n" +
        PathToUtf8(logs / "a folder.LOG") + " could not be read: is a folder\n" +
        PathToUtf8(logs / "gone.LOG") +
        " could not be read: cannot open: No such file or directory\n"
        "Files written:\n    0601.LOG.kmz\n    0601.LOG.gpx";
    EXPECT_EQ(tray.calls[2],
              "message Some files could not be converted / " + detail + " / Open folder");
    EXPECT_EQ(tray.calls[3], "open " + folder);
    // The good one in both formats, and nothing else: no file of the others, none half-written.
    EXPECT_EQ(test::NamesIn(desk.saves),
              (std::vector<std::string>{"0601.LOG.gpx", "0601.LOG.kmz"}));

    // All converted, in Japanese: said so.
    Desk japaneseDesk;
    FakeSessionView japanese;
    DesktopSession again(japanese, lock, japaneseDesk.Context(kLangIdJapanese));
    japanese.filesChosen = {PathToUtf8(logs / "0601.LOG")};
    again.OnConvertChosen();
    ASSERT_EQ(japanese.calls.size(), 3u) << ::testing::PrintToString(japanese.calls);
    EXPECT_EQ(japanese.calls[0], "choose GPSログ (*.LOG) |*.LOG||");
    EXPECT_EQ(japanese.calls[2],
              "message ファイルを変換しました / 保存したファイル:\n    0601.LOG.kml / "
              "フォルダーを開く");
}

}  // namespace
}  // namespace kvd
