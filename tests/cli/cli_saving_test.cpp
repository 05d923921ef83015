// What get and convert write, and what they say: a table of the tool's messages and exit
// statuses, names that never replace another trip's file, raw logs kept when the conversion
// fails, and folders checked before anything is downloaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "cli_test_support.h"
#include "common/atomic_file.h"
#include "gpslog/log_format.h"
#include "support/sim_process.h"

namespace kvd {
namespace {

using test::Cli;
using test::FilesIn;
using test::Quote;
using test::RunCommand;

// Two different trips both named trip.LOG, a log too short to convert, a good one, one whose
// last three fixes are past the last time a log can hold (in Tokyo), one that starts past it,
// and files that are no logs at all.
struct Logs {
    // dir is declared first because members are built in declaration order: every path below is
    // formed from dir.path(), so moving dir lower would use it before it is constructed.
    test::TempDir dir;
    // tripA and tripB share the name trip.LOG in different folders, so the device can hold two
    // logs of the same name.
    std::filesystem::path tripA = dir.path() / "a" / "trip.LOG";
    std::filesystem::path tripB = dir.path() / "b" / "trip.LOG";
    std::filesystem::path broken = dir.path() / "bad.LOG";
    std::filesystem::path good = dir.path() / "good.LOG";
    std::filesystem::path late = dir.path() / "late.LOG";
    std::filesystem::path future = dir.path() / "future.LOG";
    std::filesystem::path gpx = dir.path() / "trip.gpx";
    std::filesystem::path picture = dir.path() / "photo.png";
    std::filesystem::path noise = dir.path() / "noise.bin";

    Logs() {
        std::filesystem::create_directories(tripA.parent_path());
        std::filesystem::create_directories(tripB.parent_path());
        // The two trips differ only in MakeSyntheticTrip's first argument.
        test::WriteBytes(tripA, MakeSyntheticTrip(1, 30, 1));
        test::WriteBytes(tripB, MakeSyntheticTrip(2, 30, 1));
        // Three bytes, which the table expects to fail as "log of 3 bytes is shorter".
        test::WriteBytes(broken, {1, 2, 3});
        test::WriteBytes(good, MakeSyntheticTrip(3, 30, 1));
        const FixBlock fix{35681236, 139767125, 1500, 900, 0, 1};
        // The same fix five times from a start of 3001-01-01 08:59:58, one second before the
        // latest time a log can hold; the table expects the last three fixes left out with a
        // warning while the file still converts.
        test::WriteBytes(late, EncodeLog({1, 3001, 1, 1, 8, 59, 58}, std::vector(5, fix)));
        // Starting at 09:00:00, one second past that latest time, the whole log is refused and
        // only its raw file is kept.
        test::WriteBytes(future, EncodeLog({1, 3001, 1, 1, 9, 0, 0}, std::vector(5, fix)));
        const std::string_view gpxText =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"x\"/>\n";
        // XML text, which the tool must name as such rather than read as a log.
        test::WriteBytes(gpx, std::vector<uint8_t>(gpxText.begin(), gpxText.end()));
        // The PNG signature followed by the start of an IHDR chunk, enough for the tool to call it
        // a PNG picture.
        test::WriteBytes(picture, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                   0,    13,  'I', 'H', 'D',  'R',  0,    0,    1, 0});
        std::vector<uint8_t> bytes(4096);
        // k * 37 + 11 cut to a byte gives the same pattern every run, so the refusal message the
        // table expects is fixed.
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 37 + 11);
        test::WriteBytes(noise, bytes);
    }
};

// The virtual device's arguments for logs in slots.
std::vector<std::string> Slots(std::initializer_list<std::pair<int, std::filesystem::path>> logs) {
    // Example: {0, good.LOG} gives "--log", "0=<path>/good.LOG"; slot number and path are joined
    // by "=".
    std::vector<std::string> args;
    for (const auto& [slot, path] : logs) {
        args.push_back("--log");
        args.push_back(std::to_string(slot) + "=" + path.string());
    }
    return args;
}

