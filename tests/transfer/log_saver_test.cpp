// Saving downloaded logs: names that never replace another log's file, raw logs kept when the
// conversion fails, and a conversion that stops at the cancel request.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "common/atomic_file.h"
#include "common/same_content.h"
#include "gpslog/log_format.h"
#include "gpslog/message_catalogue.h"
#include "gpslog/output_formats.h"
#include "support/file_size_limit.h"
#include "test_support.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

using test::NamesIn;

// Options that point a saver at the scratch folder and leave every other field at its SaveOptions
// default. The tests depend on those defaults: the first LogSaver test expects one .kml per log
// and no raw file.
SaveOptions In(const test::TempDir& dir) {
    SaveOptions options;
    options.folder = dir.str();
    return options;
}

// With k 1 the name comes back unchanged. From 2 on, " (k)" goes before the last extension only,
// so "a.b.LOG" with 2 becomes "a.b (2).LOG", and a name with no dot, such as "trip", gets the
// suffix at its end.
TEST(CandidateName, TheSuffixGoesBeforeTheExtension) {
    struct Case {
        const char* name;
        int k;
        const char* expected;
    };
    for (const Case& c :
         {Case{"08231721.LOG", 1, "08231721.LOG"}, Case{"08231721.LOG", 2, "08231721 (2).LOG"},
          Case{"trip", 3, "trip (3)"}, Case{"a.b.LOG", 2, "a.b (2).LOG"}})
        EXPECT_EQ(CandidateName(c.name, c.k), c.expected) << c.name;
}

// Two trips built from different first arguments come from one device name, across two savers with
// no record. The expectation is that a name holding other bytes is taken, while a name holding
// this log's own conversion is given back.
TEST(LogSaver, SameNamesNeverReplaceAnotherLogsFile) {
    const std::vector<uint8_t> first = MakeSyntheticTrip(1, 40, 1);
    const std::vector<uint8_t> second = MakeSyntheticTrip(2, 40, 1);
    test::TempDir dir;
    {
        // One run: two different trips under one device name.
        LogSaver saver(In(dir));
        // The folder is empty, so the first trip takes the plain name.
        EXPECT_TRUE(saver.Save(first, dir.str(), "trip.LOG").Succeeded());
        const SavedLog& other = saver.Save(second, dir.str(), "trip.LOG");
        ASSERT_TRUE(other.Succeeded()) << other.conversionError;
        // The default formats yield one KML. The plain name holds another trip's conversion, so k
        // moves to 2.
        EXPECT_EQ(other.written,
                  std::vector<std::filesystem::path>{dir.path() / "trip (2).LOG.kml"});
    }
    // A snapshot of the first trip's file, to show that the later run never rewrites it.
    const auto before = test::ReadBytes(dir.path() / "trip.LOG.kml");
    {
        // A later run: the same log again takes its own file back; a third trip a new name.
        LogSaver saver(In(dir));
        // The same bytes again find "(2)", which already holds their conversion, instead of a new
        // "(3)".
        EXPECT_EQ(saver.Save(second, dir.str(), "trip.LOG").written,
                  std::vector<std::filesystem::path>{dir.path() / "trip (2).LOG.kml"});
        // Names 1 and 2 both hold other trips' conversions, so a third trip stops at k 3.
        EXPECT_EQ(saver.Save(MakeSyntheticTrip(3, 40, 1), dir.str(), "trip.LOG").written,
                  std::vector<std::filesystem::path>{dir.path() / "trip (3).LOG.kml"});
    }
    EXPECT_EQ(test::ReadBytes(dir.path() / "trip.LOG.kml"), before);
    // Exactly three files remain: no raw log (keepRaw is off by default) and no temporary file.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"trip (2).LOG.kml", "trip (3).LOG.kml", "trip.LOG.kml"}));
}

