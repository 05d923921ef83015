// The transfer window's decisions without a toolkit: a fake view records what the window
// would show, and the virtual device on a real pseudo-terminal journals what reached it.
#include "presenters/transfer_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "devicelink/devicelink.h"
#include "gpslog/gpslog.h"
#include "presenters/desktop_texts.h"
#include "support/fake_views.h"
#include "support/file_size_limit.h"
#include "support/progress_loop.h"
#include "support/sim_process.h"
#include "test_support.h"
#include "transfer/default_paths.h"
#include "transfer/scoped_config_home.h"
#include "transfer/settings_file.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;

class FakeTransferView final : public TransferView {
  public:
    struct Box {
        std::string text;
        std::string detail;
    };

    std::map<TransferControl, std::string> texts;
    std::map<TransferControl, bool> visible;
    std::map<TransferControl, bool> enabled;
    std::vector<ListRow> rows;
    std::vector<bool> ticks;
    std::vector<bool> newMarks;
    std::vector<std::string> tripHeadings;
    std::vector<TripTexts> tripTexts;
    std::optional<std::pair<ListColumn, bool>> sortMark;
    OutlinePicture outline;
    std::string notice;  // in the list's place
    std::vector<Box> boxes;
    std::vector<std::string> questions;
    std::vector<std::string> yesButtons;  // the button that answers each question yes
    bool answer = true;
    std::vector<bool> answers;  // the next answers, in turn; then `answer`
    std::optional<std::string> chosen;
    std::string chooserStart;
    std::vector<ProgressStyle> progressStyles;
    test::ProgressLoop progress;
    int closes = 0;
    std::map<TransferControl, std::vector<std::string>> choices;
    int chosenItem = -1;
    std::vector<std::string> offers;
    bool takeOffer = false;
    std::vector<std::string> opened;

    void SetText(TransferControl control, const std::string& text) override {
        texts[control] = text;
    }
    std::string Text(TransferControl control) const override {
        const auto found = texts.find(control);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetVisible(TransferControl control, bool show) override { visible[control] = show; }
    void SetEnabled(TransferControl control, bool enable) override { enabled[control] = enable; }
    void SetChecked(TransferControl, bool) override {}
    void SetChoices(TransferControl control, const std::vector<std::string>& items,
                    int selected) override {
        choices[control] = items;
        chosenItem = selected;
    }
    void SetLayout(TransferWindowMode) override {}
    void SetListHeadings(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<ListRow>& list) override {
        rows = list;
        ticks.assign(list.size(), false);
    }
    void SetListNotice(const std::string& text) override { notice = text; }
    void SetNewMarks(const std::vector<bool>& marks, const std::string&) override {
        newMarks = marks;
    }
    void SetTicks(const std::vector<bool>& list) override { ticks = list; }
    void SetTripHeadings(const std::vector<std::string>& headings) override {
        tripHeadings = headings;
    }
    void SetTripTexts(const std::vector<TripTexts>& list) override { tripTexts = list; }
    void SetSortMark(ListColumn column, bool ascending) override { sortMark = {column, ascending}; }
    void ShowOutline(const OutlinePicture& picture) override { outline = picture; }
    void ShowMessage(const std::string& text, const std::string& detail) override {
        boxes.push_back({text, detail});
    }
    bool ShowMessageOffering(const std::string& text, const std::string& detail,
                             const std::string& offer) override {
        boxes.push_back({text, detail});
        offers.push_back(offer);
        return takeOffer;
    }
    void OpenFolder(const std::string& folder) override { opened.push_back(folder); }
    bool Ask(const std::string& text, const std::string& yes, const std::string&) override {
        questions.push_back(text);
        yesButtons.push_back(yes);
        if (answers.empty()) return answer;
        const bool next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string& start) override {
        chooserStart = start;
        return chosen;
    }
    std::optional<std::string> ChooseFile(const std::string&, const std::string& start) override {
        chooserStart = start;
        return chosen;
    }
    void RunProgress(ProgressRun& run, std::function<void()> operation) override {
        progressStyles.push_back(run.Style());
        progress.Run(run, std::move(operation));
    }
    void CloseWindow() override { ++closes; }
};

class FakeCheck final : public ConnectionCheck {
  public:
    std::vector<std::string> calls;
    bool exitRequested = false;
    void PauseConnectionCheck() override { calls.push_back("pause"); }
    void ResumeConnectionCheck() override { calls.push_back("resume"); }
    bool ExitRequested() const override { return exitRequested; }
};

std::string Text(MessageEntry entry) { return std::string(MessageText(entry, kLangIdEnglishUs)); }

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A virtual device with a journal, a scratch current folder and settings, and the presenter
// over a fake view. No device at all when `simArgs` is empty and `device` is false.
class Bench {
  public:
    // Builds the pieces in an order later steps rely on. The scratch folders exist and the config
    // home points into scratch before any settings are read. The simulator, when there is one, is
    // started before the working directory changes. The presenter is made last, with current() as
    // the working directory. With `device` false, `simArgs` is not used at all.
    explicit Bench(std::vector<std::string> simArgs, bool device = true,
                   TransferWindowMode mode = ModeGpsLog, uint16_t language = kLangIdEnglishUs)
        : previous_(fs::current_path()) {
        // current() has to exist before it can become the working directory below.
        fs::create_directories(current());
        home_.emplace(scratch_.path());
        // Names a file that is never created, so a bench without a device hands the presenter a
        // port that cannot be opened.
        std::string port = (scratch_.path() / "no-such-port").string();
        if (device) {
            // The journal and the store are put in the scratch folder, where Journal() and store()
            // look for them.
            simArgs.insert(simArgs.end(),
                           {"--journal", journal().string(), "--store", store().string()});
            // The store folder is made before the simulator starts with it.
            fs::create_directories(store());
            sim_ = std::make_unique<test::SimProcess>(simArgs);
            // The simulator's pseudo-terminal takes the place of the missing default port.
            port = sim_->Port();
        }
        fs::current_path(current());
        port_ = port;
        // `view` and `check` are declared before `presenter`. They are therefore built before it
        // and destroyed after it, so the reference and pointer it is given stay valid for its
        // whole life.
        presenter = std::make_unique<TransferPresenter>(view, mode, test::TestContext(language),
                                                        port, &check);
    }
    // The presenter is released first, while the simulator still runs and the scratch folder still
    // exists. Left to the default, members go in reverse declaration order, which ends `sim_` and
    // removes `scratch_` before the presenter. The old working directory is then restored, so the
    // process does not sit in a folder that is about to be removed.
    ~Bench() {
        presenter.reset();
        fs::current_path(previous_);
    }

    fs::path current() const { return scratch_.path() / "current"; }
    fs::path store() const { return scratch_.path() / "store"; }
    fs::path journal() const { return scratch_.path() / "journal.txt"; }
    // Creates the named folder under scratch when needed and returns it. Calling it again with the
    // same name returns the same path and changes nothing.
    fs::path folder(const std::string& name) const {
        fs::create_directories(scratch_.path() / name);
        return scratch_.path() / name;
    }
    // Reads the simulator's journal, one command per line, and skips blank lines. When there is no
    // journal (no device), the list is empty.
    std::vector<std::string> Journal() const {
        std::ifstream file(journal());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    // Drops the two commands that opening sends ("SetMode 1" and "GetLogList" in the first test),
    // so a test sees only what its own actions sent. std::min keeps the start inside a journal
    // shorter than two lines: a journal with no lines gives an empty list instead of running past
    // its end.
    std::vector<std::string> JournalSinceOpen() const {
        const std::vector<std::string> all = Journal();
        return {all.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(all.size())),
                all.end()};
    }
    // The folder is put in the field after OnOpened, because opening fills the field itself from
    // the settings.
    void Open(const fs::path& saveFolder = {}) {
        presenter->OnOpened();
        if (!saveFolder.empty()) view.texts[TransferControl::PathEdit] = saveFolder.string();
    }
    // Ticks each row through OnRowTicked, as a user would, so the presenter enables its buttons
    // the same way it does for clicks.
    void Tick(std::initializer_list<int> rows) {
        for (int row : rows) presenter->OnRowTicked(row, true);
    }

