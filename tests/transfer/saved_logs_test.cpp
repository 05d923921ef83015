// The record of saved logs: what it holds across runs, and that a damaged one is never
// trusted.
#include "transfer/saved_logs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "test_support.h"

namespace kvd {
namespace {

using test::Bytes;

TEST(SavedLogRecord, HeldOnlyWhenNameSizeAndContentMatch) {
    test::TempDir dir;
    std::string error;
    // With no record file yet, Load gives an empty record and leaves the error empty.
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(record.Entries().empty());
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error)) << error;
    ASSERT_TRUE(record.Add("name with spaces.LOG", Bytes("x"), error)) << error;
    // Noting the same name and content again leaves a single entry, as the count of 2 below
    // confirms.
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error)) << error;  // noted once

    // Reloading proves that each Add wrote through to disk.
    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(again.Entries(), record.Entries());
    EXPECT_EQ(again.Entries().size(), 2u);
    EXPECT_TRUE(again.Holds("0601.LOG", Bytes("trip one")));
    EXPECT_TRUE(again.Holds("name with spaces.LOG", Bytes("x")));
    // "trip two" has the same 8 bytes of length as "trip one", so only the content hash tells them
    // apart.
    EXPECT_FALSE(again.Holds("0601.LOG", Bytes("trip two")));  // same name and size
    EXPECT_FALSE(again.Holds("0602.LOG", Bytes("trip one")));
    // HoldsNameAndSize ignores content, and 8 is the length of "trip one".
    EXPECT_TRUE(again.HoldsNameAndSize("0601.LOG", 8));
    EXPECT_FALSE(again.HoldsNameAndSize("0601.LOG", 9));
}

TEST(SavedLogRecord, ADamagedRecordIsReportedEmptyAndRebuilt) {
    test::TempDir good;
    std::string error;
    SavedLogRecord written = SavedLogRecord::Load(good.path(), error);
    ASSERT_TRUE(written.Add("A.LOG", Bytes("aaaa"), error));
    ASSERT_TRUE(written.Add("B.LOG", Bytes("bbbb"), error));
    // The record exactly as written, which the cases below damage in different ways.
    const std::string intact = test::ReadText(good.path() / kSavedLogsFileName);

    struct Case {
        const char* what;
        std::string text;
        const char* why;
    };
    std::string altered = intact;
    // Replacing the first letter of "A.LOG" with C keeps the length, so only the end line's hash
    // can reveal the change.
    altered[altered.find("A.LOG")] = 'C';
    const Case cases[] = {
        {"empty", "", "does not start as a record"},
        {"cut short", intact.substr(0, intact.size() - 10), "cut short or altered"},
        {"end line missing", intact.substr(0, intact.find("end ")), "cut short or altered"},
        {"a name altered", altered, "cut short or altered"},
        {"another file", "GPS=C:\\logs\n", "does not start as a record"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteBytes(dir.path() / kSavedLogsFileName, Bytes(c.text));
        std::string damage;
        SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
        // The damage text must give the reason and say that the record was started afresh.
        EXPECT_NE(damage.find(c.why), std::string::npos) << c.what << ": " << damage;
        EXPECT_NE(damage.find("started afresh"), std::string::npos) << c.what;
        EXPECT_TRUE(record.Entries().empty()) << c.what;
        // Adding to a damaged record succeeds, and the record is rewritten whole from what memory
        // holds.
        ASSERT_TRUE(record.Add("D.LOG", Bytes("dd"), error)) << c.what << ": " << error;
        const SavedLogRecord rebuilt = SavedLogRecord::Load(dir.path(), damage);
        EXPECT_EQ(damage, "") << c.what;
        // The entry expected: name, size 2, the hash of "dd", and default formats.
        const SavedLogEntry d{"D.LOG", 2, LogContentHash(Bytes("dd")), OutputFormats{}};
        EXPECT_EQ(rebuilt.Entries(), std::vector<SavedLogEntry>{d}) << c.what;
    }
}

TEST(SavedLogRecord, AFailedWriteKeepsTheRecordAsItWas) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    ASSERT_TRUE(record.Add("A.LOG", Bytes("a"), error));
    // A folder in the record's place: it can be neither replaced nor read.
    std::filesystem::remove(dir.path() / kSavedLogsFileName);
    // A directory under the record's name can neither be replaced nor read.
    std::filesystem::create_directory(dir.path() / kSavedLogsFileName);
    // The failed Add must report the failure in error.
    EXPECT_FALSE(record.Add("B.LOG", Bytes("b"), error));
    EXPECT_NE(error.find("cannot update the record of saved logs"), std::string::npos) << error;
    // After the failure, memory keeps A and does not gain B, so it still matches what was last
    // written.
    EXPECT_FALSE(record.Holds("B.LOG", Bytes("b")));
    EXPECT_TRUE(record.Holds("A.LOG", Bytes("a")));
    std::string damage;
    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), damage);
    // Load names a directory in the record's place as damage and gives an empty record.
    EXPECT_NE(damage.find("is not a file"), std::string::npos) << damage;
    EXPECT_TRUE(again.Entries().empty());
}