// Three bytes are too short to convert, so only the raw log is written, and it must not replace a
// different raw file that already holds its name.
TEST(LogSaver, KeepsTheRawLogOfALogThatCannotBeConverted) {
    const std::vector<uint8_t> broken{1, 2, 3};
    test::TempDir dir;
    // These bytes differ from `broken`, so "bad.LOG" counts as taken and the raw log moves to "bad
    // (2).LOG".
    test::WriteBytes(dir.path() / "bad.LOG", {9, 9});  // another log's raw file, kept
    LogSaver saver(In(dir));
    const SavedLog& log = saver.Save(broken, dir.str(), "bad.LOG");
    EXPECT_EQ(log.result, SaveResult::KeptRaw);
    ASSERT_EQ(log.written, std::vector<std::filesystem::path>{dir.path() / "bad (2).LOG"});
    EXPECT_EQ(test::ReadBytes(dir.path() / "bad (2).LOG"), broken);
    EXPECT_EQ(test::ReadBytes(dir.path() / "bad.LOG"), (std::vector<uint8_t>{9, 9}));
    // In US English the report names the device file, the conversion error and the full path of
    // the raw copy.
    EXPECT_EQ(DescribeSavedLog(log, kLangIdEnglishUs),
              "bad.LOG could not be converted (" + log.conversionError +
                  "); the raw log was saved as " + (dir.path() / "bad (2).LOG").string());
    EXPECT_NE(log.conversionError.find("shorter"), std::string::npos) << log.conversionError;
}

// With keepRaw the raw log and its KML share one stem. "t.LOG" holds a different one-byte raw log,
// so both move to "(2)" even though "t.LOG.kml" was free.
TEST(LogSaver, KeepRawWritesBothUnderOneName) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 10, 1);
    test::TempDir dir;
    test::WriteBytes(dir.path() / "t.LOG", {7});  // a different raw log under the name
    SaveOptions options = In(dir);
    options.keepRaw = true;
    LogSaver saver(options);
    EXPECT_EQ(saver.Save(trip, dir.str(), "t.LOG").written,
              (std::vector<std::filesystem::path>{dir.path() / "t (2).LOG",
                                                  dir.path() / "t (2).LOG.kml"}));
}

// The beforeFinalName hook lets a second saver write its files in the gap between this saver's
// choice of a name and the moment that name is given. Their files must survive untouched, and mine
// move to "(2)".
TEST(LogSaver, AFileAnotherRunGaveTheNameMeanwhileIsNeverReplaced) {
    // Another run saves its log of the same name into the folder at the one moment that
    // matters: after this saver chose its name, before the name is given.
    const std::vector<uint8_t> tripA = MakeSyntheticTrip(1, 40, 1);
    const std::vector<uint8_t> tripB = MakeSyntheticTrip(2, 40, 1);
    const std::vector<uint8_t> brokenA{1, 2, 3}, brokenB{4, 5, 6, 7};
    struct Case {
        const char* what;
        OutputFormats formats;
        bool keepRaw;
        const std::vector<uint8_t>& mine;
        const std::vector<uint8_t>& theirs;
        const char* myStem;  // the name my files share afterwards
    };
    // Every case but the last expects "(2)", because their files take the plain stem first. In the
    // last, both sides save the same trip in the same formats with keepRaw, so mine may end up on
    // the plain stem beside theirs.
    const Case cases[] = {
        {"kml", {}, false, tripA, tripB, "06011200 (2).LOG"},
        {"kml and gpx", {.kml = true, .gpx = true}, false, tripA, tripB, "06011200 (2).LOG"},
        {"gpx", {.kml = false, .gpx = true}, false, tripA, tripB, "06011200 (2).LOG"},
        {"kml and the raw log", {}, true, tripA, tripB, "06011200 (2).LOG"},
        {"raw log of a broken one", {}, false, brokenA, brokenB, "06011200 (2).LOG"},
        {"the same log", {.kml = true, .gpx = true}, true, tripA, tripA, "06011200.LOG"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        SaveOptions options = In(dir);
        options.formats = c.formats;
        options.keepRaw = c.keepRaw;
        // `other` is built before the hook is set, so its own saves inside the hook never call the
        // hook again.
        LogSaver other(options);
        std::map<std::filesystem::path, std::vector<uint8_t>> theirFiles;
        // The hook acts only on its first call. Once theirFiles is filled, later calls return at
        // once, so the other run saves exactly once.
        options.beforeFinalName = [&](const std::filesystem::path&) {
            if (!theirFiles.empty()) return;
            // The bytes of each of their files are recorded here and compared after my save.
            for (const auto& path : other.Save(c.theirs, dir.str(), "06011200.LOG").written)
                theirFiles[path] = test::ReadBytes(path);
        };
        // Built after the hook is set, so this saver's options carry it.
        LogSaver saver(options);
        const SavedLog& mine = saver.Save(c.mine, dir.str(), "06011200.LOG");
        // A broken log gives KeptRaw; a trip gives Converted. Both errors are printed to help
        // diagnose any other result.
        EXPECT_TRUE(mine.result == SaveResult::Converted || mine.result == SaveResult::KeptRaw)
            << c.what << ": " << mine.conversionError << mine.rawError;
        // If the hook never ran, no competing save took place and the case proves nothing.
        ASSERT_FALSE(theirFiles.empty()) << c.what;
        for (const auto& [path, bytes] : theirFiles)
            EXPECT_EQ(test::ReadBytes(path), bytes) << c.what << ": " << path;
        ASSERT_FALSE(mine.written.empty()) << c.what;
        std::set<std::string> names;
        for (const auto& path : mine.written) {
            EXPECT_EQ(path.parent_path(), dir.path()) << c.what;
            EXPECT_TRUE(path.filename().string().starts_with(c.myStem)) << c.what << ": " << path;
            names.insert(path.filename().string());
            // Only the raw log ends in ".LOG" (the others end in ".kml" or ".gpx"), so its bytes
            // must be mine and not theirs.
            if (path.extension() == ".LOG") {
                EXPECT_EQ(test::ReadBytes(path), c.mine) << c.what;
            }
        }
        // The expected folder listing is the union of both runs' names.
        for (const auto& [path, bytes] : theirFiles) names.insert(path.filename().string());
        // Every file on disk is one of the two logs': nothing else, no temporary file.
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>(names.begin(), names.end()))
            << c.what;
    }
}