    FakeTransferView view;
    FakeCheck check;
    std::unique_ptr<TransferPresenter> presenter;

    // The port given to the presenter. A second presenter made in a test can open the same device
    // through it.
    const std::string& Port() const { return port_; }

  private:
    std::string port_;
    // Holds current, store, the journal and the settings. It is removed when the bench is
    // destroyed.
    test::TempDir scratch_;
    // The settings, and the home folder a first run saves in, in the scratch folder.
    std::optional<test::ScopedConfigHome> home_;
    // The working directory from before the bench, which the destructor puts back.
    fs::path previous_;
    // Null when the bench has no device.
    std::unique_ptr<test::SimProcess> sim_;
};

using Lines = std::vector<std::string>;

// With three trips the device lists ten slots. Slots 0 to 2 hold logs and the rest are invalid.
// The save folder holds nothing, so every valid row is marked new. Nothing is ticked yet, so Get
// and Delete stay disabled.
TEST(TransferPresenter, OpensWithTheDevicesListOnAWorkerAndMarksWhatIsNew) {
    Bench bench({"--trips", "3", "--fixes", "30"});
    bench.Open();
    // Opening sends exactly these two commands, in this order, and nothing more.
    EXPECT_EQ(bench.Journal(), (Lines{"SetMode 1", "GetLogList"}));
    ASSERT_EQ(bench.view.rows.size(), 10u);
    for (std::size_t row = 0; row < 10; ++row) {
        EXPECT_EQ(bench.view.rows[row].invalid, row >= 3) << row;
        EXPECT_EQ(bench.view.newMarks[row], row < 3) << row;  // an empty folder holds none
    }
    EXPECT_FALSE(bench.view.enabled[TransferControl::GetButton]);
    EXPECT_FALSE(bench.view.enabled[TransferControl::DeleteButton]);
    // Fetched under an endless bar that the user may cancel, with the opener's check paused.
    ASSERT_EQ(bench.view.progressStyles.size(), 1u);
    // The list read shows a bar without a percentage that can still be cancelled.
    EXPECT_FALSE(bench.view.progressStyles[0].percent);
    EXPECT_TRUE(bench.view.progressStyles[0].cancellable);
    // One pause/resume pair brackets the list read; there are no others.
    EXPECT_EQ(bench.check.calls, (Lines{"pause", "resume"}));
    EXPECT_TRUE(bench.view.boxes.empty());
}

TEST(TransferPresenter, AListThatCannotBeReadIsSaidInTheUsersLanguage) {
    for (uint16_t lang : {kLangIdEnglishUs, kLangIdJapanese}) {
        // With no device the port path does not exist, so reading the list fails in every language
        // tried.
        Bench bench({}, false, ModeGpsLog, lang);
        bench.Open();
        ASSERT_EQ(bench.view.boxes.size(), 1u);
        EXPECT_EQ(bench.view.boxes[0].text, std::string(Say(kTextListUnreadable, lang)));
        // Only the presence of a reason in the detail is checked, not its wording.
        EXPECT_FALSE(bench.view.boxes[0].detail.empty());
        EXPECT_TRUE(bench.view.rows.empty());  // no rows that look like an empty device
    }
}

TEST(TransferPresenter, OnlyValidRowsTakeATickAndGetAndDeleteFollowTheTicks) {
    Bench bench({"--trips", "2", "--fixes", "20"});
    bench.Open();
    // With two trips, row 1 holds a log, row 2 is an empty slot, and row 10 lies past the ten rows
    // (0 to 9).
    EXPECT_TRUE(bench.presenter->MayTick(1));
    EXPECT_FALSE(bench.presenter->MayTick(2));
    EXPECT_FALSE(bench.presenter->MayTick(10));

    bench.presenter->OnRowTicked(2, true);  // an invalid row's box gives the tick back
    EXPECT_TRUE(bench.presenter->TickedRows().empty());
    EXPECT_FALSE(bench.view.ticks[2]);

    bench.presenter->OnRowTicked(1, true);
    // A single valid tick is enough to enable both buttons.
    EXPECT_TRUE(bench.view.enabled[TransferControl::GetButton]);
    EXPECT_TRUE(bench.view.enabled[TransferControl::DeleteButton]);
    bench.presenter->OnRowTicked(1, false);
    // Taking the only tick back disables Get again.
    EXPECT_FALSE(bench.view.enabled[TransferControl::GetButton]);

    // Select all ticks only the valid rows: here rows 0 and 1 out of ten. The other eight ticks
    // stay false.
    bench.presenter->OnSelectAll(true);
    EXPECT_EQ(bench.presenter->TickedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(bench.view.ticks, (std::vector<bool>{true, true, false, false, false, false, false,
                                                   false, false, false}));
    EXPECT_TRUE(bench.view.enabled[TransferControl::DeleteButton]);
    bench.presenter->OnSelectAll(false);
    EXPECT_TRUE(bench.presenter->TickedRows().empty());
    EXPECT_FALSE(bench.view.enabled[TransferControl::GetButton]);
}

TEST(TransferPresenter, SelectAllWithOnlyInvalidRowsEnablesNothing) {
    // With no trips the device list has no rows at all (see the empty-device test), so select all
    // finds nothing to tick.
    Bench bench({"--trips", "0"});
    bench.Open();
    bench.presenter->OnSelectAll(true);
    EXPECT_TRUE(bench.presenter->TickedRows().empty());
    EXPECT_FALSE(bench.view.enabled[TransferControl::GetButton]);
    EXPECT_FALSE(bench.view.enabled[TransferControl::DeleteButton]);
}

TEST(TransferPresenter, GetChecksItsFolderBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        bool folderIsFile;
        MessageEntry box;
    };
    // Two checks happen before anything is sent: an empty field, and a path that is a regular
    // file. Each gets its own box, in both languages.
    const Case cases[] = {{"no folder given", false, MsgSelectFolder},
                          {"the folder is a file", true, MsgGetDataError}};
    for (uint16_t lang : {kLangIdEnglishUs, kLangIdJapanese}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Bench bench({"--trips", "2", "--fixes", "20"}, true, ModeGpsLog, lang);
            bench.Open();
            std::string folder;
            // The path is given a one-byte regular file, so it exists but is not a folder.
            if (c.folderIsFile) {
                folder = (bench.folder("out") / "file").string();
                WriteFile(folder, {1});
            }
            bench.view.texts[TransferControl::PathEdit] = folder;
            bench.Tick({0});
            bench.presenter->OnGet();
            ASSERT_EQ(bench.view.boxes.size(), 1u);
            EXPECT_EQ(bench.view.boxes[0].text, std::string(MessageText(c.box, lang)));
            if (c.folderIsFile) {
                // The detail names the path that was refused, and that path ends in "file".
                EXPECT_NE(bench.view.boxes[0].detail.find("file"), std::string::npos);
            }
            // The refusal happens before the device is sent anything after the opening list.
            EXPECT_TRUE(bench.JournalSinceOpen().empty());
        }
    }
}

