// get --new and list -o against the virtual device: only what the folder does not hold is
// downloaded, a different trip under an old name is new, and a log whose download was cut
// off is taken again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli_test_support.h"
#include "gpslog/log_format.h"
#include "support/sim_process.h"
#include "transfer/saved_logs.h"

namespace kvd {
namespace {

using test::Cli;
using test::FilesIn;
using test::Quote;
using test::RunCommand;

// Builds the prefix every test below starts from: the CLI in offline mode on the simulator's port,
// quoted. Callers append the command and its options, each starting with a space.
std::string OfflineOnPort(const test::SimProcess& sim) {
    return Cli() + " --offline --port " + Quote(sim.Port());
}

// The .kml files a run printed, one a line on standard output.
std::vector<std::string> Written(const std::string& output) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Splits only at '\n', so a final line without a newline is never looked at; every printed
    // path is expected to end in one.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        // Any line ending in ".kml" counts, including ".track.kml" names. Only the file name is
        // kept, so expectations do not depend on the temporary folder's path.
        if (line.ends_with(".kml")) names.push_back(std::filesystem::path(line).filename());
    }
    // Sorted, so the tests compare against sorted expectations whatever order the logs were
    // downloaded in.
    std::sort(names.begin(), names.end());
    return names;
}

// Three runs into one folder: one slot, then everything new, then nothing left to take.
TEST(CliNewLogs, TakesOnlyWhatTheFolderDoesNotHold) {
    test::SimProcess sim({"--trips", "3", "--fixes", "40"});
    // names[k] is the log in slot k; every expectation below indexes it that way.
    const std::vector<std::string> names = test::LogNames(sim.Port()).value();
    ASSERT_EQ(names.size(), 3u);
    test::TempDir dir;
    const std::string out = " -o " + Quote(dir.str());

    // The first run takes slot 1 alone, so afterwards the folder holds only names[1].
    ASSERT_EQ(RunCommand(OfflineOnPort(sim) + " get 1 --new" + out).exitCode, 0);
    const test::CommandResult listed = RunCommand(OfflineOnPort(sim) + " list --json" + out);
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // Each search runs from the closing quote of the name through the "new" field, so it also pins
    // the field order and spacing of the JSON list. Slot 0 is still new; slot 1, just saved, is
    // not.
    EXPECT_NE(listed.output.find(names[0] + "\", \"size\": 656, \"new\": true"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(names[1] + "\", \"size\": 656, \"new\": false"), std::string::npos)
        << listed.output;

    // With slot 1 held, --all --new writes exactly slots 0 and 2.
    const test::CommandResult second = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    std::vector<std::string> expected{names[0] + ".kml", names[2] + ".kml"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Written(second.output), expected) << second.output;

    // With nothing left, the run still exits 0 and prints the message instead of writing files.
    const test::CommandResult third = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_NE(third.output.find("no new logs for this folder"), std::string::npos) << third.output;
    EXPECT_TRUE(Written(third.output).empty()) << third.output;
    // The plain list then shows the "  new" text for no log.
    EXPECT_EQ(RunCommand(OfflineOnPort(sim) + " list" + out).output.find("  new"),
              std::string::npos);
}

// The folder is what counts, not the record alone: a log whose file the user removed or
// changed is new again and is taken again.
TEST(CliNewLogs, ALogWhoseFileWentIsNewAgain) {
    test::SimProcess sim({"--trips", "3", "--fixes", "40"});
    const std::vector<std::string> names = test::LogNames(sim.Port()).value();
    test::TempDir dir;
    const std::string out = " -o " + Quote(dir.str());
    // All three logs are saved and noted before the folder is changed behind the record's back.
    ASSERT_EQ(RunCommand(OfflineOnPort(sim) + " get 0 1 2 --new" + out).exitCode, 0);
    std::filesystem::remove(dir.path() / (names[0] + ".kml"));
    {
        // Appending keeps the file's name but changes its contents. The inner scope closes the
        // stream, so the note is on disk before the CLI runs.
        std::ofstream changed(dir.path() / (names[1] + ".kml"), std::ios::app);
        changed << "<!-- the user's note -->";
    }

    const test::CommandResult listed = RunCommand(OfflineOnPort(sim) + " list --json" + out);
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // Slots 0 (file removed) and 1 (file changed) must be new again; slot 2, untouched, must not.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NE(listed.output.find(names[k] +
                                     "\", \"size\": 656, \"new\": " + (k < 2 ? "true" : "false")),
                  std::string::npos)
            << k << "\n"
            << listed.output;

    const test::CommandResult again = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The changed file stays as the user left it; the log goes under the next free name.
    std::vector<std::string> expected{names[0] + ".kml", names[1].substr(0, 8) + " (2).LOG.kml"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Written(again.output), expected) << again.output;
    // The user's note is still there, so the changed file was not overwritten.
    EXPECT_NE(test::ReadText(dir.path() / (names[1] + ".kml")).find("the user's note"),
              std::string::npos);
    // The copy under the "(2)" name is noted too, so a third run finds nothing new.
    const test::CommandResult third = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
    EXPECT_NE(third.output.find("no new logs for this folder"), std::string::npos) << third.output;
}