// A device name equal to the saved-log record, its lock, a temporary file's name or a Windows
// device name gets a "_" prefix. "COM10.LOG" and "kvd2730-saved" are left alone, so "con" and
// "aux.log" match regardless of case while the record's own name matches only as cased.
TEST(LogSaver, ALogNamedLikeOurOwnFilesOrAWindowsDeviceGetsASafeName) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 10, 1);
    const std::vector<uint8_t> broken{1, 2, 3};
    test::TempDir dir;
    std::string error;
    // A record holding one earlier log, so its file exists on disk. The last check shows that no
    // save under its name ever touches it.
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    ASSERT_TRUE(record.Add("earlier.LOG", broken, error)) << error;
    const auto recordBytes = test::ReadBytes(dir.path() / kSavedLogsFileName);
    // The name a temporary file would take, treated like the saver's own files.
    const std::string temporary = TemporaryFileName(1);
    struct Case {
        std::string device;
        std::string file;  // the name the log's files share
    };
    const Case cases[] = {
        {kSavedLogsFileName, std::string("_") + kSavedLogsFileName},
        {kSavedLogsLockName, std::string("_") + kSavedLogsLockName},
        {".KVD2730-SAVED", "_.KVD2730-SAVED"},
        {temporary, "_" + temporary},
        {"NUL.LOG", "_NUL.LOG"},
        {"con", "_con"},
        {"COM1.LOG", "_COM1.LOG"},
        {"LPT9.LOG", "_LPT9.LOG"},
        {"aux.log", "_aux.log"},
        {"COM10.LOG", "COM10.LOG"},
        {"kvd2730-saved", "kvd2730-saved"},
    };
    SaveOptions options = In(dir);
    options.keepRaw = true;
    LogSaver saver(options);
    for (const Case& c : cases) {
        // The mapping is checked directly, then the saver must write under exactly that name.
        EXPECT_EQ(LogFileName(c.device), c.file);
        // With keepRaw the raw copy and the KML share the safe name.
        EXPECT_EQ(saver.Save(trip, dir.str(), c.device).written,
                  (std::vector<std::filesystem::path>{dir.path() / c.file,
                                                      dir.path() / (c.file + ".kml")}))
            << c.device;
        EXPECT_EQ(test::ReadBytes(dir.path() / c.file), trip) << c.device;
        // One that cannot be converted is kept raw under the safe name too.
        const SavedLog& kept = saver.Save(broken, dir.str(), c.device);
        EXPECT_EQ(kept.result, SaveResult::KeptRaw) << c.device;
        EXPECT_EQ(kept.written,
                  std::vector<std::filesystem::path>{dir.path() / CandidateName(c.file, 2)})
            << c.device;
    }
    // Compared with the snapshot from before any save.
    EXPECT_EQ(test::ReadBytes(dir.path() / kSavedLogsFileName), recordBytes);
}