// The documents speak the window's language: the track of a log saved from the Japanese
// window is its "経路", from the English one its "Path".
TEST(TransferPresenter, AGetWritesItsDocumentsInTheWindowsLanguage) {
    // For each language, the saved KML's name element joins the file name with that window's word
    // for the track.
    for (const auto& [lang, trackWord] :
         {std::pair{kLangIdEnglishUs, "Path"}, std::pair{kLangIdJapanese, "経路"}}) {
        Bench bench({"--trips", "1", "--fixes", "5"}, true, ModeGpsLog, lang);
        bench.Open();
        const fs::path out = bench.folder("out");
        bench.view.texts[TransferControl::PathEdit] = out.string();
        bench.Tick({0});
        bench.presenter->OnGet();
        const std::string name = bench.presenter->Rows().at(0).name;
        // The KML is decoded from UTF-16 little-endian bytes before it is searched as text.
        const std::string kml = test::DecodeUtf16Le(test::ReadBytes(out / (name + ".kml")));
        EXPECT_NE(kml.find("<name>" + name + ".kml " + trackWord + "</name>"), std::string::npos)
            << lang;
    }
}

// Three straight trips north at 40 km/h: slot 0 the latest and shortest, slot 1 the earliest
// and longest. Saved logs show their trips; a heading sorts by its column, rows without a value
// last whichever way; ticks stay with their logs; a saved log's outline is shown.
TEST(TransferPresenter, SavedLogsShowTheirTripsSortedByAHeadingWithTheirOutline) {
    test::TempDir logs;
    // Slots 0 to 2 with their fix counts. The headers differ only in their fourth field, which
    // orders the starts as slot 1, slot 2, slot 0.
    const std::pair<LogHeader, uint32_t> kTrips[] = {{{1, 2013, 8, 25, 9, 0, 0}, 20},
                                                     {{1, 2013, 8, 23, 9, 0, 0}, 60},
                                                     {{1, 2013, 8, 24, 9, 0, 0}, 40}};
    std::vector<std::string> simArgs;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        // Each fix advances the first field by 100 and leaves the rest unchanged. This gives a
        // straight line whose length grows with the count: 20, 60 and 40 fixes.
        std::vector<FixBlock> fixes;
        for (uint32_t k = 0; k < kTrips[slot].second; ++k)
            fixes.push_back({35'000'000 + 100 * k, 139'000'000, 4000, 0, 0, 1});
        // Each slot's log is written to its own subfolder, so each slot gets a distinct file.
        const fs::path file =
            logs.path() / std::to_string(slot) / ("T" + std::to_string(slot) + ".LOG");
        WriteFile(file, EncodeLog(kTrips[slot].first, fixes));
        // Each "--log slot=file" pair places that file in that slot of the simulated device.
        simArgs.insert(simArgs.end(), {"--log", std::to_string(slot) + "=" + file.string()});
    }
    Bench bench(simArgs);
    const fs::path out = bench.folder("out");
    bench.Open(out);
    EXPECT_EQ(bench.view.tripHeadings, (Lines{"Start", "Duration", "Distance"}));
    // Only slots 1 and 2 are saved. Slot 0 stays unsaved, so nothing is known of its trip.
    bench.Tick({1, 2});
    bench.presenter->OnGet();
    ASSERT_EQ(bench.view.tripTexts.size(), 10u);
    EXPECT_EQ(bench.view.tripTexts[0], TripTexts{});  // new: nothing known of its trip
    // Slot 1's 60 fixes span 59 intervals and show as 0:00:59. Slot 2's 40 fixes show as 0:00:39.
    EXPECT_EQ(bench.view.tripTexts[1].duration, "0:00:59");
    EXPECT_EQ(bench.view.tripTexts[1].distance, "0.66 km");
    EXPECT_FALSE(bench.view.tripTexts[1].start.empty());
    EXPECT_EQ(bench.view.tripTexts[2].duration, "0:00:39");

    // Only the first three shown rows hold logs; the rest are empty slots.
    const auto shownNames = [&] {
        Lines names;
        for (const ListRow& row : bench.view.rows) names.push_back(row.name);
        names.resize(3);
        return names;
    };
    // Ascending by start puts T1 before T2. T0 was never saved, has no start, and goes last.
    bench.presenter->OnHeadingClicked(ListColumn::Start);
    EXPECT_EQ(shownNames(), (Lines{"T1.LOG", "T2.LOG", "T0.LOG"}));
    EXPECT_EQ(bench.view.sortMark, std::pair(ListColumn::Start, true));
    EXPECT_EQ(bench.view.tripTexts[0].duration, "0:00:59");  // the texts follow their rows
    // The new mark moved with its row: T0, now shown third, is still new.
    EXPECT_EQ(bench.view.newMarks[2], true);
    // The ticks of the get stay with their logs; a tick on a shown row is its log's.
    EXPECT_EQ(bench.view.ticks[0], true);
    EXPECT_EQ(bench.view.ticks[2], false);
    bench.presenter->OnRowTicked(2, true);
    // TickedRows reports slots, not shown positions. Ticking shown row 2 (slot 0) adds 0 to slots
    // {1, 2}. Unticking shown row 1 (slot 2) then leaves {0, 1}; counted by shown position it
    // would be {0, 2}.
    EXPECT_EQ(bench.presenter->TickedRows(), (std::vector<int>{0, 1, 2}));
    bench.presenter->OnRowTicked(1, false);
    EXPECT_EQ(bench.presenter->TickedRows(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(bench.presenter->MayTick(5));  // an empty slot, wherever it is shown

    bench.presenter->OnHeadingClicked(ListColumn::Start);  // the other way round
    // Descending reverses T1 and T2, but T0, which has no value, stays last either way.
    EXPECT_EQ(shownNames(), (Lines{"T2.LOG", "T1.LOG", "T0.LOG"}));
    EXPECT_EQ(bench.view.sortMark, std::pair(ListColumn::Start, false));
    bench.presenter->OnHeadingClicked(ListColumn::Name);
    // Sorting by name gives slot order again, so shown row 1 is T1.
    EXPECT_EQ(shownNames(), (Lines{"T0.LOG", "T1.LOG", "T2.LOG"}));

    // The outline of a saved log: a line due north, centred across and spanning the height.
    bench.presenter->OnRowSelected(1);
    ASSERT_EQ(bench.view.outline.lines.size(), 1u);
    // The line runs from the bottom of the picture (y 1) to its top (y 0) at x 0.5. Its north end
    // is therefore drawn at y 0.
    EXPECT_NEAR(bench.view.outline.start.x, 0.5, 1e-9);
    EXPECT_NEAR(bench.view.outline.start.y, 1.0, 1e-9);
    EXPECT_NEAR(bench.view.outline.end.x, 0.5, 1e-9);
    EXPECT_NEAR(bench.view.outline.end.y, 0.0, 1e-9);
    bench.presenter->OnRowSelected(0);  // not saved: nothing to draw
    EXPECT_TRUE(bench.view.outline.Empty());
    bench.presenter->OnRowSelected(2);
    EXPECT_FALSE(bench.view.outline.Empty());
    bench.presenter->OnHeadingClicked(ListColumn::Size);  // rows shown anew: none selected
    EXPECT_TRUE(bench.view.outline.Empty());
}

// The middle slot holds three bytes that do not convert. The slots on either side hold trips of
// the same file name.
TEST(TransferPresenter, GetGoesOnPastALogItCannotConvertAndRecordsWhatItSaved) {
    test::TempDir logs;
    WriteFile(logs.path() / "a" / "TRIP.LOG", MakeSyntheticTrip(1, 20, 1));
    WriteFile(logs.path() / "JUNK.LOG", {1, 2, 3});
    WriteFile(logs.path() / "b" / "TRIP.LOG", MakeSyntheticTrip(2, 20, 1));
    Bench bench({"--log", "0=" + (logs.path() / "a" / "TRIP.LOG").string(), "--log",
                 "1=" + (logs.path() / "JUNK.LOG").string(), "--log",
                 "2=" + (logs.path() / "b" / "TRIP.LOG").string()});
    const fs::path out = bench.folder("out");
    bench.Open(out);
    bench.Tick({0, 1, 2});
    bench.presenter->OnGet();

    // All three logs are fetched in slot order, even though slot 1 cannot be converted.
    EXPECT_EQ(bench.JournalSinceOpen(), (Lines{"SetMode 1", "GetLog 0", "GetLog 1", "GetLog 2"}));
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgGetDataError));
    EXPECT_NE(bench.view.boxes[0].detail.find("JUNK.LOG"), std::string::npos)
        << bench.view.boxes[0].detail;
    // The second TRIP.LOG gets " (2)" before its extension instead of overwriting the first.
    // JUNK.LOG is kept as the device sent it.
    for (const char* name : {"TRIP.LOG.kml", "TRIP (2).LOG.kml", "JUNK.LOG"})
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    // The converted logs are noted in the folder's record and so no longer new; the one kept
    // as the device sent it still is.
    EXPECT_EQ(bench.view.newMarks, (std::vector<bool>{false, true, false, false, false, false,
                                                      false, false, false, false}));
    // Two pause/resume pairs: one for the opening list and one for the get.
    EXPECT_EQ(bench.check.calls, (Lines{"pause", "resume", "pause", "resume"}));
}