// The record as the first versions wrote it: no formats on its lines.
std::string RecordOfTheFirstLayout(const std::string& lines) {
    // Version 1 header followed by the given lines, each holding size, hash and name, with no
    // formats.
    std::string text = "kvd2730 saved logs 1\n" + lines;
    char end[32];
    // The end line is "end ", then the hash of everything before it as 16 zero-padded hex digits,
    // then a newline; that is 21 characters plus the NUL, well within 32.
    std::snprintf(end, sizeof end, "end %016llx\n",
                  static_cast<unsigned long long>(LogContentHash(Bytes(text))));
    return text + end;
}

std::string HashText(std::string_view bytes) {
    char text[17];
    // 16 hex digits plus the NUL fit the 17 bytes exactly.
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(LogContentHash(Bytes(bytes))));
    return text;
}

TEST(SavedLogRecord, NotesTheFormatsEachLogWasSavedIn) {
    test::TempDir dir;
    // A record of the first layout: its logs were saved as KML.
    test::WriteBytes(dir.path() / kSavedLogsFileName,
                     Bytes(RecordOfTheFirstLayout("8 " + HashText("trip one") + " 0601.LOG\n" +
                                                  "1 " + HashText("x") + " kml x.LOG\n")));
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    ASSERT_EQ(error, "");
    // A default OutputFormats is KML alone; first-layout entries count only as KML.
    const OutputFormats kml{}, gpx{.kml = false, .gpx = true}, both{.kml = true, .gpx = true};
    EXPECT_TRUE(record.HoldsNameAndSize("0601.LOG", 8, kml));
    EXPECT_FALSE(record.HoldsNameAndSize("0601.LOG", 8, gpx));
    EXPECT_TRUE(record.Holds("kml x.LOG", Bytes("x")));  // a name may hold spaces

    // Written in the first layout while every log is KML alone, which older tools read.
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error, kml)) << error;
    // While every log is KML alone, the record stays in layout 1.
    EXPECT_TRUE(
        test::ReadText(dir.path() / kSavedLogsFileName).starts_with("kvd2730 saved logs 1\n"));

    // Adding GPX for a log already noted merges the formats into its existing line.
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error, gpx)) << error;
    ASSERT_TRUE(record.Add("0603.LOG", Bytes("trip three"), error, gpx)) << error;
    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
    ASSERT_EQ(error, "");
    // Four entries: 0601, x.LOG, 0602 and 0603.
    EXPECT_EQ(again.Entries().size(), 4u);  // a format more is no line more
    EXPECT_TRUE(again.HoldsNameAndSize("0601.LOG", 8, both));
    EXPECT_TRUE(again.Holds("kml x.LOG", Bytes("x"), kml));
    EXPECT_FALSE(again.Holds("kml x.LOG", Bytes("x"), gpx));
    EXPECT_TRUE(again.HoldsNameAndSize("0602.LOG", 8, kml));
    EXPECT_FALSE(again.HoldsNameAndSize("0602.LOG", 8, both));
    EXPECT_TRUE(again.HoldsNameAndSize("0603.LOG", 10, gpx));
    EXPECT_FALSE(again.HoldsNameAndSize("0603.LOG", 10, kml));
}