// A symbolic link at a candidate name holds that name even when its target has the very bytes that
// would be written. The saver must neither write through it nor replace the link.
TEST(LogSaver, ALinkHoldsItsNameAndStaysALink) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 10, 1);
    test::TempDir dir;
    // The same log saved elsewhere: a link to it holds exactly what would be written.
    const auto elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    SaveOptions options = In(dir);
    options.keepRaw = true;
    options.folder = elsewhere.string();
    // With keepRaw this leaves "t.LOG" and "t.LOG.kml" in elsewhere: the exact bytes a save of the
    // trip produces.
    ASSERT_TRUE(LogSaver(options).Save(trip, elsewhere.string(), "t.LOG").Succeeded());
    // An unrelated file, for the case of a link to another file.
    test::WriteBytes(elsewhere / "other", {7});
    struct Case {
        const char* what;
        const char* target;  // in elsewhere; "gone" is not there
        bool broken;         // the log cannot be converted and is kept raw
    };
    const Case cases[] = {
        {"a dangling link", "gone", false},
        {"a link to the same log's file", nullptr, false},
        {"a link to another file", "other", false},
        {"a dangling link where a raw log goes", "gone", true},
        {"a link to the same raw log", nullptr, true},
    };
    for (const Case& c : cases) {
        test::TempDir out;
        const std::vector<uint8_t> bytes = c.broken ? std::vector<uint8_t>{1, 2} : trip;
        // For the same-raw case the link target gets exactly the broken log's bytes.
        if (c.broken && !c.target) test::WriteBytes(elsewhere / "t-broken.LOG", bytes);
        // Every name the log's files could take first is a link.
        for (const char* name : {"t.LOG", "t.LOG.kml"}) {
            // The target is the case's own target if set. Otherwise a broken log's links both lead
            // to "t-broken.LOG", and a trip's links lead to the same-named file in elsewhere.
            const char* target = c.target ? c.target : c.broken ? "t-broken.LOG" : name;
            std::filesystem::create_symlink(elsewhere / target, out.path() / name);
        }
        SaveOptions here = In(out);
        // A trip keeps its raw copy too and a broken log is kept raw anyway, so the first written
        // file is always the raw log.
        here.keepRaw = !c.broken;
        LogSaver saver(here);
        const SavedLog& log = saver.Save(bytes, out.str(), "t.LOG");
        ASSERT_FALSE(log.written.empty()) << c.what << ": " << log.rawError;
        // Both plain names are links, so the raw log goes to "(2)".
        EXPECT_EQ(log.written.front(), out.path() / "t (2).LOG") << c.what;
        EXPECT_EQ(test::ReadBytes(out.path() / "t (2).LOG"), bytes) << c.what;
        // Each link is still a link afterwards, not turned into a regular file.
        for (const char* name : {"t.LOG", "t.LOG.kml"})
            EXPECT_TRUE(std::filesystem::is_symlink(out.path() / name)) << c.what << ": " << name;
    }
    // elsewhere holds only what the test put there, and the trip's files keep their bytes, so
    // nothing was written through a link.
    EXPECT_EQ(NamesIn(elsewhere),
              (std::vector<std::string>{"other", "t-broken.LOG", "t.LOG", "t.LOG.kml"}));
    EXPECT_EQ(test::ReadBytes(elsewhere / "t.LOG"), trip);
    EXPECT_EQ(test::ReadBytes(elsewhere / "other"), std::vector<uint8_t>{7});
}