// A file system that takes the GPX but not the KML of a log: the window writes the GPX, says
// what failed and why, and still shows the log as new, since it is not saved as KML.
TEST(TransferPresenter, AFormatThatCannotBeWrittenFailsAloneAndIsSaid) {
    test::TempDir logs;
    const std::vector<uint8_t> trip = MakeSyntheticTrip(3, 2000, 1);
    WriteFile(logs.path() / "LONG.LOG", trip);
    // A GPX written outside the window from the same log. Its size becomes the file-size limit
    // below.
    const FileConversion gpx = ConvertLogToGpxFile(trip, logs.str(), "LONG.LOG");
    ASSERT_TRUE(gpx.Succeeded()) << gpx.error;
    Bench bench({"--log", "0=" + (logs.path() / "LONG.LOG").string()});
    const fs::path out = bench.folder("out");
    bench.Open(out);
    // Item 2 of the format list is "KML and GPX".
    bench.presenter->OnFormatChosen(2);  // KML and GPX
    bench.Tick({0});
    {
        // While the limit lasts, writing beyond the GPX's size fails, so the GPX is written and
        // the KML is not. Closing the block lifts the limit before the checks run.
        test::FileSizeLimit limit(fs::file_size(gpx.path));
        bench.presenter->OnGet();
    }
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgGetDataError));
    const std::string& detail = bench.view.boxes[0].detail;
    // The detail names the log, the format that failed and a reason in brackets. Each file written
    // is listed indented by four spaces.
    EXPECT_NE(detail.find("LONG.LOG could not be saved as kml ("), std::string::npos) << detail;
    EXPECT_NE(detail.find("    LONG.LOG.gpx"), std::string::npos) << detail;
    EXPECT_TRUE(fs::is_regular_file(out / "LONG.LOG.gpx"));
    EXPECT_FALSE(fs::exists(out / "LONG.LOG.kml"));
    // KML is among the chosen formats and was not saved, so the log is still new.
    EXPECT_TRUE(bench.view.newMarks.at(0));
}

// A log whose transfer breaks twice is asked for twice, left on the device and named in the
// result box; the logs after it still come.
TEST(TransferPresenter, ALogThatBreaksTwiceIsNamedAndTheGetGoesOn) {
    for (const uint16_t language : {kLangIdEnglishUs, kLangIdJapanese}) {
        SCOPED_TRACE(language);
        // The injected error spoils the transfer of slot 1. The journal shows slot 1 asked for
        // twice, then slot 2.
        Bench bench({"--trips", "3", "--fixes", "300", "--fault", "bad-crc:3@GetLog 1"}, true,
                    ModeGpsLog, language);
        const fs::path out = bench.folder("out");
        bench.Open(out);
        bench.Tick({0, 1, 2});
        bench.presenter->OnGet();
        Lines asked;
        for (const std::string& line : bench.JournalSinceOpen())
            if (line.rfind("GetLog", 0) == 0) asked.push_back(line);
        EXPECT_EQ(asked, (Lines{"GetLog 0", "GetLog 1", "GetLog 1", "GetLog 2"}));
        ASSERT_EQ(bench.view.boxes.size(), 1u);
        EXPECT_EQ(bench.view.boxes[0].text, std::string(MessageText(MsgGetDataError, language)));
        const std::string log = bench.presenter->Rows().at(1).name;
        // Only the start of each language's sentence is compared.
        const std::string said =
            language == kLangIdJapanese
                ? "スロット 1（" + log + "）：転送がブロック 2 で乱れました。2 回試しても"
                : "slot 1 (" + log + "): the transfer was garbled at block 2; not received in two";
        EXPECT_NE(bench.view.boxes[0].detail.find(said), std::string::npos)
            << bench.view.boxes[0].detail;
        for (const int slot : {0, 2})
            EXPECT_TRUE(
                fs::is_regular_file(out / (bench.presenter->Rows().at(slot).name + ".kml")));
        // The log that never arrived leaves no KML behind.
        EXPECT_FALSE(fs::exists(out / (log + ".kml")));
    }
}