TEST(CliSaving, MessagesExitStatusesAndFiles) {
    // Tokyo is UTC+9, so the earliest time in the messages, 1970-01-01 09:00:00 local, is the Unix
    // epoch, and the latest is 3001-01-01 08:59:59.
    test::ScopedTimeZone zone("Asia/Tokyo");  // the tool's, for the times it names
    Logs logs;
    // The warning's tail, shared by get and convert, which put different prefixes in front of it.
    const std::string leftOut =
        "3 fixes left out after 3001-01-01 08:59:59 local time, the latest a log can hold\n";
    // One run of the tool: its exit status, its whole standard output, a piece of standard error,
    // and the file names expected in the folder; an empty files list means the folder must not
    // exist at all.
    struct Row {
        const char* name;
        std::vector<std::string> simulator;  // the virtual device's slots
        std::string command;                 // after "--port P --offline"; the folder is OUT
        int exitCode;
        std::string standardOutput;  // OUT stands for the folder
        std::string standardError;   // a part of it; OUT stands for the folder
        std::vector<std::string> files;
    };
    // Exit statuses here: 0 when all is saved, 3 when a log or file could not be converted or a
    // slot was refused, 1 when the output folder is unusable; "SameNameTwice" shows the second
    // trip.LOG saved as "trip (2).LOG.kml" beside the first.
    const Row rows[] = {
        {"SameNameTwice",
         Slots({{0, logs.tripA}, {1, logs.tripB}}),
         "get --all -o OUT",
         0,
         "OUT/trip.LOG.kml\nOUT/trip (2).LOG.kml\n",
         "summary: 2 logs saved\n",
         {"trip (2).LOG.kml", "trip.LOG.kml"}},
        {"SameNameTwiceInBothFormats",
         Slots({{0, logs.tripA}, {1, logs.tripB}}),
         "get --all -f kml,gpx -o OUT",
         0,
         "OUT/trip.LOG.kml\nOUT/trip.LOG.gpx\nOUT/trip (2).LOG.kml\nOUT/trip (2).LOG.gpx\n",
         "summary: 2 logs saved\n",
         {"trip (2).LOG.gpx", "trip (2).LOG.kml", "trip.LOG.gpx", "trip.LOG.kml"}},
        {"SameNameTwiceAsGpx",
         Slots({{0, logs.tripA}, {1, logs.tripB}}),
         "get --all --format gpx -o OUT",
         0,
         "OUT/trip.LOG.gpx\nOUT/trip (2).LOG.gpx\n",
         "summary: 2 logs saved\n",
         {"trip (2).LOG.gpx", "trip.LOG.gpx"}},
        {"BadLogIsKeptAndTheRestStillCome",
         Slots({{0, logs.broken}, {1, logs.good}, {5, logs.tripA}}),
         "get --all -o OUT",
         3,
         "OUT/bad.LOG\nOUT/good.LOG.kml\nOUT/trip.LOG.kml\n",
         "kvd2730-cli: get: bad.LOG could not be converted (log of 3 bytes is shorter",
         {"bad.LOG", "good.LOG.kml", "trip.LOG.kml"}},
        {"SummaryOfAMixedRun",
         Slots({{0, logs.broken}, {1, logs.good}}),
         "get 0 1 2 -o OUT",
         3,
         "OUT/bad.LOG\nOUT/good.LOG.kml\n",
         "summary: 1 log saved, 1 not converted (kept raw), 1 slot refused\n",
         {"bad.LOG", "good.LOG.kml"}},
        {"FixesPastTheTimeRangeAreLeftOutWithAWarning",
         Slots({{0, logs.late}}),
         "get 0 -o OUT",
         0,
         "OUT/late.LOG.kml\n",
         "kvd2730-cli: get: warning: late.LOG: " + leftOut,
         {"late.LOG.kml"}},
        {"ConvertWarnsOfTheFixesLeftOutToo",
         Slots({}),
         "convert " + Quote(logs.late.string()) + " -f kml,gpx -o OUT",
         0,
         logs.late.string() + " -> OUT/late.LOG.kml\n" + logs.late.string() +
             " -> OUT/late.LOG.gpx\n",
         logs.late.string() + ": warning: " + leftOut,
         {"late.LOG.gpx", "late.LOG.kml"}},
        {"AStartPastTheRangeNamesTheRange",
         Slots({{0, logs.future}}),
         "get 0 -o OUT",
         3,
         "OUT/future.LOG\n",
         "kvd2730-cli: get: future.LOG could not be converted (the log's start, 3001-01-01 "
         "09:00:00, is outside the times a log can hold: 1970-01-01 09:00:00 to 3001-01-01 "
         "08:59:59 local time); the raw log was saved as OUT/future.LOG\n",
         {"future.LOG"}},
        {"AGpxIsNoLogAndTheNextFileStillConverts",
         Slots({}),
         "convert " + Quote(logs.gpx.string()) + " " + Quote(logs.good.string()) + " -o OUT",
         3,
         logs.good.string() + " -> OUT/good.LOG.kml\n",
         logs.gpx.string() + ": failed: not a KVD-2730 log: it is XML text, such as a GPX or KML "
                             "file\n",
         {"good.LOG.kml"}},
        {"APictureIsNoLog",
         Slots({}),
         "convert " + Quote(logs.picture.string()) + " " + Quote(logs.good.string()) + " -o OUT",
         3,
         logs.good.string() + " -> OUT/good.LOG.kml\n",
         logs.picture.string() + ": failed: not a KVD-2730 log: it is a PNG picture\n",
         {"good.LOG.kml"}},
        {"RandomBytesAreNoLog",
         Slots({}),
         "convert " + Quote(logs.noise.string()) + " " + Quote(logs.good.string()) + " -o OUT",
         3,
         logs.good.string() + " -> OUT/good.LOG.kml\n",
         logs.noise.string() + ": failed: not a KVD-2730 log: its first 16 bytes hold no date "
                               "(month 125 is not 1-12)\n",
         {"good.LOG.kml"}},
        {"OutputIsAFile",
         Slots({{0, logs.good}}),
         "get 0 -o " + Quote(logs.good.string()),
         1,
         "",
         "kvd2730-cli get: " + logs.good.string() + " is not a folder\n",
         {}},
        {"NewLogsOfAFile",
         Slots({{0, logs.good}}),
         "get 0 --new -o " + Quote(logs.good.string()),
         1,
         "",
         "kvd2730-cli get: " + logs.good.string() + " is not a folder\n",
         {}},
        {"ListMarksForAFile",
         Slots({{0, logs.good}}),
         "list -o " + Quote(logs.good.string()),
         1,
         "",
         "kvd2730-cli list: " + logs.good.string() + " is not a folder\n",
         {}},
        {"MissingFolderUnderAFile",
         Slots({{0, logs.good}}),
         "get 0 -o " + Quote((logs.good / "trips").string()),
         1,
         "",
         "kvd2730-cli get: cannot make the folder " + (logs.good / "trips").string() + ": " +
             logs.good.string() + " is not a folder\n",
         {}},
        {"ConvertOfNothingConvertible",
         {},
         "convert " + Quote(logs.broken.string()) + " -o OUT",
         3,
         "",
         logs.broken.string() + ": failed: log of 3 bytes is shorter",
         {}},
    };
    // Each row gets its own virtual device and an output folder "saved" that is not made
    // beforehand, so rows expecting no files also prove the tool made no folder.
    for (const Row& row : rows) {
        test::SimProcess rowSim(row.simulator);
        test::TempDir out;
        const auto folder = out.path() / "saved";
        // Replaces every OUT with the folder path, e.g. "OUT/good.LOG.kml" becomes
        // "<tmp>/saved/good.LOG.kml".
        const auto fill = [&](std::string text) {
            for (std::size_t at; (at = text.find("OUT")) != std::string::npos;)
                text.replace(at, 3, folder.string());
            return text;
        };
        const std::string line =
            Cli() + " --port " + Quote(rowSim.Port()) + " --offline " + fill(row.command);
        // The braces let the redirection apply to the tool alone; here standard error is dropped
        // so output is standard output only, and the second run drops standard output instead.
        const test::CommandResult stdoutOnly = RunCommand("{ " + line + " 2>/dev/null; }");
        EXPECT_EQ(stdoutOnly.exitCode, row.exitCode) << row.name << "\n" << stdoutOnly.output;
        EXPECT_EQ(stdoutOnly.output, fill(row.standardOutput)) << row.name;
        // Once more for standard error: the same log again replaces its own files.
        const test::CommandResult stderrOnly = RunCommand("{ " + line + " >/dev/null; }");
        EXPECT_NE(stderrOnly.output.find(fill(row.standardError)), std::string::npos)
            << row.name << "\n"
            << stderrOnly.output;
        // The files are checked after both runs, so the second run over the same logs must leave
        // the same names, not add "(2)" copies.
        if (row.files.empty())
            EXPECT_FALSE(std::filesystem::exists(folder)) << row.name;
        else
            EXPECT_EQ(FilesIn(folder), row.files) << row.name;
    }
}