TEST(CliNewLogs, ADifferentTripUnderAnOldNameIsNew) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    // Two trips built with different arguments are stored under the same name in separate folders;
    // the test relies on their contents differing.
    test::WriteBytes(dir.path() / "a" / "trip.LOG", MakeSyntheticTrip(1, 30, 1));
    test::WriteBytes(dir.path() / "b" / "trip.LOG", MakeSyntheticTrip(2, 31, 1));
    const auto out = dir.path() / "out";
    // The second trip is new, and takes a name of its own rather than the first one's file.
    for (const auto& [trip, kml] :
         {std::pair{"a", "trip.LOG.kml"}, std::pair{"b", "trip (2).LOG.kml"}}) {
        // The simulator lives only for this pass, so each run sees one device holding one log.
        test::SimProcess sim(
            {"--log", std::string("0=") + (dir.path() / trip / "trip.LOG").string()});
        const test::CommandResult run =
            RunCommand(OfflineOnPort(sim) + " get --all --new -o " + Quote(out.string()));
        ASSERT_EQ(run.exitCode, 0) << trip << "\n" << run.output;
        EXPECT_EQ(Written(run.output), std::vector<std::string>{kml}) << trip;
    }
    std::string damage;
    // Load reports damage through its second argument; here only the count is checked: one entry
    // per trip, so the second did not replace the first.
    EXPECT_EQ(SavedLogRecord::Load(out, damage).Entries().size(), 2u);
}

// A log the device cuts off every time it is asked (twice in the run) is left new; the next
// run, with a device that sends it, takes exactly that log.
TEST(CliNewLogs, ALogCutOffTakesItsTurnAgain) {
    test::TempDir dir;
    const std::string out = " -o " + Quote(dir.str());
    std::vector<std::string> names;
    {
        // The inner scope ends this faulty simulator before the clean one below starts. The fault
        // cuts off the transfer of slot 1.
        test::SimProcess sim({"--trips", "3", "--fixes", "300", "--fault", "cancel@GetLog 1"});
        names = test::LogNames(sim.Port()).value();
        const test::CommandResult cut = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
        // Exit 3 marks a run where only some logs were taken; the help lists 3 as "some of".
        EXPECT_EQ(cut.exitCode, 3) << cut.output;
        // Slots 0 and 2 are still written and noted despite slot 1 failing.
        std::vector<std::string> saved{names[0] + ".kml", names[2] + ".kml"};
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(Written(cut.output), saved) << cut.output;
    }
    test::SimProcess sim({"--trips", "3", "--fixes", "300"});  // the same trips
    // Same arguments, same trips: the names are checked before the record is trusted to know slots
    // 0 and 2.
    ASSERT_EQ(test::LogNames(sim.Port()).value(), names);
    const test::CommandResult again = RunCommand(OfflineOnPort(sim) + " get --all --new" + out);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // Only the log that was cut off is downloaded this time.
    EXPECT_EQ(Written(again.output), std::vector<std::string>{names[1] + ".kml"}) << again.output;
}