// A later save in another zone, with GPX added, may replace the KML under the plain name only when
// the record notes that file for this log with the hash it still has. Each of the other four cases
// moves both files to "(2)".
TEST(LogSaver, TheSameLogConvertedAnotherWayTakesBackOnlyTheFilesTheRecordSaysAreItsOwn) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 10, 1);
    const std::vector<uint8_t> otherTrip = MakeSyntheticTrip(2, 10, 1);
    struct Case {
        const char* what;
        bool withRecord;                    // the run keeps the folder's record (get --new)
        const std::vector<uint8_t>& noted;  // the log the record notes the file for
        bool editedSince;
        bool link;  // the KML's name holds a link to the noted file
        bool replaced;
    };
    const Case cases[] = {
        {"the record's own file of the log", true, trip, false, false, true},
        {"no record to say so", false, trip, false, false, false},
        {"a file edited since", true, trip, true, false, false},
        {"another trip's file of the same name", true, otherTrip, false, false, false},
        {"a link to the log's file", true, trip, false, true, false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto kml = dir.path() / "t.LOG.kml";
        // In the link case the real file moves to "elsewhere.kml" and the KML's name becomes a
        // link to it.
        const auto stored = c.link ? dir.path() / "elsewhere.kml" : kml;
        std::string error;
        SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
        {
            // Saved in one zone, as get --new notes it.
            test::ScopedTimeZone zone("UTC");
            SaveOptions options = In(dir);
            options.record = &record;
            LogSaver saver(options);
            const SavedLog& first = saver.Save(c.noted, dir.str(), "t.LOG");
            ASSERT_EQ(first.written, std::vector<std::filesystem::path>{kml}) << c.what;
            // The record notes the KML's name with the hash of the bytes just written, as the
            // saver reported them.
            ASSERT_TRUE(
                record.Add("t.LOG", c.noted, error, {}, {{"t.LOG.kml", first.writtenHashes.at(0)}}))
                << error;
        }
        if (c.link) {
            std::filesystem::rename(kml, stored);
            std::filesystem::create_symlink(stored, kml);
        }
        if (c.editedSince) {
            // The appended comment changes the file's hash, so it no longer matches the noted one.
            std::ofstream(kml, std::ios::binary | std::ios::app) << "<!-- mine -->";
        }
        // `stored` is the regular file in both layouts, so this snapshot is of real content, never
        // of a link.
        const auto before = test::ReadBytes(stored);

        test::ScopedTimeZone zone("Asia/Tokyo");
        SaveOptions options = In(dir);
        options.formats = {.kml = true, .gpx = true};
        // Without the record the saver has nothing to tell it the file is its own.
        if (c.withRecord) options.record = &record;
        LogSaver saver(options);
        const SavedLog& again = saver.Save(trip, dir.str(), "t.LOG");
        const std::string stem = c.replaced ? "t.LOG" : "t (2).LOG";
        EXPECT_EQ(again.written, (std::vector<std::filesystem::path>{dir.path() / (stem + ".kml"),
                                                                     dir.path() / (stem + ".gpx")}))
            << c.what;
        // Hashes are reported only when a record is set, and the first one must match the KML as
        // written.
        if (c.withRecord) {
            ASSERT_EQ(again.writtenHashes.size(), 2u) << c.what;
            EXPECT_EQ(FileContentHash(again.written[0]), again.writtenHashes[0]) << c.what;
        } else {
            EXPECT_TRUE(again.writtenHashes.empty()) << c.what;  // nothing to note them in
        }
        if (c.replaced) {
            // The KML's plain name now holds the Tokyo conversion.
            EXPECT_NE(test::ReadBytes(kml), before) << c.what;  // the new conversion
        } else {
            // The file that was not replaced keeps its bytes, and a link stays a link.
            EXPECT_EQ(test::ReadBytes(stored), before) << c.what;
            EXPECT_EQ(std::filesystem::is_symlink(kml), c.link) << c.what;
        }
    }
}

// Counts reports by file. A report of 100 ends the current file, so the next report belongs to the
// next one.
struct ProgressLog {
    std::vector<int32_t> percents;
    int abortInFile = -1;  // asks to stop at the first report of that file, counted from 0
    int file = 0;
    CancelRequest cancel;
};

// The progress callback, taking the log through its context pointer. With abortInFile 1 and KML
// then GPX, the KML's reports run up to 100, file becomes 1, and the first GPX report requests the
// cancel.
void RecordProgress(void* context, int32_t percent, const char*) {
    auto& log = *static_cast<ProgressLog*>(context);
    log.percents.push_back(percent);
    if (log.file == log.abortInFile) log.cancel.Request();
    if (percent == 100) ++log.file;
}

