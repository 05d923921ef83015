// "Saved in this folder": a log counts as saved only while the record notes it and its files
// are still there as written; whatever happened to the files since, a delete must ask.
#include "transfer/saved_in_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "gpslog/log_format.h"
#include "support/file_size_limit.h"
#include "test_support.h"
#include "transfer/recorded_download.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;

constexpr OutputFormats kKml{.kml = true}, kGpx{.kml = false, .gpx = true},
    kKmlAndGpx{.kml = true, .gpx = true}, kNone{.kml = false};

// Saves one synthetic log in formats into dir as a get does, record and all.
std::vector<uint8_t> SaveTrip(const test::TempDir& dir, const std::string& name,
                              const OutputFormats& formats) {
    const std::vector<uint8_t> log = MakeSyntheticTrip(7, 40, 5);
    std::string damage;
    // Load reports a damaged record only through its second argument, which this helper does not
    // check; the same record object then goes to both the saver and the download.
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
    SaveOptions options;
    options.folder = dir.str();
    options.formats = formats;
    // The saver and the download share one record, so the files the saver writes and the entry the
    // download notes end up in the same record.
    options.record = &record;
    LogSaver saver(options);
    RecordedDownload download;
    download.saver = &saver;
    download.record = &record;
    // Complete returns 1 when every wanted format was written; the partial-save test below shows 0
    // when one could not be.
    EXPECT_EQ(RecordedDownload::Complete(&download, log.data(), static_cast<int32_t>(log.size()),
                                         dir.str().c_str(), name.c_str()),
              1);
    // Noting the log in the record must not have failed, or the checks below would test an empty
    // record.
    EXPECT_TRUE(download.recordErrors.empty());
    return log;
}

// Reads the file as text, lets change edit it and writes it back; the write gives the file a new
// modification time unless the caller restores it.
void Rewrite(const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string text = test::ReadText(file);
    change(text);
    test::WriteBytes(file, {text.begin(), text.end()});
}