TEST(CliNewLogs, ADamagedRecordIsReportedAndEverythingIsNew) {
    test::SimProcess sim({"--trips", "2", "--fixes", "20"});
    test::TempDir dir;
    // A record file holding "x\n" does not start as a record, which makes it damaged.
    test::WriteBytes(dir.path() / kSavedLogsFileName, {'x', '\n'});
    const test::CommandResult run =
        RunCommand(OfflineOnPort(sim) + " get --all --new -o " + Quote(dir.str()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The damage is reported but does not stop the run; with no usable record, both logs count as
    // new.
    EXPECT_NE(run.output.find("is damaged (it does not start as a record of saved logs)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Written(run.output).size(), 2u) << run.output;
    std::string damage;
    // The run leaves a valid record behind: two entries, and Load sets no damage message.
    EXPECT_EQ(SavedLogRecord::Load(dir.path(), damage).Entries().size(), 2u);
    EXPECT_EQ(damage, "");
}

TEST(CliNewLogs, AFormatTheFolderLacksIsNew) {
    test::SimProcess sim({"--trips", "2", "--fixes", "20"});
    const std::vector<std::string> names = test::LogNames(sim.Port()).value();
    test::TempDir dir;
    const std::string out = " -o " + Quote(dir.str());
    // Slot 0 is saved in the default format, which writes the .kml file seen at the end of this
    // test.
    ASSERT_EQ(RunCommand(OfflineOnPort(sim) + " get 0 --new" + out).exitCode, 0);
    // Whether the slot's log is new for the folder in the formats asked.
    const auto isNew = [&](const std::string& formats, std::size_t slot) {
        const test::CommandResult listed =
            RunCommand(OfflineOnPort(sim) + " list --json" + out + formats);
        const std::string entry = "\"" + names[slot] + "\", \"size\": 336, \"new\": ";
        const std::size_t at = listed.output.find(entry);
        EXPECT_NE(at, std::string::npos) << listed.output;
        return at != std::string::npos && listed.output.compare(at + entry.size(), 4, "true") == 0;
    };
    // In the default format slot 0 is held.
    EXPECT_FALSE(isNew("", 0));
    // The folder lacks slot 0's GPX, so the log is new for that format.
    EXPECT_TRUE(isNew(" --format gpx", 0));
    // A list of formats counts as new when any one of them is missing.
    EXPECT_TRUE(isNew(" -f kml,gpx", 0));
    // Slot 1 was never saved, so it is new even in the default format.
    EXPECT_TRUE(isNew("", 1));

    const test::CommandResult gpx =
        RunCommand("{ " + OfflineOnPort(sim) + " get 0 --new -f gpx" + out + " 2>/dev/null; }");
    EXPECT_EQ(gpx.exitCode, 0) << gpx.output;
    // Only the missing GPX is written and printed; the KML already held is left out.
    EXPECT_EQ(gpx.output, (dir.path() / (names[0] + ".gpx")).string() + "\n");
    // With the GPX noted, both formats are held for slot 0.
    EXPECT_FALSE(isNew(" -f kml,gpx", 0));
    const test::CommandResult again = RunCommand(OfflineOnPort(sim) + " get 0 --new -f gpx" + out);
    EXPECT_NE(again.output.find("no new logs for this folder"), std::string::npos) << again.output;
    // Exactly the two files, with no "(2)" copy of either.
    EXPECT_EQ(FilesIn(dir.path()),
              (std::vector<std::string>{names[0] + ".gpx", names[0] + ".kml"}));
}

// The formats for other tools are noted and asked as the others are; the track KML, whose name
// ends in .kml too, never passes for the classic KML.
TEST(CliNewLogs, TheFormatsForOtherToolsAreNotedAndATrackKmlIsNoKml) {
    test::SimProcess sim({"--trips", "1", "--fixes", "20"});
    const std::string name = test::LogNames(sim.Port()).value().at(0);
    test::TempDir dir;
    const std::string get = OfflineOnPort(sim) + " get 0 --new -o " + Quote(dir.str());
    // Three formats, three files, told apart by suffix; the track KML ends in ".track.kml".
    const test::CommandResult first = RunCommand(get + " -f kml-track,geojson,csv");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::vector<std::string> files{name + ".csv", name + ".geojson", name + ".track.kml"};
    EXPECT_EQ(FilesIn(dir.path()), files);
    // The same formats asked in another order and as a subset find nothing new and write nothing.
    const test::CommandResult again = RunCommand(get + " -f csv,kml-track");
    EXPECT_NE(again.output.find("no new logs for this folder"), std::string::npos) << again.output;
    EXPECT_EQ(FilesIn(dir.path()), files);
    // A ".track.kml" file does not count as the KML, so asking for kml writes the .kml file.
    const test::CommandResult kml = RunCommand("{ " + get + " -f kml 2>/dev/null; }");
    EXPECT_EQ(kml.exitCode, 0) << kml.output;
    EXPECT_EQ(kml.output, (dir.path() / (name + ".kml")).string() + "\n");
    // Removing the file makes the KML new again even though the record notes it.
    std::filesystem::remove(dir.path() / (name + ".kml"));
    const test::CommandResult kmlAgain = RunCommand("{ " + get + " -f kml 2>/dev/null; }");
    EXPECT_EQ(kmlAgain.output, (dir.path() / (name + ".kml")).string() + "\n");
}

TEST(CliNewLogs, AFormatAddedInAnotherZoneJoinsTheLogsOwnFiles) {
    test::SimProcess sim({"--trips", "1", "--fixes", "20"});
    const std::string name = test::LogNames(sim.Port()).value().at(0);
    test::TempDir dir;
    const std::string get = " get 0 --new -o " + Quote(dir.str());
    // The first save is made with the zone set to UTC through the environment.
    ASSERT_EQ(RunCommand("{ TZ=UTC " + OfflineOnPort(sim) + get + " 2>/dev/null; }").exitCode, 0);
    const auto kml = dir.path() / (name + ".kml");
    const auto before = test::ReadBytes(kml);
    // The KML differs in another zone; it is still this log's file, not another trip's.
    const test::CommandResult both =
        RunCommand("{ TZ=Asia/Tokyo " + OfflineOnPort(sim) + get + " -f kml,gpx 2>/dev/null; }");
    EXPECT_EQ(both.exitCode, 0) << both.output;
    EXPECT_EQ(both.output, kml.string() + "\n" + (dir.path() / (name + ".gpx")).string() + "\n");
    // The bytes differ, so the KML really was written again in the new zone.
    EXPECT_NE(test::ReadBytes(kml), before);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{name + ".gpx", name + ".kml"}));
}

// The same with the zone given on the command line; the record does not note zones, so a run
// in a third zone with the same formats finds nothing new and leaves the files as they are.
TEST(CliNewLogs, ZoneOptionKeepsTheRecordsIdeaOfTheLogsFiles) {
    test::SimProcess sim({"--trips", "1", "--fixes", "20"});
    const std::string name = test::LogNames(sim.Port()).value().at(0);
    test::TempDir dir;
    const std::string get = " get 0 --new -o " + Quote(dir.str());
    ASSERT_EQ(RunCommand("{ TZ=UTC " + OfflineOnPort(sim) + get + " 2>/dev/null; }").exitCode, 0);
    const auto kml = dir.path() / (name + ".kml");
    const auto gpx = dir.path() / (name + ".gpx");
    const auto inUtc = test::ReadBytes(kml);
    // TZ stays UTC here; --zone alone changes the written KML, just as the environment did in the
    // test above.
    const test::CommandResult both = RunCommand("{ TZ=UTC " + OfflineOnPort(sim) + get +
                                                " -f kml,gpx --zone Asia/Tokyo 2>/dev/null; }");
    EXPECT_EQ(both.exitCode, 0) << both.output;
    EXPECT_EQ(both.output, kml.string() + "\n" + gpx.string() + "\n");
    const auto inTokyo = test::ReadBytes(kml);
    EXPECT_NE(inTokyo, inUtc);
    // A third zone, given as an offset. Both formats are held, so nothing is written, and with
    // standard error discarded the output is empty.
    const test::CommandResult third = RunCommand("{ TZ=UTC " + OfflineOnPort(sim) + get +
                                                 " -f kml,gpx --zone -03:30 2>/dev/null; }");
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_EQ(third.output, "");
    // The KML still holds the bytes from the Tokyo run.
    EXPECT_EQ(test::ReadBytes(kml), inTokyo);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{name + ".gpx", name + ".kml"}));
}