TEST(LogSaver, ConversionReportsProgressAndStopsAtTheCancelRequest) {
    // Several output chunks: about 1.5 KiB of KML per fix.
    const std::vector<uint8_t> trip = MakeSyntheticTrip(4, 2000, 1);
    for (const bool abort : {false, true}) {
        test::TempDir dir;
        ProgressLog progress;
        // With -1, file (from 0 up) never matches, so no cancel is requested.
        progress.abortInFile = abort ? 0 : -1;
        SaveOptions options = In(dir);
        options.progress = RecordProgress;
        options.progressContext = &progress;
        options.cancel = &progress.cancel;
        LogSaver saver(options);
        const SavedLog& log = saver.Save(trip, dir.str(), "long.LOG");
        ASSERT_FALSE(progress.percents.empty());
        if (abort) {
            EXPECT_EQ(log.result, SaveResult::Cancelled);
            EXPECT_TRUE(log.written.empty());
            EXPECT_TRUE(NamesIn(dir.path()).empty());  // no KML, no temporary file, no raw log
            // The cancel is requested at the first report, and no report follows it.
            EXPECT_EQ(progress.percents.size(), 1u);
        } else {
            EXPECT_TRUE(log.Succeeded());
            // The percentages never go down, there are more than three of them, and they end at
            // 100.
            EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
            EXPECT_GT(progress.percents.size(), 3u);
            EXPECT_EQ(progress.percents.back(), 100);
        }
    }
}

// A stranger's GPX holds "trip.LOG.gpx", so the first trip's KML leaves its free plain name and
// joins the GPX at "(2)".
TEST(LogSaver, AllFormatsOfALogShareOneFreeName) {
    const std::vector<uint8_t> first = MakeSyntheticTrip(1, 40, 1);
    const std::vector<uint8_t> second = MakeSyntheticTrip(2, 40, 1);
    test::TempDir dir;
    test::WriteBytes(dir.path() / "trip.LOG.gpx", {7});  // someone else's track, kept
    SaveOptions options = In(dir);
    options.formats = {.kml = true, .gpx = true};
    const auto pair = [&](const char* stem) {
        return std::vector<std::filesystem::path>{dir.path() / (std::string(stem) + ".kml"),
                                                  dir.path() / (std::string(stem) + ".gpx")};
    };
    {
        LogSaver saver(options);
        // trip.LOG.kml was free, but its GPX name was not: both move on, none stays behind.
        EXPECT_EQ(saver.Save(first, dir.str(), "trip.LOG").written, pair("trip (2).LOG"));
        // Names 1 and 2 are taken, so the second trip gets "(3)" for both formats.
        EXPECT_EQ(saver.Save(second, dir.str(), "trip.LOG").written, pair("trip (3).LOG"));
    }
    {
        LogSaver saver(options);  // a later run takes the same trip's files back
        EXPECT_EQ(saver.Save(second, dir.str(), "trip.LOG").written, pair("trip (3).LOG"));
    }
    options.formats = {.kml = false, .gpx = true};
    LogSaver gpxOnly(options);
    // A GPX-only save of the first trip finds "trip (2).LOG.gpx" holding its own conversion and
    // returns it.
    EXPECT_EQ(gpxOnly.Save(first, dir.str(), "trip.LOG").written,
              std::vector<std::filesystem::path>{dir.path() / "trip (2).LOG.gpx"});
    EXPECT_EQ(test::ReadBytes(dir.path() / "trip.LOG.gpx"), std::vector<uint8_t>{7});
    // The GPX-only run added no file.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"trip (2).LOG.gpx", "trip (2).LOG.kml", "trip (3).LOG.gpx",
                                        "trip (3).LOG.kml", "trip.LOG.gpx"}));
}