TEST(TransferPresenter, LabelsAndButtonsCarryTheirAccessKeysInBothLanguages) {
    using enum TransferControl;
    struct Case {
        TransferWindowMode mode;
        uint16_t language;
        std::map<TransferControl, std::string> texts;
    };
    // An "&" marks the letter after it as the access key; the Japanese texts put the key in
    // brackets at the end. In update mode the two "data file path" labels use different keys, d
    // and t.
    const Case cases[] = {
        {ModeGpsLog,
         kLangIdEnglishUs,
         {{PathLabel, "&folder path"},
          {GetButton, "&Get selected files"},
          {SelectButton, "&Select"},
          {DeleteButton, "&Delete selected files"},
          {ListLabel, "&list of GPS log data"},
          {SelectAllLabel, "Select &all※can not select invalid files"},
          {HeaderLabel, "Get GPS log data"}}},
        {ModeGpsLog,
         kLangIdJapanese,
         {{PathLabel, "保存フォルダ(&F)"},
          {GetButton, "選択ファイルの取得(&G)"},
          {SelectAllLabel, "全て選択※無効なファイルは選択できません。(&A)"},
          {HeaderLabel, "GPSログデータの取得"}}},
        {ModeUpdate,
         kLangIdEnglishUs,
         {{PathLabel, "&data file path"},
          {VoicePathLabel, "da&ta file path"},
          {GetButton, "&Update"},
          {UpdateVoiceButton, "U&pdate"},
          {SelectVoiceButton, "S&elect"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.language));
        // No device is needed, because the texts are set on opening even when the list cannot be
        // read.
        Bench bench({}, false, c.mode, c.language);
        bench.Open();
        for (const auto& [control, text] : c.texts)
            EXPECT_EQ(bench.view.texts[control], text) << static_cast<int>(control);
    }
}

TEST(TransferPresenter, TheWindowsSizeIsKeptForItsNextOpening) {
    Bench bench({}, false);
    bench.Open();
    using layout::transfer::Placement;
    // Nothing kept yet: the design.
    EXPECT_EQ(bench.presenter->WindowPlacement(), Placement{});
    // A maximised 900 by 600 window is kept as "900x600,maximised" in the settings under
    // current().
    bench.presenter->OnWindowClosing({{900, 600}, true});
    EXPECT_EQ(ReadWindowSize(bench.current()), "900x600,maximised");

    FakeTransferView again;
    // A new presenter on the same settings stands for the next opening. It reads the kept size at
    // OnOpened, not when it is constructed.
    TransferPresenter reopened(again, ModeGpsLog, test::TestContext(), bench.Port(), &bench.check);
    EXPECT_EQ(reopened.WindowPlacement(), Placement{});  // read as it opens
    reopened.OnOpened();
    EXPECT_EQ(reopened.WindowPlacement(), (Placement{{900, 600}, true}));
    // A window made smaller than the design by its system is kept at the design.
    reopened.OnWindowClosing({{300, 200}, false});
    EXPECT_EQ(ReadWindowSize(bench.current()),
              std::to_string(layout::transfer::kGpsLogClient.width) + "x" +
                  std::to_string(layout::transfer::kGpsLogClient.height));

    // Damaged by hand: the design again.
    std::string error;
    // Text that does not parse as a size is read back as the design placement.
    ASSERT_TRUE(WriteWindowSize(bench.current(), "big", error)) << error;
    FakeTransferView damaged;
    TransferPresenter third(damaged, ModeGpsLog, test::TestContext(), bench.Port(), &bench.check);
    third.OnOpened();
    EXPECT_EQ(third.WindowPlacement(), Placement{});

    // The update window keeps its one size and writes nothing.
    FakeTransferView update;
    // Update mode writes nothing, so the file still reads "big".
    TransferPresenter updating(update, ModeUpdate, test::TestContext(), bench.Port(), &bench.check);
    updating.OnOpened();
    updating.OnWindowClosing({{1000, 700}, false});
    EXPECT_EQ(ReadWindowSize(bench.current()), "big");
}

TEST(TransferPresenter, TheFormatChosenIsKeptAcrossRestartsAndUsedByTheGet) {
    // Logs of several blocks each, so that each reports its progress.
    Bench bench({"--trips", "2", "--fixes", "600"});
    const fs::path out = bench.folder("out");
    bench.Open(out);
    // Seven formats are offered, and the first is chosen until the user picks another.
    EXPECT_EQ(
        bench.view.choices[TransferControl::FormatChoice],
        (Lines{"KML", "GPX", "KML and GPX", "KMZ (zipped KML)", "GeoJSON", "CSV", "KML track"}));
    EXPECT_EQ(bench.view.chosenItem, 0);
    bench.presenter->OnFormatChosen(1);
    // Item 1 (GPX) sets only the second of the three format flags.
    EXPECT_EQ(bench.presenter->Formats(), (OutputFormats{false, true, false}));

    // The window opened again, as after a restart, chooses what was kept.
    FakeTransferView again;
    // A second presenter opened on the same settings selects the kept item 1.
    TransferPresenter reopened(again, ModeGpsLog, test::TestContext(), bench.Port(), &bench.check);
    reopened.OnOpened();
    EXPECT_EQ(again.chosenItem, 1);

    // A get saves GPX, lists what it wrote and offers the folder.
    bench.Tick({0, 1});
    // Taking the offer in the result box makes the presenter open the save folder.
    bench.view.takeOffer = true;
    bench.presenter->OnGet();
    const Lines names = test::NamesIn(out);
    // Two logs in GPX alone give two .gpx files and no .kml.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.ends_with(".gpx"); }),
              2);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.ends_with(".kml"); }),
              0);
    ASSERT_EQ(bench.view.offers, (Lines{"Open folder"}));
    EXPECT_NE(bench.view.boxes.back().detail.find(".LOG.gpx"), std::string::npos)
        << bench.view.boxes.back().detail;
    EXPECT_EQ(bench.view.opened, (Lines{out.string()}));
    // The progress dialog said which log of how many it was on.
    EXPECT_TRUE(std::any_of(bench.view.progress.shown.begin(), bench.view.progress.shown.end(),
                            [](const std::string& line) { return line.ends_with("(2 / 2)"); }))
        << ::testing::PrintToString(bench.view.progress.shown);
    // One bar for both logs: it never starts again, and the second log begins where the
    // first one's share ends.
    const double first = bench.presenter->Rows()[0].size;
    // The percentage at which the second log's share begins. For example, sizes 3000 and 1000 give
    // 100 × 3000 / 4000 = 75; the int cast truncates, so 3000 and 1001 would also give 74.
    const int secondStarts =
        static_cast<int>(100 * first / (first + bench.presenter->Rows()[1].size));
    int previous = 0;
    // "report N" lines never go back, and every line for the second log is at or past that log's
    // start.
    for (const std::string& line : bench.view.progress.shown) {
        if (!line.starts_with("report ")) continue;
        const int bar = std::stoi(line.substr(7));
        EXPECT_GE(bar, previous) << line;
        if (line.ends_with("(2 / 2)")) {
            EXPECT_GE(bar, secondStarts) << line;
        }
        previous = bar;
    }
    // What is new follows the formats: the logs are held as GPX, not as KML.
    EXPECT_EQ(bench.view.newMarks[0], false);
    // With KML chosen, no KML is held, so the first log is new again.
    bench.presenter->OnFormatChosen(0);
    EXPECT_EQ(bench.view.newMarks[0], true);
}