TEST(CliNewLogs, ARecordThatCannotBeUpdatedFailsTheRun) {
    test::SimProcess sim({"--trips", "2", "--fixes", "20"});
    test::TempDir dir;
    // A directory in place of the record's file makes the record impossible to write.
    std::filesystem::create_directory(dir.path() / kSavedLogsFileName);
    const test::CommandResult run = RunCommand("{ " + OfflineOnPort(sim) + " get --all --new -o " +
                                               Quote(dir.str()) + " >/dev/null; }");
    // The logs themselves are saved, but the run still ends with exit 3 because they could not be
    // noted.
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("cannot update the record of saved logs"), std::string::npos)
        << run.output;
    // The summary counts both logs as saved and both as not noted.
    EXPECT_NE(run.output.find("summary: 2 logs saved, 2 not noted in the record of saved logs\n"),
              std::string::npos)
        << run.output;
}

TEST(CliNewLogs, ALogNamedLikeTheRecordNeitherReplacesItNorIsReplaced) {
    test::TempDir dir;
    // The device's own log carries the record's file name.
    const auto log = dir.path() / "device" / kSavedLogsFileName;
    std::filesystem::create_directories(log.parent_path());
    const std::vector<uint8_t> trip = MakeSyntheticTrip(1, 30, 1);
    test::WriteBytes(log, trip);
    test::SimProcess sim({"--log", "0=" + log.string()});
    const auto out = dir.path() / "out";
    const test::CommandResult run =
        RunCommand("{ " + OfflineOnPort(sim) + " get 0 --new --keep-raw -o " + Quote(out.string()) +
                   " 2>/dev/null; }");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string raw = (out / (std::string("_") + kSavedLogsFileName)).string();
    // The raw path is printed first, then the KML made from it.
    EXPECT_EQ(run.output, raw + "\n" + raw + ".kml\n");
    // The raw copy matches the device's bytes.
    EXPECT_EQ(test::ReadBytes(raw), trip);
    std::string damage;
    // The record still loads with one entry and no damage, so the raw log did not take its place.
    EXPECT_EQ(SavedLogRecord::Load(out, damage).Entries().size(), 1u) << damage;
    EXPECT_EQ(damage, "");
}