// Each case saves the same log as KML and GPX, alters the folder, reloads the record and asks both
// checks; the "new" flag must always be the inverse of the cheap look.
TEST(SavedInFolder, OnlyWhileEveryFileIsThereAsWritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> afterSaving;
        OutputFormats wanted;
        bool savedByLook;     // the cheap look: the "new" column, get --new
        bool savedByContent;  // read back: a delete
    };
    // Taken together, the cases show that SizeAndTime trusts a file whose size and time still
    // match its stamp even if a byte changed, while Content catches that change and ignores a
    // changed time alone.
    const Case cases[] = {
        {"all present", [](const fs::path&) {}, kKmlAndGpx, true, true},
        {"none wanted: the formats it was saved in", [](const fs::path&) {}, kNone, true, true},
        {"one format of two wanted", [](const fs::path&) {}, kGpx, true, true},
        {"the KML removed", [](const fs::path& dir) { fs::remove(dir / "08231721.LOG.kml"); },
         kKmlAndGpx, false, false},
        {"the KML removed, only GPX wanted",
         [](const fs::path& dir) { fs::remove(dir / "08231721.LOG.kml"); }, kGpx, true, true},
        {"the GPX cut short",
         [](const fs::path& dir) {
             // Halving the GPX changes its size, so both checks fail.
             Rewrite(dir / "08231721.LOG.gpx", [](std::string& t) { t.resize(t.size() / 2); });
         },
         kKmlAndGpx, false, false},
        {"a byte of the KML changed, same size",
         [](const fs::path& dir) {
             // Flipping one bit keeps the size, but the rewrite moves the modification time, so
             // the cheap look fails as well as the content read.
             Rewrite(dir / "08231721.LOG.kml", [](std::string& t) { t[t.size() / 2] ^= 1; });
         },
         kKml, false, false},
        {"a byte changed and the time put back",
         [](const fs::path& dir) {
             const fs::path kml = dir / "08231721.LOG.kml";
             // The time is taken before the edit so it can be put back afterwards.
             const auto time = fs::last_write_time(kml);
             Rewrite(kml, [](std::string& t) { t[t.size() / 2] ^= 1; });
             // With the old time restored, size and time match the stamp again, so only the
             // content read sees the flipped bit.
             fs::last_write_time(kml, time);
         },
         kKml, true, false},
        {"the KML only touched",
         [](const fs::path& dir) {
             const fs::path kml = dir / "08231721.LOG.kml";
             // Moving the time 5 seconds on with the bytes unchanged makes the cheap look say "not
             // saved" while the content read still says "saved".
             fs::last_write_time(kml, fs::last_write_time(kml) + std::chrono::seconds(5));
         },
         kKml, false, true},
        {"the KML replaced by a folder",
         [](const fs::path& dir) {
             fs::remove(dir / "08231721.LOG.kml");
             // A directory under the file's name must not pass as the file for either check.
             fs::create_directory(dir / "08231721.LOG.kml");
         },
         kKml, false, false},
        {"a format never saved", [](const fs::path&) {}, OutputFormats{.kml = false, .kmz = true},
         false, false},
        {"the record removed", [](const fs::path& dir) { fs::remove(dir / kSavedLogsFileName); },
         kKml, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own empty folder, so one case's alteration never reaches the next.
        test::TempDir dir;
        const std::vector<uint8_t> log = SaveTrip(dir, "08231721.LOG", kKmlAndGpx);
        // The alteration runs after saving but before the record is loaded, just as a user's
        // change between runs would.
        c.afterSaving(dir.path());
        std::string damage;
        const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
        // The identity carries only name and size here, as a listing does; TheLogMustBeTheOneNoted
        // adds a content hash.
        const LogIdentity listed{"08231721.LOG", log.size()};
        EXPECT_EQ(IsSavedInFolder(record, listed, c.wanted, FileCheck::SizeAndTime), c.savedByLook)
            << c.what << ": " << WhyNotSaved(record, listed, c.wanted, FileCheck::SizeAndTime);
        EXPECT_EQ(IsSavedInFolder(record, listed, c.wanted, FileCheck::Content), c.savedByContent)
            << c.what << ": " << WhyNotSaved(record, listed, c.wanted, FileCheck::Content);
        // An unnamed flag set to false; IsNewLog on this row must be the inverse of the
        // SizeAndTime answer.
        const RowEntry row{"08231721.LOG", static_cast<int32_t>(log.size()), false};
        EXPECT_EQ(IsNewLog(record, row, c.wanted), !c.savedByLook) << c.what;
    }
}

// NAME.track.kml ends in .kml too: it must not stand in for a KML file that is gone, nor the
// KML for it.
TEST(SavedInFolder, ATrackKmlIsNoKmlFile) {
    // NAME.kml and NAME.track.kml share the .kml suffix, so this pair tests that one is never
    // taken for the other.
    const OutputFormats both{.kml = true, .kmlTrack = true};
    // Each file is removed in turn while its look-alike stays in the folder.
    for (const char* removed : {"08231721.LOG.kml", "08231721.LOG.track.kml"}) {
        test::TempDir dir;
        const std::vector<uint8_t> log = SaveTrip(dir, "08231721.LOG", both);
        fs::remove(dir.path() / removed);
        std::string damage;
        const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
        const LogIdentity listed{"08231721.LOG", log.size()};
        for (const FileCheck check : {FileCheck::SizeAndTime, FileCheck::Content}) {
            // Both checks must name exactly the removed file, not report the other one as present.
            EXPECT_EQ(WhyNotSaved(record, listed, both, check),
                      std::string(removed) + " is not in the folder")
                << removed;
        }
    }
}