TEST(TransferPresenter, DeleteAsksFirstOnlyForLogsTheFolderDoesNotHold) {
    struct Case {
        const char* name;
        bool getFirst;  // the logs are saved before they are deleted
        // Then done to the folder: the user tidies it.
        std::function<void(const fs::path& folder, const std::string& firstLog)> tidy;
        bool answer;
        std::vector<int> asked;  // the rows the question names
        Lines sent;
    };
    const auto untouched = [](const fs::path&, const std::string&) {};
    // Deleting slots 0 and 1 sends two deletes, then reads the list again with its own SetMode.
    const Lines deleted = {"SetMode 1", "DeleteLog 0", "DeleteLog 1", "SetMode 1", "GetLogList"};
    // Only ticked rows that are unsaved, or whose saved file is missing or changed, are named in
    // the question. When none is named nothing is asked and the delete goes ahead, even with the
    // fake's answer set to no.
    const Case cases[] = {
        {"never saved, the user cancels", false, untouched, false, {0, 1}, {}},
        {"never saved, the user deletes", false, untouched, true, {0, 1}, deleted},
        {"saved before", true, untouched, false, {}, deleted},
        {"saved, then its file removed",
         true,
         [](const fs::path& folder, const std::string& log) {
             fs::remove(folder / (log + ".kml"));
         },
         false,
         {0},
         {}},
        {"saved, then its file changed",
         true,
         [](const fs::path& folder, const std::string& log) {
             std::ofstream(folder / (log + ".kml"), std::ios::app) << "<!-- edited -->";
         },
         true,
         {0},
         deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({"--trips", "3", "--fixes", "20"});
        const fs::path folder = bench.folder("out");
        bench.Open(folder);
        bench.Tick({0, 1});
        if (c.getFirst) {
            bench.presenter->OnGet();
            // The get's result box is dropped, so the box checks below count only what the delete
            // shows.
            bench.view.boxes.clear();
        }
        // The tidying only ever touches slot 0's KML.
        c.tidy(folder, bench.presenter->Rows()[0].name);
        // The "new" column follows the folder as it is now (marked afresh with the choice).
        bench.presenter->OnFormatChosen(0);
        // A row is marked new exactly when the question will name it.
        for (int row : {0, 1})
            EXPECT_EQ(bench.view.newMarks[row],
                      std::find(c.asked.begin(), c.asked.end(), row) != c.asked.end())
                << row;
        // The journal's length before the delete, so only the delete's own commands are compared.
        const std::size_t before = bench.Journal().size();
        bench.view.answer = c.answer;
        // The rows are copied before the delete, because the list is read again afterwards.
        const std::vector<RowEntry> listed = bench.presenter->Rows();
        bench.presenter->OnDelete();
        EXPECT_EQ(bench.view.questions.size(), c.asked.empty() ? 0u : 1u);
        if (!c.asked.empty()) {
            // Each named row appears as "name (size bytes)". Row 2 was never ticked and is never
            // named.
            for (int row : {0, 1, 2})
                EXPECT_EQ(bench.view.questions[0].find(listed[row].name + " (" +
                                                       std::to_string(listed[row].size) +
                                                       " bytes)") != std::string::npos,
                          std::find(c.asked.begin(), c.asked.end(), row) != c.asked.end())
                    << row << ": " << bench.view.questions[0];
        }
        const Lines journal = bench.Journal();
        EXPECT_EQ(Lines(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end()),
                  c.sent);
        if (!c.sent.empty()) {
            // The list read again shows the one log left, and nothing ticked.
            EXPECT_TRUE(bench.view.rows[0].invalid);
            EXPECT_TRUE(bench.view.rows[1].invalid);
            EXPECT_FALSE(bench.view.rows[2].invalid);
            EXPECT_TRUE(bench.presenter->TickedRows().empty());
        }
    }
}

TEST(TransferPresenter, AFailedDeleteRefreshesOnlyWhenItMayHaveRemovedALog) {
    struct Case {
        const char* fault;
        bool refreshed;
    };
    // If the first delete is refused, nothing was removed and the list is not read again. If the
    // second is refused, slot 0 is already gone, so the list is read again.
    const Case cases[] = {{"status:2@DeleteLog 0", false}, {"status:2@DeleteLog 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Bench bench({"--trips", "3", "--fixes", "20", "--fault", c.fault});
        bench.Open(bench.folder("out"));
        bench.Tick({0, 1});
        bench.view.answer = true;
        bench.presenter->OnDelete();
        ASSERT_EQ(bench.view.boxes.size(), 1u);
        EXPECT_EQ(bench.view.boxes[0].text, Text(MsgDeleteError));
        EXPECT_FALSE(bench.view.boxes[0].detail.empty());
        const Lines journal = bench.Journal();
        // A re-read shows as GetLogList at the end of the journal.
        EXPECT_EQ(journal.back() == "GetLogList", c.refreshed);
    }
}

// The device refuses the second of three deletes: the box says which logs are already gone
// and which were not tried, and the list is read again.
TEST(TransferPresenter, ADeleteThatStopsSaysWhichLogsAreAlreadyGone) {
    Bench bench({"--trips", "3", "--fixes", "20", "--fault", "status:7@DeleteLog 1"});
    bench.Open(bench.folder("out"));
    const std::vector<RowEntry> listed = bench.presenter->Rows();
    bench.Tick({0, 1, 2});
    bench.view.answer = true;
    bench.presenter->OnDelete();
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgDeleteError));
    const std::string& detail = bench.view.boxes[0].detail;
    // The detail gives the refused slot with its status, the slots already deleted, and the slots
    // never tried.
    for (const std::string& line : {"the device refused to delete slot 1 (" + listed[1].name +
                                        ") although its list shows that log (status 7)",
                                    "already deleted: slot 0 (" + listed[0].name + ")",
                                    "not tried: slot 2 (" + listed[2].name + ")"})
        EXPECT_NE(detail.find(line), std::string::npos) << line << "\n" << detail;
    // Some log was already deleted, so the list is read again.
    EXPECT_EQ(bench.Journal().back(), "GetLogList");
}

TEST(TransferPresenter, NeitherTheUserNorTheEndOfTheProgramInterruptsADelete) {
    Bench bench({"--trips", "3", "--fixes", "20"});
    bench.Open(bench.folder("out"));
    bench.Tick({0, 1});
    bench.view.answer = true;
    // Cancels both the progress run and the presenter as soon as the delete's run opens. Clearing
    // the hook lets the list's later run go undisturbed.
    bench.view.progress.whileOpen = [&](ProgressRun& run) {
        run.OnCancel();
        bench.presenter->CancelOperation();
        bench.view.progress.whileOpen = nullptr;  // the list is read afresh undisturbed
    };
    bench.presenter->OnDelete();
    const Lines sent = bench.JournalSinceOpen();
    // The delete goes on to slot 1 despite the cancel.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "DeleteLog 1"), sent.end());
    // No "aborting" line appears in the progress dialog during a delete.
    EXPECT_EQ(std::count(bench.view.progress.shown.begin(), bench.view.progress.shown.end(),
                         "message " + Text(MsgAborting)),
              0);
    EXPECT_EQ(bench.view.boxes.at(0).text, Text(MsgDeleteOk));
}

TEST(TransferPresenter, AnExitWhileTheListIsReadAgainAfterADeleteClosesTheWindowOnce) {
    Bench bench({"--trips", "3", "--fixes", "20"});
    bench.Open(bench.folder("out"));
    bench.Tick({0});
    bench.view.answer = true;
    int runs = 0;
    // The first run is the delete and the second is the list read it triggers. The exit is asked
    // for during the second.
    bench.view.progress.whileOpen = [&](ProgressRun&) {
        if (++runs == 2) bench.check.exitRequested = true;  // the list's run, inside the delete
    };
    bench.presenter->OnDelete();
    // Both runs happen, so the exit stops nothing that was in progress.
    EXPECT_EQ(runs, 2);
    // The window is closed once, not once per run.
    EXPECT_EQ(bench.view.closes, 1);
}

TEST(TransferPresenter, AnExitDuringAGetStopsItShowsTheResultAndCloses) {
    Bench bench({"--trips", "2", "--fixes", "4000", "--baud", "115200"});
    bench.Open(bench.folder("out"));
    bench.Tick({0, 1});
    // Requests the program's end and cancels the operation while the get's run is open.
    bench.view.progress.whileOpen = [&](ProgressRun&) {
        bench.check.exitRequested = true;
        bench.presenter->CancelOperation();
    };
    bench.presenter->OnGet();
    // The stopped get still shows its result as a failure.
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgGetDataError));
    EXPECT_EQ(bench.view.closes, 1);
    EXPECT_EQ(bench.check.calls, (Lines{"pause", "resume", "pause"}));  // no resume: it ends
    EXPECT_TRUE(fs::is_empty(bench.folder("out")) ||
                !fs::exists(bench.folder("out") / "TRIP.LOG.kml"));
}

TEST(TransferPresenter, UpdatesNeedAFileAndSendIt) {
    Bench bench({}, true, ModeUpdate);
    bench.Open();
    // Opening in update mode asks for the record list instead of the log list.
    EXPECT_EQ(bench.Journal(), (Lines{"SetMode 1", "GetRecordList"}));
    // An empty voice path is refused with a box, and nothing more is sent.
    bench.presenter->OnUpdateVoice();
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgSelectFile));

    const fs::path voice = bench.folder("data") / "voice.mem";
    // 3000 bytes of one repeated value; the content is not examined here.
    WriteFile(voice, std::vector<uint8_t>(3000, 0x5a));
    bench.view.texts[TransferControl::VoicePathEdit] = voice.string();
    bench.presenter->OnUpdateVoice();
    ASSERT_EQ(bench.view.boxes.size(), 2u);
    EXPECT_EQ(bench.view.boxes[1].text, Text(MsgUpdateOk)) << bench.view.boxes[1].detail;
    // The voice data goes as one command after the mode is set.
    EXPECT_EQ(bench.JournalSinceOpen(), (Lines{"SetMode 1", "UpdateVoiceData"}));
    EXPECT_EQ(bench.view.progress.shown.back(), "fill");
}

