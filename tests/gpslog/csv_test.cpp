// CSV output: its rows on small logs, and what GDAL's CSV driver and gpsbabel's unicsv read
// back from a trip compared with the log's fixes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "gpslog/csv_document.h"
#include "gpslog/gpslog.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::HeaderAt;
using test::Invalid;
using test::Quote;
using test::RunCommand;
using test::Valid;

// Runs the encoded bytes through WriteCsvDocument under the given locale and returns the UTF-8
// text that test::Utf8TextOf collects, so each case compares the whole document, header included.
std::string CsvTextOf(const std::vector<uint8_t>& bytes, const DocumentLocale& locale) {
    return test::Utf8TextOf(
        bytes, [](const GpsLogImage& log, TextSink& out) { WriteCsvDocument(log, out); }, locale);
}

// Accepts a zone name or a fixed offset such as "+09:00"; a parse failure fails the current test
// with the text and the parser's message, but a default TimeZone is still returned so the
// remaining cases run.
TimeZone ParsedZone(const char* text) {
    std::string error;
    const std::optional<TimeZone> zone = TimeZone::Parse(text, error);
    EXPECT_TRUE(zone) << text << ": " << error;
    return zone.value_or(TimeZone());
}

// Small logs whose rows show one rule each.
TEST(CsvDocument, RowsOfSmallLogs) {
    // One rule per case: the zone the rows are written in, the log's header and fix blocks, and
    // the rows expected after the CSV header.
    struct Case {
        const char* what;
        const char* zone;
        LogHeader header;
        std::vector<FixBlock> fixes;
        std::vector<std::string> rows;  // after the header, without their CR LF
    };
    // Speed is stored in hundredths of km/h and direction in tenths of a degree: 3600 and 3599
    // print as 36.00 and 359.9, and 1 and 5 as 0.01 and 0.5. The second fix of an interval-2 log
    // falls at 09:00:02. A block without a position repeats the last position with empty speed and
    // course and valid 0, and the leading Invalid gives no row, so four blocks make three rows. In
    // Berlin, 01:59:59+01:00 is followed by 03:00:00+02:00.
    const Case cases[] = {
        {"no fix at all: the header alone", "+09:00", HeaderAt(2015, 6, 1, 9, 0, 0, 1), {}, {}},
        {"speed in km/h, course in degrees, the mark as the device gave it",
         "Asia/Tokyo",
         HeaderAt(2015, 6, 1, 9, 0, 0, 2),
         {Valid(35681236, 139767125, 3600, 3599, 1), Valid(35681237, 139767126, 1, 5, 3)},
         {"2015-06-01T09:00:00+09:00,35.681236,139.767125,36.00,359.9,1,1",
          "2015-06-01T09:00:02+09:00,35.681237,139.767126,0.01,0.5,1,3"}},
        {"a block without a position repeats the position only; none before the first",
         "Asia/Tokyo",
         HeaderAt(2015, 6, 1, 9, 0, 0, 1),
         {Invalid(), Valid(35000000, 139000000, 500, 900, 1), Invalid(),
          Valid(35000001, 139000001)},
         {"2015-06-01T09:00:00+09:00,35.000000,139.000000,5.00,90.0,1,1",
          "2015-06-01T09:00:01+09:00,35.000000,139.000000,,,0,0",
          "2015-06-01T09:00:02+09:00,35.000001,139.000001,0.00,0.0,1,0"}},
        {"no course known: an empty field",
         "Asia/Tokyo",
         HeaderAt(2015, 6, 1, 9, 0, 0, 1),
         {Valid(35000000, 139000000, 0, 65535)},
         {"2015-06-01T09:00:00+09:00,35.000000,139.000000,0.00,,1,0"}},
        {"each row carries its own offset across a change of clocks",
         "Europe/Berlin",
         HeaderAt(2015, 3, 29, 1, 59, 59, 1),
         {Valid(52000000, 13000000), Valid(52000000, 13000000)},
         {"2015-03-29T01:59:59+01:00,52.000000,13.000000,0.00,0.0,1,0",
          "2015-03-29T03:00:00+02:00,52.000000,13.000000,0.00,0.0,1,0"}},
        {"UTC is Z",
         "+00:00",
         HeaderAt(2015, 6, 1, 9, 0, 0, 1),
         {Valid(1, 2)},
         {"2015-06-01T09:00:00Z,0.000001,0.000002,0.00,0.0,1,0"}},
        {"a negative offset of half an hour",
         "-03:30",
         HeaderAt(2015, 6, 1, 9, 0, 0, 1),
         {Valid(1, 180000000)},
         {"2015-06-01T09:00:00-03:30,0.000001,180.000000,0.00,0.0,1,0"}},
    };
    // SCOPED_TRACE labels any failure with the case's rule.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            CsvTextOf(EncodeLog(c.header, c.fixes), DocumentLocale(ParsedZone(c.zone)));
        // Every row, the header's included, ends in CR LF; with no fixes the expected text is the
        // header alone.
        std::string expected(kCsvHeader);
        for (const std::string& row : c.rows) expected += row + "\r\n";
        EXPECT_EQ(text, expected);
    }
}