TEST(CliSaving, ARunRemovesWhatAnAbruptlyEndedRunLeftHalfWritten) {
    Logs logs;
    test::SimProcess sim(Slots({{0, logs.good}}));
    test::TempDir out;
    // A temporary file named for a process that has ended, its time set an hour back; after a
    // successful get only the KML is left, so the tool removed the leftover.
    const std::string leftover = TemporaryFileName(test::EndedProcessId());
    test::WriteBytes(out.path() / leftover, {1, 2});
    std::filesystem::last_write_time(
        out.path() / leftover,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const test::CommandResult run = RunCommand(Cli() + " --port " + Quote(sim.Port()) +
                                               " --offline get 0 -o " + Quote(out.str()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"good.LOG.kml"});
}

TEST(CliSaving, TheFolderIsCheckedFirstAndMadeOnlyOnceNeeded) {
    Logs logs;
    // A folder two levels below one that does not exist yet.
    const auto fresh = logs.dir.path() / "new" / "folder";
    // No device: nothing to save, so no folder either.
    const test::CommandResult absent =
        RunCommand(Cli() + " --port /dev/kvd2730-absent get 0 -o " + Quote(fresh.string()));
    EXPECT_EQ(absent.exitCode, 1) << absent.output;
    EXPECT_FALSE(std::filesystem::exists(logs.dir.path() / "new"));
    // convert makes it as get does.
    const test::CommandResult converted = RunCommand(
        Cli() + " --offline convert " + Quote(logs.good.string()) + " -o " + Quote(fresh.string()));
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_EQ(FilesIn(fresh), std::vector<std::string>{"good.LOG.kml"});
    // A file given as the folder is refused with exit 1 and this one line as the whole output.
    const test::CommandResult intoFile =
        RunCommand(Cli() + " --offline convert " + Quote(logs.good.string()) + " -o " +
                   Quote(logs.broken.string()));
    EXPECT_EQ(intoFile.exitCode, 1);
    EXPECT_EQ(intoFile.output,
              "kvd2730-cli convert: " + logs.broken.string() + " is not a folder\n");
}

TEST(CliSaving, AFolderThatCannotBeWrittenFailsBeforeTheDownload) {
    // Root is needed for setpriv to switch to user and group 65534.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    Logs logs;
    test::SimProcess sim(Slots({{0, logs.good}}));
    // The port is open to all, the folder (root's, 0755) is not writable for nobody.
    ASSERT_EQ(::chmod(sim.Port().c_str(), 0666), 0);
    std::filesystem::permissions(logs.dir.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    // A folder still to be made is named as given, not by the parent that refuses it.
    const std::string inside = (logs.dir.path() / "new" / "trips").string();
    // The first case is the existing test folder itself; the second lies two missing levels below
    // it, so the tool has to try making folders.
    const std::pair<std::string, std::string> cases[] = {
        {logs.dir.str(), "cannot write into " + logs.dir.str() + ": Permission denied"},
        {inside, "cannot make the folder " + inside + ": Permission denied"},
    };
    for (const auto& [folder, says] : cases) {
        // setpriv runs the tool as user and group 65534 with no extra groups, so neither owner nor
        // group rights of the folder apply.
        const test::CommandResult run =
            RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + Cli() + " --port " +
                       Quote(sim.Port()) + " --offline get 0 -o " + Quote(folder));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The whole output is that one line, so the tool stopped before downloading anything.
        EXPECT_EQ(run.output, "kvd2730-cli get: " + says + "\n");
    }
}

// A file system that takes no file as large as the KML (a limit on the size of a file, in
// bytes, as prlimit sets it; the signal ignored, the write fails instead of ending the tool):
// the KMZ and the GPX are written all the same, the KML is said with its reason, and the log
// stays on the device until a later get --new has saved its KML too.
TEST(CliSaving, AFormatTheFileSystemRefusesFailsAloneAndTheLogStaysOnTheDevice) {
    test::TempDir dir;
    const auto log = dir.path() / "long.LOG";
    test::WriteBytes(log, MakeSyntheticTrip(4, 2000, 1));
    const auto whole = dir.path() / "whole";
    const std::string convert =
        Cli() + " --offline convert " + Quote(log.string()) + " -f kml,kmz,gpx -o ";
    // Converting once without a limit yields reference files and the GPX's size, which becomes the
    // file-size limit.
    ASSERT_EQ(RunCommand(convert + Quote(whole.string())).exitCode, 0);
    // trap '' XFSZ makes the shell ignore SIGXFSZ, an ignored signal that prlimit and the tool
    // inherit, so writing past the limit fails with an error; the limit equals the GPX's size, so
    // the GPX still fits, and the case relies on the KML being larger.
    const std::string limited = "trap '' XFSZ; prlimit --fsize=" +
                                std::to_string(std::filesystem::file_size(whole / "long.LOG.gpx")) +
                                " ";

    test::SimProcess sim(Slots({{0, log}}));
    const auto out = dir.path() / "out";
    const std::string get = Cli() + " --port " + Quote(sim.Port()) +
                            " --offline get 0 --new --delete-saved -f kml,kmz,gpx -o " +
                            Quote(out.string());
    // Status 3: the log was saved in some formats only, and --delete-saved left it on the device.
    const test::CommandResult first = RunCommand("{ " + limited + get + "; }");
    EXPECT_EQ(first.exitCode, 3) << first.output;
    for (const std::string& said :
         {(out / "long.LOG.kmz").string() + "\n", (out / "long.LOG.gpx").string() + "\n",
          std::string("kvd2730-cli: get: long.LOG could not be saved as kml ("),
          std::string("; its other files were written\n"),
          std::string("slot 0 (long.LOG) stays on the device: not saved\n"),
          std::string("summary: 0 logs saved, 1 saved in some formats only\n")})
        EXPECT_NE(first.output.find(said), std::string::npos) << said << "\n" << first.output;
    // No part of the refused KML is left in the folder, and the formats that fit match the
    // unlimited conversion byte for byte.
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"long.LOG.gpx", "long.LOG.kmz"}));
    for (const char* name : {"long.LOG.gpx", "long.LOG.kmz"})
        EXPECT_EQ(test::ReadBytes(out / name), test::ReadBytes(whole / name)) << name;

    // With room, the next get --new takes the log again for its KML, then deletes it.
    const test::CommandResult second = RunCommand(get);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("deleted slot 0 (long.LOG)"), std::string::npos) << second.output;
    // The GPX and KMZ from the limited run remain, now joined by the KML.
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"long.LOG.gpx", "long.LOG.kml", "long.LOG.kmz"}));

    // convert, the other way to save a log, alike.
    const auto converted = dir.path() / "converted";
    const test::CommandResult run =
        RunCommand("{ " + limited + convert + Quote(converted.string()) + "; }");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    for (const std::string& said :
         {log.string() + " -> " + (converted / "long.LOG.kmz").string() + "\n",
          log.string() + " -> " + (converted / "long.LOG.gpx").string() + "\n",
          log.string() + ": failed as kml: "})
        EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
    // As with get, only the KML is missing after convert under the limit.
    EXPECT_EQ(FilesIn(converted), (std::vector<std::string>{"long.LOG.gpx", "long.LOG.kmz"}));
}