// An upload replaces the device's data: it says with what, how large and how long first,
// and asks again for a file that does not look like that kind of data. Only yes sends.
TEST(TransferPresenter, AnUploadAsksWithItsFactsAndTwiceForAnUnusualFile) {
    struct Case {
        const char* name;
        bool voice;
        const char* file;
        std::vector<bool> answers;
        std::size_t questions;
        bool sent;
    };
    // The extension is compared without regard to case. A file without the expected extension
    // brings a second question, and only a yes to every question sends it.
    const Case cases[] = {
        {"point data, yes", false, "points.FPT", {true}, 1, true},
        {"point data, no", false, "points.FPT", {false}, 1, false},
        {"extension in lower case", false, "points.fpt", {true}, 1, true},
        {"a text file, yes twice", false, "notes.txt", {true, true}, 2, true},
        {"a text file, then no", false, "notes.txt", {true, false}, 2, false},
        {"a text file, no at once", false, "notes.txt", {false}, 1, false},
        {"voice data, yes", true, "speech.mem", {true}, 1, true},
        {"point data as voice data", true, "points.FPT", {true, false}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({}, true, ModeUpdate);
        bench.Open();
        const fs::path file = bench.folder("data") / c.file;
        WriteFile(file, std::vector<uint8_t>(5000, 0x3c));
        const TransferControl edit =
            c.voice ? TransferControl::VoicePathEdit : TransferControl::PathEdit;
        bench.view.texts[edit] = file.string();
        bench.view.answers = c.answers;
        // Cleared so that only the upload's own calls are compared. They come as one pair even
        // when the user refuses.
        bench.check.calls.clear();
        // In update mode the Get button sends point data.
        c.voice ? bench.presenter->OnUpdateVoice() : bench.presenter->OnGet();

        ASSERT_EQ(bench.view.questions.size(), c.questions);
        const std::string what = c.voice ? "voice-synthesis data" : "GPS point data";
        // The first question gives the kind of data, the file, its size and the rough time, e.g.
        // 5000 bytes take about 1 s.
        EXPECT_EQ(bench.view.questions[0], "Replace the device's " + what + " with " +
                                               file.string() + " (5000 bytes, about 1 s)?");
        EXPECT_EQ(bench.view.yesButtons[0], "Replace");
        if (c.questions == 2) {
            EXPECT_EQ(bench.view.questions[1], file.string() + " does not end in " +
                                                   (c.voice ? ".mem" : ".FPT") + ", as " + what +
                                                   " files do. Send it to the device anyway?");
            EXPECT_EQ(bench.view.yesButtons[1], "Send anyway");
        }
        // Each kind of data has its own command after the mode is set.
        const Lines command{"SetMode 1", c.voice ? "UpdateVoiceData" : "UpdateGpsDataX"};
        EXPECT_EQ(bench.JournalSinceOpen(), c.sent ? command : Lines{});
        // A refusal shows nothing more; a sent file ends with the result box.
        ASSERT_EQ(bench.view.boxes.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(bench.view.boxes[0].text, Text(MsgUpdateOk));
        }
        EXPECT_EQ(bench.check.calls, (Lines{"pause", "resume"}));
    }
}

// The same facts in Japanese, for a file whose line time is counted in minutes; a file that
// cannot be sent is said without a question.
TEST(TransferPresenter, AnUploadQuestionInJapaneseAndAFileThatCannotBeSent) {
    Bench bench({}, true, ModeUpdate, kLangIdJapanese);
    bench.Open();
    const fs::path large = bench.folder("data") / "large.FPT";
    std::ofstream(large, std::ios::binary).put('x');
    // Makes a 6000000-byte file without writing its content. Its time is said in minutes, about 9.
    fs::resize_file(large, 6000000);  // sparse: only its size matters here
    bench.view.texts[TransferControl::PathEdit] = large.string();
    bench.view.answer = false;
    bench.presenter->OnGet();
    ASSERT_EQ(bench.view.questions.size(), 1u);
    EXPECT_EQ(bench.view.questions[0], "装置のGPS ポイントデータを " + large.string() +
                                           "（6000000 バイト、約 9 分）で置き換えますか？");
    EXPECT_EQ(bench.view.yesButtons[0], "置き換える");

    const fs::path empty = bench.folder("data") / "empty.FPT";
    // A zero-byte file is refused with a reason before any question is asked.
    WriteFile(empty, {});
    bench.view.texts[TransferControl::PathEdit] = empty.string();
    bench.presenter->OnGet();
    // The count stays at the refused first question, so no second question was asked.
    EXPECT_EQ(bench.view.questions.size(), 1u);  // not asked
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, std::string(MessageText(MsgUpdateError, kLangIdJapanese)));
    EXPECT_EQ(bench.view.boxes[0].detail, "ファイルが空です");
    EXPECT_TRUE(bench.JournalSinceOpen().empty());
}

// The desktop program checks the icon servers once per run, unless its settings ask for the
// bundled icons always (Icons=bundled); the check itself asks nothing until a log converts.
TEST(DesktopContext, TheSettingKeepsTheIconServersUnasked) {
    struct Case {
        std::optional<std::string> value;
        bool bundled;
    };
    // A missing setting, "network" and an empty value all leave the icon servers to be checked.
    // "bundled" is matched in either case.
    const Case cases[] = {{std::nullopt, false},
                          {"bundled", true},
                          {"Bundled", true},
                          {"network", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(none)"));
        test::TempDir dir;
        const test::ScopedConfigHome home(dir.path());
        // The variable is unset for the test, so only the setting decides.
        const test::ScopedEnvironment online("KVD2730_OFFLINE", std::nullopt);
        const fs::path previous = fs::current_path();
        // The context is built from the scratch folder as working directory, and the old one is
        // restored straight after.
        fs::current_path(dir.path());
        if (c.value) {
            // Writes the Icons key where the settings file for this folder is written.
            const fs::path file = LocateSettingsFile(dir.path()).writeTo;
            fs::create_directories(file.parent_path());
            std::string error;
            ASSERT_TRUE(WriteProfileString(file, kSettingsSection, kIconsKey, *c.value, error))
                << error;
        }
        const DesktopContext context = DesktopContext::OfThisProcess();
        fs::current_path(previous);
        ASSERT_NE(context.icons, nullptr);
        // Exactly one of the two kinds is chosen, matching the setting.
        EXPECT_EQ(dynamic_cast<OfflineIconReachability*>(context.icons.get()) != nullptr,
                  c.bundled);
        EXPECT_EQ(dynamic_cast<NetworkIconReachability*>(context.icons.get()) != nullptr,
                  !c.bundled);
    }
}

TEST(TransferPresenter, TheFolderChooserStartsAtTheSaveFolderAndKeepsTheChoice) {
    Bench bench({"--trips", "1", "--fixes", "20"});
    const fs::path out = bench.folder("out");
    bench.Open(out);
    const fs::path chosen = bench.folder("chosen");
    bench.view.chosen = chosen.string();
    bench.presenter->OnSelect();
    // The chooser starts at the folder the field named.
    EXPECT_EQ(bench.view.chooserStart, out.string());
    EXPECT_EQ(bench.view.texts[TransferControl::PathEdit], chosen.string());
    // The chosen folder is both shown in the field and kept in the settings.
    EXPECT_EQ(ReadSaveFolder(bench.current()), chosen.string());
    EXPECT_TRUE(bench.view.boxes.empty());
}

TEST(TransferPresenter, ASaveFolderThatCannotBeKeptIsSaidAndStillUsed) {
    Bench bench({"--trips", "1", "--fixes", "20"});
    bench.Open(bench.folder("out"));
    // Something in the settings file's place that is not a file.
    fs::create_directories(LocateSettingsFile(bench.current()).writeTo);
    const fs::path chosen = bench.folder("chosen");
    bench.view.chosen = chosen.string();
    bench.presenter->OnSelect();
    // The chosen folder is used even though it could not be kept.
    EXPECT_EQ(bench.view.texts[TransferControl::PathEdit], chosen.string());
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, std::string(Say(kTextSettingsNotKept, kLangIdEnglishUs)));
    // The detail names the settings file that could not be written.
    EXPECT_NE(bench.view.boxes[0].detail.find("KVD2730.ini"), std::string::npos)
        << bench.view.boxes[0].detail;
}