// A cancel during the KMZ removes every file of the log, including in the second case a KML that
// had already reported 100.
TEST(LogSaver, ACancelDuringTheKmzLeavesNoFileOfTheLog) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(4, 2000, 1);
    struct Case {
        const char* what;
        OutputFormats formats;
        int abortInFile;
    };
    const Case cases[] = {
        {"kmz alone", {.kml = false, .kmz = true}, 0},
        {"kmz after a complete kml", {.kml = true, .kmz = true}, 1},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        ProgressLog progress;
        progress.abortInFile = c.abortInFile;
        SaveOptions options = In(dir);
        options.formats = c.formats;
        options.progress = RecordProgress;
        options.progressContext = &progress;
        options.cancel = &progress.cancel;
        LogSaver saver(options);
        const SavedLog& log = saver.Save(trip, dir.str(), "long.LOG");
        // file equals abortInFile, so no file reached 100 after the cancel.
        EXPECT_EQ(progress.file, c.abortInFile) << c.what;
        EXPECT_EQ(log.result, SaveResult::Cancelled) << c.what;
        EXPECT_TRUE(log.written.empty()) << c.what;
        // The folder is empty, whichever format was interrupted.
        EXPECT_TRUE(NamesIn(dir.path()).empty()) << c.what;  // no KMZ, KML or temporary file
    }
}

// A fresh saver with no record must find the earlier KMZ byte-identical, since only equal content
// lets it keep the plain name.
TEST(LogSaver, TheSameLogSavedAgainAsKmzIsTheFileAlreadyThere) {
    // A zip notes times; ours are fixed, or every run would take a new name for the same log.
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 40, 1);
    test::TempDir dir;
    SaveOptions options = In(dir);
    options.formats = {.kml = false, .kmz = true};
    const std::vector<std::filesystem::path> kmz{dir.path() / "trip.LOG.kmz"};
    EXPECT_EQ(LogSaver(options).Save(trip, dir.str(), "trip.LOG").written, kmz);
    const std::vector<uint8_t> first = test::ReadBytes(kmz[0]);
    const SavedLog again = LogSaver(options).Save(trip, dir.str(), "trip.LOG");
    EXPECT_TRUE(again.Succeeded());
    EXPECT_EQ(again.written, kmz);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"trip.LOG.kmz"});
    // The file was not even rewritten with other bytes.
    EXPECT_EQ(test::ReadBytes(kmz[0]), first);
}

// KML comes before GPX, so file 1 is the GPX.
TEST(LogSaver, AnAbortDuringTheSecondFormatLeavesNoFileOfTheLog) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(4, 2000, 1);
    test::TempDir dir;
    ProgressLog progress;
    progress.abortInFile = 1;
    SaveOptions options = In(dir);
    options.formats = {.kml = true, .gpx = true};
    options.progress = RecordProgress;
    options.progressContext = &progress;
    options.cancel = &progress.cancel;
    LogSaver saver(options);
    const SavedLog& log = saver.Save(trip, dir.str(), "long.LOG");
    // The KML reported 100 before the GPX's first report asked to stop, and the completed KML is
    // still removed.
    EXPECT_EQ(progress.file, 1);  // the KML was complete when the GPX was stopped
    EXPECT_EQ(log.result, SaveResult::Cancelled);
    EXPECT_TRUE(log.written.empty());
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

// The bytes of each file a log becomes in every format, by extension, when nothing fails.
std::map<std::string, std::vector<uint8_t>> FilesOfEveryFormat(const std::vector<uint8_t>& log) {
    // A scratch folder of its own, removed on return. The map keys include the dot, e.g. ".kmz".
    test::TempDir dir;
    SaveOptions options = In(dir);
    options.formats = {.kml = true, .gpx = true, .kmz = true};
    std::map<std::string, std::vector<uint8_t>> files;
    LogSaver saver(options);
    for (const auto& path : saver.Save(log, dir.str(), "t.LOG").written)
        files[path.extension().string()] = test::ReadBytes(path);
    return files;
}

