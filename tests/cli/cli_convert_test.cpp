/*
 * Tests that run the command-line tool as a separate process through a shell, covering `convert`,
 * usage mistakes, output to standard output, and the time zone options. Each test builds logs in a
 * fresh temporary folder with the synthetic trip helpers and runs one command line through
 * `RunCommand`. It then checks the exit status, the text the shell captured and the files left
 * behind. The exit statuses used are 0 when everything succeeds, 2 for a mistake on the command
 * line, 3 when any input fails, and 1 when standard output cannot be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli_test_support.h"
#include "gpslog/log_format.h"

namespace kvd {
namespace {

using test::Cli;
using test::Quote;
using test::RunCommand;

// Three inputs (a valid trip, a three-byte file and a path that does not exist) give exit status
// 3, yet the valid one is still converted; a fixed TZ keeps the run from depending on the
// machine's zone.
TEST(CliConvert, OneLinePerFileAndExitThreeWhenAnyFails) {
    test::TempDir dir;
    const auto good = dir.path() / "0601.LOG";
    const auto bad = dir.path() / "short.LOG";
    test::WriteBytes(good, MakeSyntheticTrip(1, 50, 1));
    test::WriteBytes(bad, {1, 2, 3});
    const auto out = dir.path() / "out";
    // The `-o` folder is made before the run here, so this test does not show whether the tool
    // would create it.
    std::filesystem::create_directory(out);

    const test::CommandResult run =
        RunCommand("TZ=Asia/Tokyo " + Cli() + " convert " + Quote(good.string()) + " " +
                   Quote(bad.string()) + " " + Quote((dir.path() / "missing.LOG").string()) +
                   " -o " + Quote(out.string()) + " --offline");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find(good.string() + " -> " + (out / "0601.LOG.kml").string()),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(bad.string() + ": failed: log of 3 bytes is shorter"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("missing.LOG: failed: cannot open"), std::string::npos) << run.output;
    // Exactly three line feeds means one line per input and no summary or other line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 3) << run.output;
    EXPECT_TRUE(std::filesystem::exists(out / "0601.LOG.kml"));
    // A failed input leaves no KML behind, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(out / "short.LOG.kml"));
}

TEST(CliConvert, CurrentFolderByDefaultAndZeroWhenAllSucceed) {
    test::TempDir dir;
    // The `&` in the name is quoted with single quotes on the command line, so the shell passes it
    // as part of one argument.
    test::WriteBytes(dir.path() / "a&b.LOG", MakeSyntheticTrip(2, 20, 5));
    const test::CommandResult run =
        RunCommand("cd " + Quote(dir.str()) + " && " + Cli() + " convert 'a&b.LOG' --offline");
    // Without `-o` the KML goes to the working folder, and exit status 0 needs every input to
    // succeed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a&b.LOG.kml"));
}

// Inputs that are not logs of any size the device could hold are refused without being
// read whole, and the files after them are still converted.
TEST(CliConvert, RefusesInputsLargerThanAnyLogAndGoesOn) {
    test::TempDir dir;
    const auto sparse = dir.path() / "sparse.LOG";
    { std::ofstream create(sparse); }
    // Resizing an empty file gives a sparse file that reports 3,000,000,000 bytes without using
    // disk space, so the size check must come from the reported size rather than from reading.
    std::filesystem::resize_file(sparse, 3'000'000'000);  // no blocks used
    const auto good = dir.path() / "0601.LOG";
    test::WriteBytes(good, MakeSyntheticTrip(1, 20, 1));

    const test::CommandResult run =
        RunCommand(Cli() + " convert /dev/zero " + Quote(sparse.string()) + " " +
                   Quote(good.string()) + " -o " + Quote(dir.str()) + " --offline");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    // /dev/zero reports no size, so its message says only that it goes past the 268435456-byte
    // limit, while the sparse file's message gives its exact size.
    EXPECT_NE(run.output.find("/dev/zero: failed: is more than 268435456 bytes, larger than any "
                              "log (at most 268435456 bytes)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("sparse.LOG: failed: is 3000000000 bytes, larger than any log"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(good.string() + " -> "), std::string::npos) << run.output;
    // Neither refused input gets an output file; /dev/zero is outside the folder and does not
    // appear.
    EXPECT_EQ(test::FilesIn(dir.path()),
              (std::vector<std::string>{"0601.LOG", "0601.LOG.kml", "sparse.LOG"}));
}

// The temporary file beside the KML must not be longer than the KML's own name.
TEST(CliConvert, NameNearTheFileSystemLimit) {
    test::TempDir dir;
    // 231 letters plus ".LOG" is 235 bytes, and 239 with ".kml", which leaves little room below
    // the usual 255-byte name limit for a longer temporary name.
    const std::string name = std::string(231, 'n') + ".LOG";  // 239 bytes with ".kml"
    test::WriteBytes(dir.path() / name, MakeSyntheticTrip(3, 20, 1));
    const test::CommandResult run =
        RunCommand("cd " + Quote(dir.str()) + " && " + Cli() + " convert " + name + " --offline");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / (name + ".kml")));
    // Exactly two files means the log and its KML; no temporary file is left behind.
    EXPECT_EQ(test::FilesIn(dir.path()).size(), 2u);
}

// Each case gives the format option, the expected exit status, which of the three files must
// exist, and a text that must appear in the output.
TEST(CliConvert, FormatChoosesTheFilesWritten) {
    struct Case {
        const char* format;  // empty: none given
        int exitCode;
        bool kml;
        bool kmz;
        bool gpx;
        // For two formats this is only one of the written names, so it checks one line of the
        // output and not their order.
        const char* says;
    };
    const Case cases[] = {
        {"", 0, true, false, false, "T.LOG.kml"},
        {"--format kml", 0, true, false, false, "T.LOG.kml"},
        {"--format gpx", 0, false, false, true, "T.LOG.gpx"},
        {"-f kml,gpx", 0, true, false, true, "T.LOG.gpx"},
        {"--format=gpx,kml", 0, true, false, true, "T.LOG.kml"},
        {"--format kmz", 0, false, true, false, "T.LOG.kmz"},
        {"-f kml,kmz", 0, true, true, false, "T.LOG.kmz"},
        {"--format gpx,kmz,kml", 0, true, true, true, "T.LOG.kmz"},
        {"--format kmx", 2, false, false, false, "unknown format 'kmx'"},
        {"--format kml,", 2, false, false, false, "unknown format ''"},
    };
    // Each case uses its own folder, so files from an earlier case cannot satisfy a later one.
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteBytes(dir.path() / "T.LOG", MakeSyntheticTrip(3, 30, 1));
        const test::CommandResult run = RunCommand("cd " + Quote(dir.str()) + " && " + Cli() +
                                                   " convert T.LOG --offline " + c.format);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.format << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.format << "\n" << run.output;
        // The two cases with exit status 2 expect no file at all, so a bad format, including the
        // empty name after a trailing comma, is refused before anything is written.
        EXPECT_EQ(std::filesystem::exists(dir.path() / "T.LOG.kml"), c.kml) << c.format;
        EXPECT_EQ(std::filesystem::exists(dir.path() / "T.LOG.kmz"), c.kmz) << c.format;
        EXPECT_EQ(std::filesystem::exists(dir.path() / "T.LOG.gpx"), c.gpx) << c.format;
    }
}

// The formats for other tools: a file each, named with the format's extension, written and
// said in the table's order whatever the order asked.
TEST(CliConvert, FormatsForOtherToolsWriteTheirOwnFiles) {
    // Each case pairs a `-f` list with the files it must write, in the order the output names
    // them; the last case asks in reverse and still expects kml, kmz, gpx, geojson, csv,
    // track.kml.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"geojson", {"T.LOG.geojson"}},
        {"csv", {"T.LOG.csv"}},
        {"kml-track", {"T.LOG.track.kml"}},
        {"kml-track,kml", {"T.LOG.kml", "T.LOG.track.kml"}},
        {"kml-track,csv,geojson,gpx,kmz,kml",
         {"T.LOG.kml", "T.LOG.kmz", "T.LOG.gpx", "T.LOG.geojson", "T.LOG.csv", "T.LOG.track.kml"}},
    };
    for (const auto& [format, files] : cases) {
        test::TempDir dir;
        test::WriteBytes(dir.path() / "T.LOG", MakeSyntheticTrip(3, 30, 1));
        const test::CommandResult run = RunCommand("cd " + Quote(dir.str()) + " && " + Cli() +
                                                   " convert T.LOG --offline -f " + format);
        EXPECT_EQ(run.exitCode, 0) << format << "\n" << run.output;
        std::string said;
        // With no `-o`, each line names the file under "./" and ends with a line feed, and the
        // whole output must match this text exactly.
        for (const std::string& file : files) said += "T.LOG -> ./" + file + "\n";
        EXPECT_EQ(run.output, said) << format;
        std::vector<std::string> expected = files;
        expected.push_back("T.LOG");
        // The expected names are sorted to match the sorted list that `FilesIn` is compared
        // against elsewhere in these tests.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(test::FilesIn(dir.path()), expected) << format;
    }
}

TEST(CliConvert, KmzHoldsTheKmlAndIsTheSameLogNextTime) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "T.LOG", MakeSyntheticTrip(3, 300, 1));
    // The relative `-o out` folder is never created by the test, so the tool has to make it.
    const std::string convert = "cd " + Quote(dir.str()) + " && TZ=Asia/Tokyo " + Cli() +
                                " convert T.LOG --offline -o out -f kml,kmz";
    const test::CommandResult run = RunCommand(convert);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "T.LOG -> out/T.LOG.kml\nT.LOG -> out/T.LOG.kmz\n");
    const std::string kmz = Quote((dir.path() / "out" / "T.LOG.kmz").string());
    // `unzip -t` checks that the archive is whole and every entry reads back.
    const test::CommandResult check = RunCommand("unzip -t " + kmz);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The KMZ entry `doc.kml`, written to the pipe, must match the KML written beside it byte for
    // byte.
    const test::CommandResult same = RunCommand("unzip -p " + kmz + " doc.kml | cmp - " +
                                                Quote((dir.path() / "out" / "T.LOG.kml").string()));
    EXPECT_EQ(same.exitCode, 0) << same.output;
    // The same log converted again makes the same bytes: its files count as saved already.
    const test::CommandResult again = RunCommand(convert);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The second run reports the same lines, and the folder still holds only the two files.
    EXPECT_EQ(again.output, run.output);
    EXPECT_EQ(test::FilesIn(dir.path() / "out"),
              (std::vector<std::string>{"T.LOG.kml", "T.LOG.kmz"}));
}

// A log too short to convert gives exit status 3, and none of the formats asked for leaves a file.
TEST(CliConvert, ABadLogBecomesNeitherFormat) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "short.LOG", {1, 2, 3});
    const test::CommandResult run = RunCommand("cd " + Quote(dir.str()) + " && " + Cli() +
                                               " convert short.LOG --offline --format kml,gpx");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"short.LOG"});
}

// Each case gives the arguments, the exit status and a text the output must hold; for `--version`
// only the name and the leading "0." are checked.
TEST(CliUsage, HelpVersionAndMistakes) {
    struct Case {
        std::string args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "Usage: kvd2730-cli [OPTIONS] COMMAND"},
        {"--version", 0, "kvd2730-cli 0."},
        {"convert --help", 0, "Usage: kvd2730-cli convert LOGFILE..."},
        {"", 2, "Usage: kvd2730-cli"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"convert", 2, "no log file given"},
        {"convert a.LOG --bogus", 2, "unknown option --bogus"},
        {"convert a.LOG -o", 2, "option -o needs a value"},
    };
    for (const Case& c : cases) {
        // No folder is needed, because each case fails or prints help before any file is used;
        // "a.LOG" does not exist, yet the option mistakes are what get reported.
        const test::CommandResult run = RunCommand(Cli() + " " + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
}

// `-o -` gives the document's bytes exactly as the file holds them, in either format, and a
// reader downstream of the pipe takes them.
TEST(CliStandardOutput, ConvertGivesTheFilesBytesToAPipe) {
    test::TempDir dir;
    const auto log = dir.path() / "0601.LOG";
    test::WriteBytes(log, MakeSyntheticTrip(3, 40, 1));
    // `--offline` comes before the command name here, so the test also shows it is accepted as an
    // option of the whole tool.
    const std::string convert = "TZ=UTC " + Cli() + " --offline convert " + Quote(log.string());
    const std::pair<std::string, std::string> formats[] = {
        {"kml", ".kml"},
        {"gpx", ".gpx"},
        {"geojson", ".geojson"},
        {"csv", ".csv"},
        {"kml-track", ".track.kml"},
    };
    for (const auto& [format, extension] : formats) {
        const test::CommandResult toFile =
            RunCommand(convert + " --format " + format + " -o " + Quote(dir.str()));
        ASSERT_EQ(toFile.exitCode, 0) << toFile.output;
        const auto piped = dir.path() / ("piped" + extension);
        // The braces group the command so its standard output goes into the file, and the empty
        // captured output shows nothing else was printed.
        const test::CommandResult toPipe = RunCommand("{ " + convert + " --format " + format +
                                                      " -o - >" + Quote(piped.string()) + "; }");
        ASSERT_EQ(toPipe.exitCode, 0) << toPipe.output;
        EXPECT_EQ(toPipe.output, "");
        // For each format, the piped bytes must equal the file that the same conversion wrote to
        // the folder.
        EXPECT_EQ(test::ReadBytes(piped), test::ReadBytes(dir.path() / ("0601.LOG" + extension)))
            << format;
    }
    // With no `--format` the piped document is KML; gpsbabel reads it from the pipe, and `<trkpt`
    // in its GPX shows it found track points. Standard error is thrown away so only the document
    // enters the pipe.
    const auto gpx = dir.path() / "babel.gpx";
    const test::CommandResult babel =
        RunCommand("{ " + convert + " -o - 2>/dev/null; } | " + "gpsbabel -i kml -f - -o gpx -F " +
                   Quote(gpx.string()));
    ASSERT_EQ(babel.exitCode, 0) << babel.output;
    EXPECT_NE(test::ReadText(gpx).find("<trkpt"), std::string::npos);
}

// Standard output holds one document: more than one is a mistake before anything is done.
TEST(CliStandardOutput, MoreThanOneDocumentIsAUsageError) {
    test::TempDir dir;
    const std::string log = Quote((dir.path() / "a.LOG").string());
    test::WriteBytes(dir.path() / "a.LOG", MakeSyntheticTrip(1, 5, 1));
    // Each line asks for more than one document on standard output: two logs, two formats, two
    // indices, `--all`, `--new` or `--keep-raw`; the `get` lines name /dev/null as the port, so
    // the mistake must be found before the port is used.
    const std::string lines[] = {
        " convert " + log + " " + log + " -o -", " convert " + log + " -o - --format kml,gpx",
        " --port /dev/null get 0 1 -o -",        " --port /dev/null get --all -o -",
        " --port /dev/null get 0 --new -o -",    " --port /dev/null get 0 --keep-raw -o -",
    };
    for (const std::string& line : lines) {
        const test::CommandResult run = RunCommand("{ " + Cli() + line + " 2>/dev/null; }");
        EXPECT_EQ(run.exitCode, 2) << line;
        // Standard error is thrown away, so an empty output shows that no document bytes were
        // written before the refusal.
        EXPECT_EQ(run.output, "") << line;
    }
}

// The mistake names every format that can go to standard output, and the ones asked for.
TEST(CliStandardOutput, TwoFormatsAreAMistakeThatNamesEveryFormatThatFits) {
    test::TempDir dir;
    const std::string log = Quote((dir.path() / "a.LOG").string());
    test::WriteBytes(dir.path() / "a.LOG", MakeSyntheticTrip(1, 5, 1));
    // The formats asked for are named in the tool's own order, whatever order was given:
    // "gpx,kmz,kml" is reported as "kml,kmz,gpx".
    const std::pair<std::string, std::string> cases[] = {
        {" convert " + log + " -o - --format kml,gpx",
         "convert: -o - takes one format (kml, kmz, gpx, geojson, csv or kml-track), not "
         "kml,gpx\n"},
        {" convert " + log + " -o - -f gpx,kmz,kml",
         "convert: -o - takes one format (kml, kmz, gpx, geojson, csv or kml-track), not "
         "kml,kmz,gpx\n"},
        {" --port /dev/null get 0 -o - -f kmz,kml",
         "get: -o - takes one format (kml, kmz, gpx, geojson, csv or kml-track), not "
         "kml,kmz\n"},
    };
    for (const auto& [line, said] : cases) {
        const test::CommandResult run = RunCommand(Cli() + line);
        EXPECT_EQ(run.exitCode, 2) << line;
        // The whole output is that one line, prefixed with the tool name and the command.
        EXPECT_EQ(run.output, "kvd2730-cli " + said) << line;
    }
}

// A pipe whose reader has gone is a failure said on standard error, not a silent end.
TEST(CliStandardOutput, AClosedPipeIsAFailure) {
    test::TempDir dir;
    const auto log = dir.path() / "long.LOG";
    // Twenty thousand fixes make a document far longer than the ten bytes that `head` reads before
    // it closes the pipe.
    test::WriteBytes(log, MakeSyntheticTrip(2, 20000, 1));
    const auto status = dir.path() / "status";
    // Standard error goes to descriptor 3, which is the outer standard output, so the message is
    // captured rather than sent into the pipe. The tool's own status is saved to a file, because
    // the pipeline's status is that of `head`.
    const test::CommandResult run = RunCommand(
        "{ { " + Cli() + " --offline convert " + Quote(log.string()) + " -o - 2>&3; echo $? >" +
        Quote(status.string()) + "; } | head -c 10 >/dev/null; } 3>&1");
    EXPECT_EQ(test::ReadText(status), "1\n") << run.output;
    EXPECT_NE(run.output.find("kvd2730-cli: cannot write to standard output"), std::string::npos)
        << run.output;
}

// A conversion told a zone writes, byte for byte, what one made in that zone writes; the
// process's own zone (far from it) plays no part.
TEST(CliConvertZone, ZoneAndUtcWriteWhatAConversionInThatZoneWrites) {
    struct Case {
        const char* options;
        const char* referenceZone;  // TZ of the reference conversion
    };
    // An offset such as +09:00 is expected to match a named zone, Tokyo here, and +00:00 to match
    // UTC.
    const Case cases[] = {
        {"--zone Asia/Tokyo", "Asia/Tokyo"},
        {"--zone +09:00", "Asia/Tokyo"},
        {"--zone=America/St_Johns", "America/St_Johns"},
        {"--zone Europe/Berlin", "Europe/Berlin"},
        {"--utc", "UTC"},
        {"--zone +00:00", "UTC"},
    };
    test::TempDir dir;
    // A trip across the night the clocks go forward in Berlin, marks and gaps included.
    SyntheticTrip trip = MakeSyntheticTripBlocks(4, 200, 60);
    // Judging by the next test, the first header field is the number of seconds between fixes, so
    // here a fix comes every 60 seconds, starting 00:10 on the night Berlin's clocks change.
    trip.header = {60, 2014, 3, 30, 0, 10, 0};
    test::WriteBytes(dir.path() / "T.LOG", EncodeLog(trip.header, trip.fixes));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Only the first four letters of the zone name the reference folder, so the two Tokyo
        // cases share "ref-Asia" and the two UTC cases share "ref-UTC"; the reference is made
        // again for every case.
        const auto reference = dir.path() / ("ref-" + std::string(c.referenceZone).substr(0, 4));
        const auto told = dir.path() / "told";
        // The folder is emptied for each case so files left from an earlier case cannot match.
        std::filesystem::remove_all(told);
        const std::string convert = Cli() + " convert " + Quote((dir.path() / "T.LOG").string()) +
                                    " --offline --format kml,gpx -o ";
        const test::CommandResult ref = RunCommand("TZ=" + std::string(c.referenceZone) + " " +
                                                   convert + Quote(reference.string()));
        ASSERT_EQ(ref.exitCode, 0) << ref.output;
        // The process runs with a Los Angeles TZ, so only the option can bring the output in line
        // with the reference.
        const test::CommandResult run = RunCommand("TZ=America/Los_Angeles " + convert +
                                                   Quote(told.string()) + " " + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const char* file : {"T.LOG.kml", "T.LOG.gpx"}) {
            EXPECT_EQ(test::ReadBytes(told / file), test::ReadBytes(reference / file)) << file;
        }
    }
}

// Each fix shows the offset of its own moment: Berlin's clocks jump from 02:00 to 03:00.
TEST(CliConvertZone, BerlinAroundTheChangeOfClocksFixByFix) {
    test::TempDir dir;
    const FixBlock at = {52520000, 13405000, 0, 0, 0, 1};
    test::WriteBytes(dir.path() / "T.LOG",
                     EncodeLog({1200, 2014, 3, 30, 1, 20, 0}, std::vector<FixBlock>(4, at)));
    const test::CommandResult run =
        RunCommand("cd " + Quote(dir.str()) + " && TZ=Asia/Tokyo " + Cli() +
                   " convert T.LOG --offline --format kml,gpx --zone Europe/Berlin");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The KML file is read as UTF-16 little-endian text before its `<begin>` elements are
    // searched.
    const std::string kml = test::DecodeUtf16Le(test::ReadBytes(dir.path() / "T.LOG.kml"));
    std::vector<std::string> begins;
    for (std::size_t from = kml.find("<begin>"); from != std::string::npos;
         from = kml.find("<begin>", from + 1)) {
        // 7 is the length of "<begin>" and 25 the length of a time such as
        // "2014-03-30T01:20:00+01:00".
        begins.push_back(kml.substr(from + 7, 25));
    }
    EXPECT_EQ(begins,
              (std::vector<std::string>{"2014-03-30T01:20:00+01:00", "2014-03-30T01:40:00+01:00",
                                        "2014-03-30T03:00:00+02:00", "2014-03-30T03:20:00+02:00"}));
    const std::string gpx = test::ReadText((dir.path() / "T.LOG.gpx").string());
    // In UTC the first fix is 00:20Z and the last is 01:20Z: one hour apart in UTC although the
    // Berlin clock moved two hours.
    EXPECT_NE(gpx.find("<time>2014-03-30T00:20:00Z</time>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<time>2014-03-30T01:20:00Z</time>"), std::string::npos) << gpx;
}

// A zone that cannot be read is a mistake on the command line: exit status 2, no file, for
// both commands that convert.
TEST(CliConvertZone, BadZonesAreUsageErrors) {
    struct Case {
        const char* options;
        const char* says;
    };
    // "9" is looked up as a name, not read as an offset, while "../../etc/passwd" and the empty
    // text are refused as names before any lookup; "+25:00" is out of range as an offset.
    const Case cases[] = {
        {"--zone Nowhere/Land", "unknown time zone 'Nowhere/Land'"},
        {"--zone Europe", "unknown time zone 'Europe'"},
        {"--zone ../../etc/passwd", "'../../etc/passwd' is no time zone name"},
        {"--zone +25:00", "'+25:00' is no offset from UTC"},
        {"--zone 9", "unknown time zone '9'"},
        {"--zone ''", "'' is no time zone name"},
        {"--utc --zone +01:00", "--utc and --zone name two zones"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteBytes(dir.path() / "T.LOG", MakeSyntheticTrip(3, 30, 1));
        // `get` is given no port, so its exit status 2 shows the zone is checked first.
        for (const std::string command : {"convert T.LOG --offline ", "get 1 -o out "}) {
            const test::CommandResult run =
                RunCommand("cd " + Quote(dir.str()) + " && " + Cli() + " " + command + c.options);
            EXPECT_EQ(run.exitCode, 2) << command << c.options << "\n" << run.output;
            EXPECT_NE(run.output.find(c.says), std::string::npos) << command << "\n" << run.output;
        }
        // After both commands only the log remains; `get` did not create its "out" folder.
        EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"T.LOG"}) << c.options;
    }
}

}  // namespace
}  // namespace kvd