TEST(SavedLogRecord, KmzIsAFormatOfItsOwn) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    const OutputFormats kml{}, kmz{.kml = false, .kmz = true},
        all{.kml = true, .gpx = true, .kmz = true};
    // The file's second field here is its hash, 5, which WroteFileFor matches below.
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error, kmz, {{"0601.LOG.kmz", 5}}))
        << error;
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error, kml)) << error;
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error, {.kml = false, .gpx = true}))
        << error;
    // Three Adds for 0602 merge into one line holding all three formats.
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error, kmz)) << error;
    const std::string text = test::ReadText(dir.path() / kSavedLogsFileName);
    // A line gives formats then name, and a tab starts the list of its files.
    EXPECT_NE(text.find(" kmz 0601.LOG\t"), std::string::npos) << text;
    // The formats are written in the order kml, kmz, gpx whatever order they were added in; with
    // no files, the line ends at the name.
    EXPECT_NE(text.find(" kml,kmz,gpx 0602.LOG\n"), std::string::npos) << text;

    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(again.Entries(), record.Entries());
    EXPECT_TRUE(again.HoldsNameAndSize("0601.LOG", 8, kmz));
    EXPECT_FALSE(again.HoldsNameAndSize("0601.LOG", 8, kml));  // a KMZ is no KML file
    EXPECT_TRUE(again.HoldsNameAndSize("0602.LOG", 8, all));
    EXPECT_TRUE(again.WroteFileFor("0601.LOG", Bytes("trip one"), "0601.LOG.kmz", 5));
}

TEST(SavedLogRecord, KnowsWhichFilesEachLogsSavingWrote) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    const OutputFormats both{.kml = true, .gpx = true};
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error, {}, {{"0601 (2).LOG.kml", 11}}))
        << error;
    // A second Add for the same log replaces its file list, so the file with hash 11 is gone after
    // reload.
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error, both,
                           {{"0601 (2).LOG.kml", 12}, {"0601 (2).LOG.gpx", 13}}))
        << error;
    // A tab separates fields on a line, so a name holding one cannot be written; the log is still
    // noted, just without that file.
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error, {}, {{"bad\tname", 1}})) << error;
    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(again.Entries(), record.Entries());
    ASSERT_EQ(again.Entries().size(), 2u);
    EXPECT_EQ(again.Entries()[0].files,
              (std::vector<SavedFile>{{"0601 (2).LOG.kml", 12}, {"0601 (2).LOG.gpx", 13}}));
    EXPECT_TRUE(again.Entries()[1].files.empty());  // a name no line can hold is left out
    EXPECT_TRUE(again.WroteFileFor("0601.LOG", Bytes("trip one"), "0601 (2).LOG.gpx", 13));
    // Once the file list was replaced, the old hash 11 no longer matches.
    EXPECT_FALSE(again.WroteFileFor("0601.LOG", Bytes("trip one"), "0601 (2).LOG.kml", 11));
    // Different content means a different log, even with the same file and hash.
    EXPECT_FALSE(again.WroteFileFor("0601.LOG", Bytes("trip 1!!"), "0601 (2).LOG.gpx", 13));
    EXPECT_FALSE(again.WroteFileFor("0602.LOG", Bytes("trip two"), "bad\tname", 1));
}

TEST(SavedLogRecord, RunsNotingLogsAtOnceKeepEveryLine) {
    // Two processes, each loading the record once and noting its logs one by one as get --new
    // does, started together.
    test::TempDir dir;
    constexpr int kLogsEach = 40;
    const auto logName = [](int run, int k) {
        return std::to_string(run) + "-" + std::to_string(k) + ".LOG";
    };
    // The pipe serves as a start gate: each child blocks in read until the parent closes the write
    // end, and read then returns 0.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> runs;
    for (int run = 0; run < 2; ++run) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            [[maybe_unused]] const ssize_t opened = ::read(gate[0], &go, 1);  // 0 at the start
            std::string error;
            // Each child loads once and then adds one log at a time, so each Add has to keep the
            // lines the other process wrote meanwhile.
            SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
            bool noted = error.empty();
            // Stops at the first failed Add and exits with 1.
            for (int k = 0; k < kLogsEach && noted; ++k)
                noted = record.Add(logName(run, k), Bytes(logName(run, k)), error);
            ::_exit(noted ? 0 : 1);
        }
        runs.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child exits 0 only if its load gave no error and all 40 of its Adds succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
    EXPECT_EQ(damage, "");
    // 80 entries: neither run lost a line of the other's.
    EXPECT_EQ(record.Entries().size(), 2u * kLogsEach);
    for (int run = 0; run < 2; ++run)
        for (int k = 0; k < kLogsEach; ++k)
            EXPECT_TRUE(record.Holds(logName(run, k), Bytes(logName(run, k)))) << logName(run, k);
}

}  // namespace
}  // namespace kvd