TEST(CliSaving, AFullDiskNamesTheFileBeingSavedNotItsTemporaryFile) {
    // A small file system of its own, mounted in a namespace only the tool's run sees.
    if (RunCommand("unshare -rm true").exitCode != 0)
        GTEST_SKIP() << "cannot mount a file system in a user namespace here";
    test::TempDir dir;
    const auto log = dir.path() / "long.LOG";
    test::WriteBytes(log, MakeSyntheticTrip(7, 2000, 1));
    const std::string full = (dir.path() / "full").string();
    std::filesystem::create_directory(full);
    const std::pair<const char*, std::string> cases[] = {
        {"convert", " --offline convert " + Quote(log.string()) + " -o " + Quote(full)},
        {"get", " --simulate --offline get 0 -o " + Quote(full)},
    };
    // Both convert and a get from the simulated device must report the full disk the same way.
    for (const auto& [what, arguments] : cases) {
        // The tmpfs holds 64 KiB, and the 2000-fix log's KML does not fit in it, which the checks
        // below require through "No space left on device".
        const test::CommandResult run =
            RunCommand("unshare -rm sh -c " + Quote("mount -t tmpfs -o size=64k tmpfs " +
                                                    Quote(full) + " && exec " + Cli() + arguments));
        EXPECT_NE(run.exitCode, 0) << what << "\n" << run.output;
        // The file name is taken between "cannot write <folder>/" and the next colon: "cannot
        // write F/long.LOG.kml: No space left on device" gives "long.LOG.kml".
        const std::string named = "cannot write " + full + "/";
        const auto at = run.output.find(named);
        ASSERT_NE(at, std::string::npos) << what << "\n" << run.output;
        const std::string file =
            run.output.substr(at + named.size(), run.output.find(':', at) - at - named.size());
        EXPECT_TRUE(file.ends_with(".kml")) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(file + ": No space left on device"), std::string::npos)
            << what << "\n"
            << run.output;
        // No name containing ".kvd-" may appear anywhere in the output, so only the final file's
        // name is reported.
        EXPECT_EQ(run.output.find(".kvd-"), std::string::npos) << what << "\n" << run.output;
    }
}

}  // namespace
}  // namespace kvd