TEST(CliNewLogs, TwoRunsIntoOneFolderAtOnceNoteEveryLog) {
    // Two devices whose trips share some names (sizes differ, so every one is new).
    test::SimProcess first({"--trips", "3", "--fixes", "20", "--seed", "1"});
    // The fix counts differ, so logs with the same name differ in size, which makes every one of
    // the six new.
    test::SimProcess second({"--trips", "3", "--fixes", "21", "--seed", "2"});
    test::TempDir dir;
    // Each run's own output is discarded; only the exit statuses are echoed.
    const std::string get = " get --all --new -o " + Quote(dir.str()) + " >/dev/null 2>&1";
    const test::CommandResult runs =
        RunCommand("{ " + OfflineOnPort(first) + get + " & one=$!; " + OfflineOnPort(second) + get +
                   "; two=$?; wait $one; " + "echo \"$? $two\"; }");
    // Both runs exit 0.
    EXPECT_EQ(runs.output, "0 0\n");
    std::string damage;
    // Six entries: neither run's update of the record lost the other's.
    EXPECT_EQ(SavedLogRecord::Load(dir.path(), damage).Entries().size(), 6u) << damage;
    const std::vector<std::string> files = FilesIn(dir.path());
    // Six KML files, so the logs with shared names got files of their own.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& name) { return name.ends_with(".kml"); }),
              6)
        << ::testing::PrintToString(files);
    // So nothing is new for either device afterwards.
    for (const test::SimProcess* sim : {&first, &second}) {
        // Each device, asked again, finds nothing new in the shared folder.
        const test::CommandResult again =
            RunCommand(OfflineOnPort(*sim) + " get --all --new -o " + Quote(dir.str()));
        EXPECT_NE(again.output.find("no new logs for this folder"), std::string::npos)
            << again.output;
    }
}