TEST(SavedInFolder, TheLogMustBeTheOneNoted) {
    test::TempDir dir;
    const std::vector<uint8_t> log = SaveTrip(dir, "08231721.LOG", kKml);
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
    // With the hash in the identity, the content check can compare the listed log against the one
    // the record noted.
    const uint64_t hash = LogContentHash(log);
    EXPECT_TRUE(
        IsSavedInFolder(record, {"08231721.LOG", log.size(), hash}, kKml, FileCheck::Content));
    // The same name and size with a different hash is another trip, so it is not saved.
    EXPECT_FALSE(IsSavedInFolder(record, {"08231721.LOG", log.size(), hash + 1}, kKml,
                                 FileCheck::Content));  // another trip of the same name and size
    EXPECT_FALSE(
        IsSavedInFolder(record, {"08231721.LOG", log.size() + 16}, kKml, FileCheck::SizeAndTime));
    EXPECT_FALSE(
        IsSavedInFolder(record, {"08241721.LOG", log.size()}, kKml, FileCheck::SizeAndTime));
    // A default RowEntry is an empty slot, which is never shown as new.
    EXPECT_FALSE(IsNewLog(record, RowEntry{}, kKml));  // an empty slot is never new
    // When no entry has the name, the reason given points at the record rather than at a file.
    EXPECT_NE(WhyNotSaved(record, {"08241721.LOG", log.size()}, kKml, FileCheck::Content)
                  .find("not in the record"),
              std::string::npos);
}

TEST(SavedInFolder, NamesFromAnAlteredRecordNeverLeaveTheFolder) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "in");
    test::WriteBytes(dir.path() / "outside.kml", {'x'});
    std::string error;
    // The record lives in dir/in, while outside.kml sits one level up, in dir.
    SavedLogRecord record = SavedLogRecord::Load(dir.path() / "in", error);
    const std::vector<uint8_t> log = {1, 2, 3};
    // The hash noted for "../outside.kml" is that of the outside file's single byte, so only its
    // path can stop it from counting.
    ASSERT_TRUE(
        record.Add("A.LOG", log, error, kKml, {{"../outside.kml", LogContentHash({{'x'}})}}))
        << error;
    EXPECT_FALSE(IsSavedInFolder(record, {"A.LOG", 3}, kKml, FileCheck::Content));
    EXPECT_FALSE(IsSavedInFolder(record, {"A.LOG", 3}, kKml, FileCheck::SizeAndTime));
}

TEST(SavedInFolder, EntriesOfEarlierVersionsCountByTheirFileButNeverForADelete) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    const std::vector<uint8_t> log = {1, 2, 3};
    // As the first layout notes a log: no files.
    ASSERT_TRUE(record.Add("A.LOG", log, error, kKml)) << error;
    // With no file present, even the cheap look finds nothing.
    EXPECT_FALSE(IsSavedInFolder(record, {"A.LOG", 3}, kKml, FileCheck::SizeAndTime));
    test::WriteBytes(dir.path() / "A.LOG.kml", {'k'});
    // Once a file named after the log and format appears, the cheap look accepts the entry on that
    // file alone.
    EXPECT_TRUE(IsSavedInFolder(record, {"A.LOG", 3}, kKml, FileCheck::SizeAndTime));
    // The content check needs a noted file hash, so an entry without files never allows a delete.
    EXPECT_FALSE(IsSavedInFolder(record, {"A.LOG", 3}, kKml, FileCheck::Content));
}

TEST(SavedInFolder, StampsSurviveTheRecordAndOlderLinesReadOn) {
    test::TempDir dir;
    SaveTrip(dir, "08231721.LOG", kKmlAndGpx);
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
    ASSERT_EQ(damage, "");
    ASSERT_EQ(record.Entries().size(), 1u);
    // Each file's stamp is taken afresh from disk and must equal the size and time read back from
    // the record.
    for (const SavedFile& file : record.Entries()[0].files) {
        SavedFile now{file.name};
        ASSERT_TRUE(StampSavedFile(dir.path(), now));
        EXPECT_EQ(file.size, now.size) << file.name;
        EXPECT_EQ(file.modified, now.modified) << file.name;
    }
    // A file noted by an earlier version keeps having no stamp when the record is written.
    std::string error;
    SavedLogRecord again = SavedLogRecord::Load(dir.path(), damage);
    // The file is noted with hash 9 and no size or time, as an earlier version noted files.
    ASSERT_TRUE(again.Add("B.LOG", std::vector<uint8_t>{1}, error, kKml, {{"B.LOG.kml", 9}}))
        << error;
    const std::string text = test::ReadText(dir.path() / kSavedLogsFileName);
    // The fourth layout (the get noted the first log's trip) keeps the third's stamps.
    EXPECT_TRUE(text.starts_with("kvd2730 saved logs 4\n")) << text;
    // An unstamped file is written with a dash in both the size place and the time place.
    EXPECT_NE(text.find(" - - B.LOG.kml\n"), std::string::npos) << text;
    const SavedLogRecord reread = SavedLogRecord::Load(dir.path(), damage);
    EXPECT_EQ(damage, "");
    // The dashes read back as missing stamps, so the rewritten record equals the one in memory.
    EXPECT_EQ(reread.Entries(), again.Entries());
}