// The limits are the measured sizes of the smaller outputs. A write past the limit fails, so a
// file of exactly the limit's size still fits. A limit at the GPX's size therefore stops only the
// KML, and one at the KMZ's size stops the KML and the GPX.
TEST(LogSaver, AFormatThatFailsTakesNothingFromTheOthers) {
    // The KML is the largest file, the KMZ the smallest: a limit on the size of a file lets
    // the smaller ones through, as a 4 GiB limit once stopped only the KMZ of a long log.
    const std::vector<uint8_t> trip = MakeSyntheticTrip(5, 2000, 1);
    auto whole = FilesOfEveryFormat(trip);
    // The cases' limits below depend on these three sizes being in this order.
    ASSERT_EQ(whole.size(), 3u);
    ASSERT_LT(whole[".kmz"].size(), whole[".gpx"].size());
    ASSERT_LT(whole[".gpx"].size(), whole[".kml"].size());
    struct Case {
        const char* what;
        std::size_t limit;
        std::vector<std::string> failed;  // in table order
    };
    const Case cases[] = {
        {"the kml too large", whole[".gpx"].size(), {"kml"}},
        {"the kml and the gpx too large", whole[".kmz"].size(), {"kml", "gpx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        SaveOptions options = In(dir);
        options.formats = {.kml = true, .gpx = true, .kmz = true};
        SavedLog log;
        {
            // The limit and the ignored signal last only for the save. Both are restored before
            // the checks below run.
            test::FileSizeLimit limit(c.limit);
            log = LogSaver(options).Save(trip, dir.str(), "t.LOG");
        }
        // The log did convert, so the result stays Converted even though Succeeded is false.
        EXPECT_EQ(log.result, SaveResult::Converted);
        EXPECT_FALSE(log.Succeeded());
        std::vector<std::string> failed;
        for (const FormatFailure& failure : log.failedFormats) {
            failed.push_back(failure.format);
            EXPECT_NE(failure.error.find("too large"), std::string::npos) << failure.error;
        }
        EXPECT_EQ(failed, c.failed);
        // Every other format is there whole, and nothing else: no failed file, no temporary
        // file, no raw log (the log did convert).
        std::vector<std::string> expected;
        // ChosenFormats gives table order, which is also the order of failedFormats and of
        // written. savedAs holds one flag per format, reached through the member pointer in
        // format.chosen.
        for (const OutputFormatInfo* chosen : ChosenFormats(options.formats)) {
            const OutputFormatInfo& format = *chosen;
            const bool failedHere =
                std::find(c.failed.begin(), c.failed.end(), format.name) != c.failed.end();
            EXPECT_EQ(log.savedAs.*format.chosen, !failedHere) << format.name;
            if (failedHere) continue;
            // The folder was empty, so each surviving format keeps the plain stem.
            const std::string name = std::string("t.LOG") + format.extension;
            expected.push_back(name);
            EXPECT_EQ(test::ReadBytes(dir.path() / name), whole[format.extension]) << name;
        }
        std::vector<std::string> written;
        for (const auto& path : log.written) written.push_back(path.filename().string());
        EXPECT_EQ(written, expected);
        // NamesIn sorts, so the expected names are sorted before comparing them with the folder.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(dir.path()), expected);
        const std::string said = DescribeSavedLog(log, kLangIdEnglishUs);
        EXPECT_TRUE(said.starts_with("t.LOG could not be saved as kml (")) << said;
        EXPECT_TRUE(said.ends_with("; its other files were written")) << said;
        // "and gpx (" appears only when two formats failed.
        EXPECT_EQ(said.find(" and gpx (") != std::string::npos, c.failed.size() == 2) << said;
        const std::string japanese = DescribeSavedLog(log, kLangIdJapanese);
        EXPECT_TRUE(japanese.starts_with("t.LOG を kml（")) << japanese;
        EXPECT_NE(japanese.find("ほかの形式のファイルは書き込みました"), std::string::npos)
            << japanese;
    }
}

TEST(LogSaver, WhenEveryFormatFailsEachReasonIsSaidAndNothingIsLeft) {
    const std::vector<uint8_t> trip = MakeSyntheticTrip(5, 2000, 1);
    test::TempDir dir;
    SaveOptions options = In(dir);
    options.formats = {.kml = true, .gpx = true, .kmz = true};
    SavedLog log;
    {
        // 1000 bytes is below every output and below the raw log, so nothing at all can be
        // written.
        test::FileSizeLimit limit(1000);  // smaller than the raw log too
        log = LogSaver(options).Save(trip, dir.str(), "t.LOG");
    }
    // With nothing written, the result is NotSaved. Each format's reason goes into
    // conversionError, prefixed with the format's name, instead of into failedFormats.
    EXPECT_EQ(log.result, SaveResult::NotSaved);
    EXPECT_TRUE(log.failedFormats.empty());
    EXPECT_TRUE(log.written.empty());
    for (const char* format : {"kml: ", "kmz: ", "gpx: "})
        EXPECT_NE(log.conversionError.find(format), std::string::npos) << log.conversionError;
    // Failed writes leave no partial file behind.
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

}  // namespace
}  // namespace kvd