// A log of the given start, under a device name that repeats every year.
std::vector<uint8_t> TripStarting(int year, int minute, int second, uint32_t fixes) {
    // The year and second can vary; month, day, hour and minute are fixed to match the file name
    // 08231721.LOG used below.
    SyntheticTrip trip = MakeSyntheticTripBlocks(static_cast<uint64_t>(year), fixes, 1);
    trip.header.year = static_cast<uint16_t>(year);
    trip.header.month = 8;
    trip.header.day = 23;
    trip.header.hour = 17;
    trip.header.minute = static_cast<uint8_t>(minute);
    trip.header.second = static_cast<uint8_t>(second);
    // The changed header is encoded together with the fixes into the bytes of a log.
    return EncodeLog(trip.header, trip.fixes);
}

// --name date: trips a year apart under one device name get files of their own, two trips of
// the same minute still do not overwrite each other, and --new knows a log saved under a
// date name by the device's name and bytes.
TEST(CliNameByDate, NamesByTheStartAndNewStillKnowsTheLogs) {
    test::TempDir dir;
    // Trips from 2014 and 2015 both start at 17:21:08; a second 2015 trip starts at 17:21:40, in
    // the same minute. Their fix counts differ too.
    const std::vector<uint8_t> logs[] = {TripStarting(2014, 21, 8, 10),
                                         TripStarting(2015, 21, 8, 12),
                                         TripStarting(2015, 21, 40, 14)};
    std::vector<std::string> args;
    for (std::size_t k = 0; k < std::size(logs); ++k) {
        const auto folder = dir.path() / ("from" + std::to_string(k));
        std::filesystem::create_directories(folder);
        // All three sit under one name in separate folders, and slot k serves the k-th of them.
        test::WriteBytes(folder / "08231721.LOG", logs[k]);
        args.insert(args.end(),
                    {"--log", std::to_string(k) + "=" + (folder / "08231721.LOG").string()});
    }
    test::SimProcess sim(args);
    const auto out = dir.path() / "trips";
    const std::string get =
        "TZ=UTC " + OfflineOnPort(sim) + " get --all --new -o " + Quote(out.string());

    const test::CommandResult first = RunCommand(get + " --name date");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // Date names are year-month-day_hourminute with no seconds, so the two 2015 trips clash and
    // one takes " (2)". The list is in sorted order, because a space sorts before '.'.
    const std::vector<std::string> expected{"2014-08-23_1721.kml", "2015-08-23_1721 (2).kml",
                                            "2015-08-23_1721.kml"};
    EXPECT_EQ(Written(first.output), expected) << first.output;

    // Whatever the naming, including the default (the empty string), --new finds nothing: the
    // record knows the logs by the device's name and bytes, not by the file names written.
    for (const char* naming : {" --name date", " --name device", ""}) {
        const test::CommandResult again = RunCommand(get + naming);
        EXPECT_EQ(again.exitCode, 0) << naming << "\n" << again.output;
        EXPECT_NE(again.output.find("no new logs for this folder"), std::string::npos)
            << naming << "\n"
            << again.output;
    }

    // The same trips converted from files: the start names them, not the file's name.
    const auto converted = dir.path() / "converted";
    // Convert names the files by each trip's start, not by the input files' shared name.
    const test::CommandResult convert =
        RunCommand("TZ=UTC " + Cli() + " --offline convert --name date " +
                   Quote((dir.path() / "from0" / "08231721.LOG").string()) + " " +
                   Quote((dir.path() / "from1" / "08231721.LOG").string()) + " -o " +
                   Quote(converted.string()));
    ASSERT_EQ(convert.exitCode, 0) << convert.output;
    EXPECT_EQ(FilesIn(converted),
              (std::vector<std::string>{"2014-08-23_1721.kml", "2015-08-23_1721.kml"}));
}

// The slots the device was told to delete, from its journal.
std::vector<int> DeletedSlots(const std::filesystem::path& journal) {
    std::vector<int> slots;
    const std::string text = test::ReadText(journal);
    // Each match takes the single character after "DeleteLog " as the slot digit; the step of 10
    // moves past that word.
    for (std::size_t at = 0; (at = text.find("DeleteLog ", at)) != std::string::npos; at += 10)
        slots.push_back(text[at + 10] - '0');
    return slots;
}