// The fixture builds one trip for each test, decodes it as the reference, writes it as a CSV file,
// and lets outside tools read that file.
class CsvReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        // From block 100 on, every 97th block is marked and the block after it loses its position,
        // so the file holds marked rows and rows that repeat a position.
        SyntheticTrip trip = MakeSyntheticTripBlocks(9, 500, 1);
        for (std::size_t k = 100; k + 1 < trip.fixes.size(); k += 97) {
            trip.fixes[k].mark = 1;
            trip.fixes[k + 1] = Invalid();
        }
        const std::vector<uint8_t> bytes = EncodeLog(trip.header, trip.fixes);
        // log_ keeps the decoded fixes, which every reader's output is compared with; the size
        // check ensures the comparisons cover a long trip.
        ASSERT_EQ(ReadGpsLog(log_, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
        ASSERT_GT(log_.fixes.size(), 450u);
        // The CSV is written to the directory under the log's name with ".csv" appended, as the
        // path check below requires.
        const FileConversion csv = ConvertLogToCsvFile(bytes, dir_.str(), "trip.LOG");
        ASSERT_TRUE(csv.Succeeded()) << csv.error;
        ASSERT_EQ(csv.path, dir_.path() / "trip.LOG.csv");
        path_ = csv.path.string();
    }

    // Rows are written at +09:00, while gpsbabel below runs with TZ=UTC, so matching times shows
    // that the offsets are read correctly.
    test::ScopedTimeZone zone_{"Asia/Tokyo"};
    GpsLog log_;
    test::TempDir dir_;
    std::string path_;
};

TEST_F(CsvReaders, GdalReadsAPointAndItsValuesPerFix) {
    // GDAL's CSV driver takes the point from the columns named here, and AUTODETECT_TYPE makes it
    // infer each column's type, which the field checks below rely on.
    const test::CommandResult run = RunCommand(
        "ogrinfo -ro -al -oo X_POSSIBLE_NAMES=longitude -oo Y_POSSIBLE_NAMES=latitude "
        "-oo AUTODETECT_TYPE=YES " +
        Quote(path_));
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output.substr(0, 2000);
    // One feature per fix: a missing or extra row changes the count.
    EXPECT_NE(run.output.find("Feature Count: " + std::to_string(log_.fixes.size()) + "\n"),
              std::string::npos);
    for (const char* field : {"time: DateTime", "latitude: Real", "longitude: Real", "kmh: Real",
                              "course: Real", "valid: Integer", "mark: Integer"})
        EXPECT_NE(run.output.find(field), std::string::npos) << field;
    // Each search starts one byte past the previous match, so the k-th POINT found is the k-th
    // feature.
    std::size_t at = 0;
    for (std::size_t k = 0; k < log_.fixes.size(); ++k) {
        const GpsFix& fix = log_.fixes[k];
        // ogrinfo writes no trailing zeros: compare the numbers, not the text.
        at = run.output.find("  POINT (", at);
        ASSERT_NE(at, std::string::npos) << k;
        double longitude = 0, latitude = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + at, "  POINT (%lf %lf)", &longitude, &latitude),
                  2);
        EXPECT_NEAR(longitude, fix.longitude, 1e-9) << k;
        EXPECT_NEAR(latitude, fix.latitude, 1e-9) << k;
        ++at;
    }
    // No POINT remains after the last fix's.
    EXPECT_EQ(run.output.find("  POINT (", at), std::string::npos);
}

TEST_F(CsvReaders, GpsbabelReadsEveryRowAtItsInstant) {
    // TZ=UTC makes gpsbabel print every time in UTC, so the times compare with the fixes' offset-0
    // calendar.
    const test::CommandResult run =
        RunCommand("TZ=UTC gpsbabel -i unicsv -f " + Quote(path_) + " -o unicsv -F -");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    // The speed's column is not taken for gpsbabel's own speed, which is metres per second.
    ASSERT_EQ(line, "No,Latitude,Longitude,Name,Course,Date,Time\r") << run.output.substr(0, 500);
    std::size_t k = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(k, log_.fixes.size()) << line;
        const GpsFix& fix = log_.fixes[k];
        int no, y, mo, d, h, mi, s;
        double latitude, longitude;
        // Only the number, latitude and longitude are read from the front of the line; the name
        // and course in between are skipped.
        ASSERT_GE(std::sscanf(line.c_str(), "%d,%lf,%lf,", &no, &latitude, &longitude), 3) << line;
        // The time is the line's last two fields, in UTC as TZ says.
        const std::size_t date = line.rfind(',', line.rfind(',') - 1);
        ASSERT_EQ(std::sscanf(line.c_str() + date, ",%d/%d/%d,%d:%d:%d", &y, &mo, &d, &h, &mi, &s),
                  6)
            << line;
        EXPECT_NEAR(latitude, fix.latitude, 1e-9) << line;
        EXPECT_NEAR(longitude, fix.longitude, 1e-9) << line;
        // The fix's instant as calendar fields at offset 0, which is what gpsbabel printed under
        // TZ=UTC.
        const CalendarFields utc = TimeToLocalCalendar(fix.time, 0);
        EXPECT_EQ((CalendarFields{y, mo, d, h, mi, s}), utc) << line;
        ++k;
    }
    // Every fix has exactly one line.
    EXPECT_EQ(k, log_.fixes.size());
}

}  // namespace
}  // namespace kvd