// The "new" column speaks of the folder in the field, typed or dropped as it may be, and so
// does the delete's question.
TEST(TransferPresenter, TheNewColumnFollowsTheFolderInTheField) {
    Bench bench({"--trips", "2", "--fixes", "20"});
    const fs::path saved = bench.folder("saved");
    const fs::path other = bench.folder("other");
    bench.Open(saved);
    bench.Tick({0, 1});
    // After the get, both logs are held in `saved` and are not new there.
    bench.presenter->OnGet();
    ASSERT_EQ(bench.view.newMarks.size(), 10u);
    EXPECT_FALSE(bench.view.newMarks[0]);
    EXPECT_FALSE(bench.view.newMarks[1]);

    // Another folder holds neither log, `saved` holds both, and a path that does not exist holds
    // nothing.
    const struct {
        fs::path typed;
        bool isNew;
    } steps[] = {{other, true}, {saved, false}, {bench.folder("x") / "not there", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed.string());
        bench.view.texts[TransferControl::PathEdit] = step.typed.string();
        // OnPathEdited marks the rows afresh against the folder now in the field.
        bench.presenter->OnPathEdited();
        EXPECT_EQ(bench.view.newMarks[0], step.isNew);
        EXPECT_EQ(bench.view.newMarks[1], step.isNew);
        EXPECT_FALSE(bench.view.newMarks[2]);  // an empty slot is never new
    }
    // The question before a delete names the folder the column spoke of.
    bench.view.texts[TransferControl::PathEdit] = other.string();
    bench.presenter->OnPathEdited();
    bench.view.answer = false;
    bench.presenter->OnDelete();
    ASSERT_EQ(bench.view.questions.size(), 1u);
    // The question speaks of the folder in the field, not the one the get used.
    EXPECT_NE(bench.view.questions[0].find("folder " + other.string() + " yet"), std::string::npos)
        << bench.view.questions[0];
}

// A folder typed or dropped into the field is kept in the settings once a get or a delete
// has used it, as a picked one is; the window opens with it next time.
TEST(TransferPresenter, AFolderAGetOrADeleteUsedIsTheOneTheWindowOpensWith) {
    enum class Operation { Get, Delete };
    struct Case {
        const char* name;
        Operation operation;
        const char* field;  // under the scratch folder; "file" is a regular file
        bool answer;        // to the delete's question
        bool kept;
    };
    // The field is kept only when the operation went ahead with it. A refused folder check, a
    // cancelled delete, or a delete judged against a folder that is not there keeps the earlier
    // folder.
    const Case cases[] = {
        {"a get into a typed folder", Operation::Get, "typed", true, true},
        {"a get into a folder it makes", Operation::Get, "made/deeper", true, true},
        {"a get the folder check refuses", Operation::Get, "file", true, false},
        {"a delete the user confirms", Operation::Delete, "typed", true, true},
        {"a delete the user cancels", Operation::Delete, "typed", false, false},
        {"a delete judged by a folder that is not there", Operation::Delete, "made/deeper", true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({"--trips", "2", "--fixes", "20"});
        bench.Open();
        // The folder the field opened with, kept from before this case.
        const std::string first = bench.view.texts[TransferControl::PathEdit];
        // The scratch folder is current()'s parent.
        const fs::path scratch = bench.current().parent_path();
        fs::create_directories(scratch / "typed");
        // A regular file in the scratch folder, for the case whose field names "file".
        test::WriteBytes(scratch / "file", test::Bytes("not a folder"));
        const fs::path field = scratch / c.field;
        bench.view.texts[TransferControl::PathEdit] = field.string();
        bench.presenter->OnPathEdited();
        bench.Tick({0});
        bench.view.answer = c.answer;
        if (c.operation == Operation::Get)
            bench.presenter->OnGet();
        else
            bench.presenter->OnDelete();
        const std::string expected = c.kept ? field.string() : first;
        // The settings hold the typed folder only in the kept cases.
        EXPECT_EQ(ReadSaveFolder(bench.current()), expected);
        FakeTransferView again;
        TransferPresenter reopened(again, ModeGpsLog, test::TestContext(), bench.Port(),
                                   &bench.check);
        reopened.OnOpened();
        EXPECT_EQ(again.texts[TransferControl::PathEdit], expected);
        // No case reports a failure to keep the folder.
        for (const auto& box : bench.view.boxes)
            EXPECT_EQ(box.detail.find("could not be kept"), std::string::npos) << box.detail;
    }
}

TEST(TransferPresenter, AFolderThatCannotBeKeptAfterAGetIsSaidInItsResult) {
    Bench bench({"--trips", "1", "--fixes", "20"});
    bench.Open(bench.folder("typed"));
    // A folder in the settings file's place makes keeping the typed folder fail.
    fs::create_directories(LocateSettingsFile(bench.current()).writeTo);  // not a file
    bench.Tick({0});
    bench.presenter->OnGet();
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, Text(MsgGetDataOk));  // the logs are saved all the same
    // The failure is added to the get's result detail, after the message's words and a colon.
    EXPECT_NE(bench.view.boxes[0].detail.find(
                  std::string(Say(kTextSettingsNotKept, kLangIdEnglishUs)) + ": cannot write "),
              std::string::npos)
        << bench.view.boxes[0].detail;
}

// A device without logs says so in the list's place, in the user's language, instead of
// showing ten rows that cannot be ticked; once a delete has emptied it too.
TEST(TransferPresenter, AnEmptyDeviceSaysSoInTheListsPlace) {
    const struct {
        const char* trips;
        uint16_t language;
        std::size_t rows;
        const char* notice;
    } cases[] = {
        {"0", kLangIdEnglishUs, 0, "no logs on the device"},
        {"0", kLangIdJapanese, 0, "装置にログはありません"},
        {"2", kLangIdEnglishUs, 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trips) + " " + std::to_string(c.language));
        Bench bench({"--trips", c.trips, "--fixes", "20"}, true, ModeGpsLog, c.language);
        bench.Open();
        EXPECT_EQ(bench.view.rows.size(), c.rows);
        // The presenter's own rows are empty too, not just the view's.
        EXPECT_EQ(bench.presenter->Rows().size(), c.rows);
        EXPECT_EQ(bench.view.notice, c.notice);
        EXPECT_TRUE(bench.view.boxes.empty());
        bench.presenter->OnSelectAll(true);
        // With no rows, select all enables nothing.
        EXPECT_EQ(bench.view.enabled[TransferControl::GetButton], c.rows > 0);
    }
    Bench bench({"--trips", "2", "--fixes", "20"});
    bench.Open(bench.folder("out"));
    // Selects both logs and deletes them, leaving the device empty.
    bench.presenter->OnSelectAll(true);
    bench.view.answer = true;
    bench.presenter->OnDelete();
    // After the list is read again, the rows are gone and the notice takes their place.
    EXPECT_TRUE(bench.view.rows.empty());
    EXPECT_EQ(bench.view.notice, "no logs on the device");
}

}  // namespace
}  // namespace kvd