// --delete-saved deletes a log only once its files are written, noted and read back: one that
// could not be converted, or whose record could not be written, stays on the device.
TEST(CliDeleteSaved, DeletesOnlyWhatWasSavedAndReadBack) {
    // Each case sets whether slot 1 cannot be converted and whether the record cannot be written,
    // with the expected exit code and the slots the journal must show deleted.
    struct Case {
        const char* name;
        bool unconvertibleSlot1;
        bool recordUnwritable;
        int exitCode;
        std::vector<int> deleted;
    };
    // A log kept raw, or a record that cannot be written, keeps its slot on the device and makes
    // the run exit 3.
    const Case cases[] = {
        {"all saved", false, false, 0, {0, 1}},
        {"slot 1 kept raw", true, false, 3, {0}},
        {"the record cannot be written", false, true, 3, {}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto journal = dir.path() / "journal";
        const auto bad = dir.path() / "BAD.LOG";
        test::WriteBytes(bad, {1, 2, 3});
        // In the unconvertible case the simulator makes one trip, and the three-byte file fills
        // slot 1, so there are still two slots.
        std::vector<std::string> args{"--trips",   c.unconvertibleSlot1 ? "1" : "2",
                                      "--fixes",   "20",
                                      "--journal", journal.string()};
        if (c.unconvertibleSlot1) args.insert(args.end(), {"--log", "1=" + bad.string()});
        test::SimProcess sim(args);
        const auto out = dir.path() / "trips";
        std::filesystem::create_directories(out);
        // A directory where the record belongs makes the record unwritable.
        if (c.recordUnwritable) std::filesystem::create_directory(out / kSavedLogsFileName);
        const test::CommandResult run =
            RunCommand(OfflineOnPort(sim) + " get --all --new --delete-saved" + " -o " +
                       Quote(out.string()) + " </dev/null");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_EQ(DeletedSlots(journal), c.deleted) << c.name << "\n" << run.output;
        // Each deleted slot is also reported in the output.
        for (const int slot : c.deleted)
            EXPECT_NE(run.output.find("deleted slot " + std::to_string(slot) + " ("),
                      std::string::npos)
                << c.name << "\n"
                << run.output;
        // The device keeps the two slots minus the ones deleted.
        EXPECT_EQ(test::LogNames(sim.Port()).value().size(), 2u - c.deleted.size()) << c.name;
    }
    const test::CommandResult withoutNew =
        RunCommand(Cli() + " --port /dev/null get --all --delete-saved");
    EXPECT_EQ(withoutNew.exitCode, 2) << withoutNew.output;
}

// A cancel before the delete step deletes nothing, not even the log saved before it.
TEST(CliDeleteSaved, ACancelDeletesNothing) {
    test::TempDir dir;
    const auto journal = dir.path() / "journal";
    // The fault stalls slot 1's transfer once; the journal records every request the device gets.
    test::SimProcess sim({"--trips", "2", "--fixes", "300", "--fault", "stall:2@GetLog 1",
                          "--fault-once", "--journal", journal.string()});
    const auto out = dir.path() / "trips";
    // Started directly rather than through RunCommand, so the test has the pid to signal.
    const pid_t pid =
        test::Spawn({test::ProgramPath("KVD2730_CLI", KVD2730_CLI_PATH), "--port", sim.Port(),
                     "--offline", "get", "0", "1", "--new", "--delete-saved", "-o", out.string()});
    // Slot 0 is saved before slot 1 is asked for; the cancel comes in slot 1's silence.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test::ReadText(journal).find("GetLog 1") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause lets the interrupt arrive while slot 1's reply is stalled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is the conventional status for a program ended by SIGINT (128 + 2).
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Slot 0 was written before the cancel, yet it is not deleted.
    EXPECT_EQ(FilesIn(out).size(), 1u);  // slot 0's file
    EXPECT_EQ(DeletedSlots(journal), std::vector<int>{});
    // Both logs stay on the device.
    EXPECT_EQ(test::LogNames(sim.Port()).value().size(), 2u);
}

}  // namespace
}  // namespace kvd