TEST(SavedInFolder, ALogSavedInSomeFormatsOnlyCountsInThoseAndComesAgainForTheRest) {
    // The test relies on this log's KML being larger than its GPX, so a limit of the GPX's size
    // lets only the GPX through.
    const std::vector<uint8_t> log = MakeSyntheticTrip(7, 2000, 1);
    const std::string name = "08231721.LOG";
    test::TempDir dir;
    // Saves the log as a get does, with the size of a file limited when asked; the handler's
    // result.
    const auto save = [&](std::optional<rlim_t> largestFile) {
        std::string damage;
        SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
        SaveOptions options;
        options.folder = dir.str();
        options.formats = kKmlAndGpx;
        options.record = &record;
        LogSaver saver(options);
        RecordedDownload download;
        download.saver = &saver;
        download.record = &record;
        std::optional<test::FileSizeLimit> limit;
        // The limit is set only when a size is given, and the reset below lifts it before any
        // checks run.
        if (largestFile) limit.emplace(*largestFile);
        const int32_t result =
            RecordedDownload::Complete(&download, log.data(), static_cast<int32_t>(log.size()),
                                       dir.str().c_str(), name.c_str());
        limit.reset();
        EXPECT_TRUE(download.recordErrors.empty());
        return result;
    };
    // Returns WhyNotSaved with a content check, so an empty string means saved in every wanted
    // format.
    const auto saved = [&](const OutputFormats& wanted) {
        std::string damage;
        const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
        return WhyNotSaved(record, {name, log.size(), LogContentHash(log)}, wanted,
                           FileCheck::Content);
    };
    std::size_t gpxSize = 0;
    {
        test::TempDir scratch;
        SaveOptions options;
        options.folder = scratch.str();
        options.formats = kGpx;
        // Saving as GPX alone into a scratch folder gives the GPX file's size, which then becomes
        // the largest file allowed.
        gpxSize = fs::file_size(LogSaver(options).Save(log, scratch.str(), name).written.at(0));
    }

    // The KML is too large for the file system; the GPX is written and noted, as GPX only.
    EXPECT_EQ(save(gpxSize), 0);
    // The folder's own files (the record, its lock) aside.
    const auto documents = [&] {
        std::vector<std::string> names = test::NamesIn(dir.path());
        // Drops every name starting with the record's file name, which covers the record and any
        // companion such as its lock.
        std::erase_if(names,
                      [](const std::string& n) { return n.starts_with(kSavedLogsFileName); });
        return names;
    };
    EXPECT_EQ(documents(), std::vector<std::string>{name + ".gpx"});
    EXPECT_EQ(saved(kGpx), "");
    // The record holds only GPX for this log, so asking for both reports the missing KML.
    EXPECT_EQ(saved(kKmlAndGpx), name + " was not saved as kml");
    std::string damage;
    // Because KML is still missing, the listing shows the log as new, so a later get takes it
    // again.
    EXPECT_TRUE(IsNewLog(SavedLogRecord::Load(dir.path(), damage),
                         RowEntry{name, static_cast<int32_t>(log.size()), false}, kKmlAndGpx));

    // Taken again, it gains its KML; the GPX there is its own and stays.
    EXPECT_EQ(save(std::nullopt), 1);
    EXPECT_EQ(saved(kKmlAndGpx), "");
    // The second save recognizes the GPX as its own file and adds only the KML, rather than
    // writing a second GPX under another name.
    EXPECT_EQ(documents(), (std::vector<std::string>{name + ".gpx", name + ".kml"}));
}

}  // namespace
}  // namespace kvd
