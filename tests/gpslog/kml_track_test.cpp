// The track KML: valid against KML 2.2 and the part of its extension it uses for every shape of
// log, read by GDAL and gpsbabel as the same points and instants as the GPX, and a small
// fraction of the classic KML.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "gpslog/gpslog.h"
#include "gpslog/kml_track_document.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::HeaderAt;
using test::Invalid;
using test::Quote;
using test::RunCommand;
using test::Valid;

// Counts overlapping matches, because each search restarts one character after the last hit: "aa"
// occurs twice in "aaa". An empty piece counts text.size() + 1 positions.
std::size_t Occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST(KmlTrackDocument, ValidAndOneValueOfEachArrayPerPosition) {
    const FixBlock a = Valid(35000000, 139000000, 1234, 900);
    const FixBlock b = Valid(35001000, 139001000, 0, 65535);  // no course known
    // The fifth argument to Valid sets the mark.
    const FixBlock marked = Valid(35002000, 139002000, 100, 10, 1);
    struct Case {
        const char* what;
        const char* zone;
        std::vector<FixBlock> fixes;
        std::size_t positions;
        std::size_t marks;
        std::vector<std::string> pieces;  // in the document
    };
    const Case cases[] = {
        {"no fix at all: a placemark without a track", "+09:00", {}, 0, 0, {"</name><Style>"}},
        {"no fix with a position", "+09:00", {Invalid(), Invalid()}, 0, 0, {}},
        {"one fix",
         "+09:00",
         {a},
         1,
         0,
         {"<when>2015-06-01T09:00:00+09:00</when>\n<gx:coord>139.000000 35.000000 0</gx:coord>\n",
          "name=\"speed\">\n<gx:value>12.34</gx:value>\n</gx:SimpleArrayData>",
          "name=\"course\">\n<gx:value>90.0</gx:value>\n</gx:SimpleArrayData>"}},
        {"blocks without a position are left out, and so is the mark they repeat",
         "+09:00",
         {a, marked, Invalid(), Invalid(), b},
         3,
         1,
         {"<when>2015-06-01T09:00:01+09:00</when>\n<when>2015-06-01T09:00:04+09:00</when>\n",
          "<gx:value>90.0</gx:value>\n<gx:value>1.0</gx:value>\n<gx:value></gx:value>\n",
          "<Placemark><name>2015/06/01 09:00:01</name><TimeStamp><when>2015-06-01T09:00:01+09:00"
          "</when></TimeStamp><Point><coordinates>139.002000,35.002000,0</coordinates>"}},
        {"each time carries its own offset across a change of clocks",
         "Europe/Berlin",
         {a, b},
         2,
         0,
         {"<when>2015-03-29T01:59:59+01:00</when>\n<when>2015-03-29T03:00:00+02:00</when>"}},
        {"UTC is Z", "+00:00", {a}, 1, 0, {"<when>2015-06-01T09:00:00Z</when>"}},
    };
    // KVD_SCHEMA_DIR comes from the build.
    const std::string schema = std::string(KVD_SCHEMA_DIR) + "/kml22-with-gx-track.xsd";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // TimeZone::Parse takes either a fixed offset such as "+09:00" or a zone name.
        const std::optional<TimeZone> zone = TimeZone::Parse(c.zone, error);
        ASSERT_TRUE(zone) << error;
        // The Berlin header is one second before the change of clocks, so the second fix, one
        // interval later, reads 03:00:00+02:00. Every other case starts at 09:00:00 local on
        // 2015-06-01.
        const LogHeader header = std::string_view(c.zone) == "Europe/Berlin"
                                     ? HeaderAt(2015, 3, 29, 1, 59, 59, 1)
                                     : HeaderAt(2015, 6, 1, 9, 0, 0, 1);
        test::TempDir dir;
        // The log name holds &, <, > and a non-ASCII letter. The file keeps that name with
        // ".track.kml" appended, while the Document name is written escaped.
        const FileConversion kml = ConvertLogToKmlTrackFile(
            EncodeLog(header, c.fixes), dir.str(), "a&b <ü>.LOG", {}, {}, DocumentLocale(*zone));
        ASSERT_TRUE(kml.Succeeded()) << kml.error;
        ASSERT_EQ(kml.path, dir.path() / "a&b <ü>.LOG.track.kml");
        // --nonet validates without fetching anything over the network; an exit code of 0 means
        // the file is valid.
        const test::CommandResult valid = RunCommand(
            "xmllint --noout --nonet --schema " + Quote(schema) + " " + Quote(kml.path.string()));
        EXPECT_EQ(valid.exitCode, 0) << valid.output;
        const std::string text = test::ReadText(kml.path);
        EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "));
        EXPECT_NE(text.find("<Document><name>a&amp;b &lt;ü&gt;.LOG</name>"), std::string::npos);
        // One gx:Track when at least one fix has a position, none otherwise.
        EXPECT_EQ(Occurrences(text, "<gx:Track>"), c.positions == 0 ? 0u : 1u);
        EXPECT_EQ(Occurrences(text, "<when>"), c.positions + c.marks);
        EXPECT_EQ(Occurrences(text, "<gx:coord>"), c.positions);
        // Two arrays, speed and course, of a value per position.
        EXPECT_EQ(Occurrences(text, "<gx:value>"), 2 * c.positions);
        EXPECT_EQ(Occurrences(text, "<Point>"), c.marks);
        for (const std::string& piece : c.pieces)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
}

// The displayName of each array follows the locale's language, English when none is given.
TEST(KmlTrackDocument, TheArraysAreNamedInTheDocumentsLanguage) {
    const std::vector<uint8_t> bytes = EncodeLog(HeaderAt(2015, 6, 1, 9, 0, 0, 1),
                                                 std::vector<FixBlock>{Valid(35000000, 139000000)});
    // Adapts WriteKmlTrackDocument to the writer that Utf8TextOf calls; "t.LOG" is the document
    // name.
    const auto write = [](const GpsLogImage& log, TextSink& out) {
        WriteKmlTrackDocument(log, "t.LOG", out);
    };
    const std::string english = test::Utf8TextOf(bytes, write, DocumentLocale(TimeZone::Fixed(0)));
    EXPECT_NE(english.find("<displayName>Speed (km/h)</displayName>"), std::string::npos);
    const std::string japanese =
        test::Utf8TextOf(bytes, write, DocumentLocale(TimeZone::Fixed(0), kLangIdJapanese));
    EXPECT_NE(japanese.find("<displayName>速度 (km/h)</displayName>"), std::string::npos);
    EXPECT_NE(japanese.find("<displayName>進行方向 (度)</displayName>"), std::string::npos);
}

// The fixture marks fixes 100, 180 and 260, as far as the trip reaches and at most three. It
// replaces the two blocks after each mark with Invalid ones and converts the log to a track KML
// file. As the reference it keeps the track points of the same log's GPX.
class KmlTrackReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        SyntheticTrip trip = MakeSyntheticTripBlocks(5, 400, 1);
        for (std::size_t k = 100; k + 2 < trip.fixes.size() && marks_ < 3; k += 80) {
            trip.fixes[k].mark = 1;
            ++marks_;
            // Repeats of a marked fix must become neither marks nor track points for the readers.
            trip.fixes[k + 1] = Invalid();
            trip.fixes[k + 2] = Invalid();
        }
        bytes_ = EncodeLog(trip.header, trip.fixes);
        const FileConversion kml = ConvertLogToKmlTrackFile(bytes_, dir_.str(), "trip.LOG");
        ASSERT_TRUE(kml.Succeeded()) << kml.error;
        path_ = kml.path.string();
        // The GPX's track points of the same log: "lat lon time" lines, time in UTC.
        const std::string gpx = test::GpxTextOf(bytes_);
        // The pattern assumes lat before lon and the time element directly after the trkpt tag.
        const std::regex point(
            R"re(<trkpt lat="([0-9.]+)" lon="([0-9.]+)"><time>([^<]+)</time>)re");
        for (std::sregex_iterator m(gpx.begin(), gpx.end(), point), end; m != end; ++m)
            gpxPoints_.push_back({std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3]});
        // Most of the trip must survive as track points for the comparisons to mean anything.
        ASSERT_GT(gpxPoints_.size(), 350u);
    }

    struct Point {
        double latitude;
        double longitude;
        std::string utc;  // "2015-06-24T06:59:59Z"
    };
    test::ScopedTimeZone zone_{"Asia/Tokyo"};
    test::TempDir dir_;
    std::vector<uint8_t> bytes_;
    std::size_t marks_ = 0;
    std::string path_;
    std::vector<Point> gpxPoints_;
};

TEST_F(KmlTrackReaders, GpsbabelReadsTheGpxPointsAndInstants) {
    // -t and -w read tracks and waypoints from the KML, and the GPX goes to standard output ("-").
    const test::CommandResult run =
        RunCommand("gpsbabel -t -w -i kml -f " + Quote(path_) + " -o gpx -F -");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    // The pattern also allows the ele element that gpsbabel writes before each time.
    const std::regex point(
        R"re(<trkpt lat="([0-9.]+)" lon="([0-9.]+)">\s*<ele>[^<]*</ele>\s*<time>([^<]+)</time>)re");
    std::vector<Point> read;
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), point), end; m != end; ++m)
        read.push_back({std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3]});
    // The counts must match first, so that the points compare index by index.
    ASSERT_EQ(read.size(), gpxPoints_.size()) << run.output.substr(0, 2000);
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_NEAR(read[k].latitude, gpxPoints_[k].latitude, 1e-9) << k;
        EXPECT_NEAR(read[k].longitude, gpxPoints_[k].longitude, 1e-9) << k;
        EXPECT_EQ(read[k].utc, gpxPoints_[k].utc) << k;
    }
    // Each mark is read back as exactly one waypoint.
    EXPECT_EQ(Occurrences(run.output, "<wpt "), marks_);
}

TEST_F(KmlTrackReaders, OgrinfoReadsTheTrackAndTheMarks) {
    // -ro opens read-only and -al lists every layer with every feature.
    const test::CommandResult run = RunCommand("ogrinfo -ro -al " + Quote(path_));
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output.substr(0, 2000);
    // One feature for the track and one for each mark.
    EXPECT_NE(run.output.find("Feature Count: " + std::to_string(1 + marks_) + "\n"),
              std::string::npos)
        << run.output.substr(0, 2000);
    const std::size_t line = run.output.find("  LINESTRING Z (");
    ASSERT_NE(line, std::string::npos) << run.output.substr(0, 2000);
    // The LINESTRING from its start to the end of its line of output.
    const std::string points = run.output.substr(line, run.output.find('\n', line) - line);
    // In WKT, commas separate points and spaces separate coordinates, so commas + 1 is the point
    // count.
    EXPECT_EQ(static_cast<std::size_t>(std::count(points.begin(), points.end(), ',')) + 1,
              gpxPoints_.size());
    // Each mark is read back as one point feature.
    EXPECT_EQ(Occurrences(run.output, "  POINT Z ("), marks_);
}

// The classic KML has a placemark of about 1.5 KB per fix; the track a line of each array.
TEST(KmlTrackSize, AtMostFifteenPercentOfTheClassicKml) {
    test::ScopedTimeZone zone("Asia/Tokyo");
    test::TempDir dir;
    const std::vector<uint8_t> bytes = MakeSyntheticTrip(3, 5000, 1);
    OfflineIconReachability offline;
    const FileConversion classic = ConvertLogToKmlFile(bytes, dir.str(), "day.LOG", offline);
    // Both files are written into the same folder from the same bytes.
    const FileConversion track = ConvertLogToKmlTrackFile(bytes, dir.str(), "day.LOG");
    ASSERT_TRUE(classic.Succeeded() && track.Succeeded()) << classic.error << track.error;
    const auto classicSize = std::filesystem::file_size(classic.path);
    const auto trackSize = std::filesystem::file_size(track.path);
    // Compared in integers: a 1,000,000-byte classic file allows a track file of at most 150,000
    // bytes.
    EXPECT_LE(trackSize * 100, classicSize * 15) << trackSize << " of " << classicSize;
}

}  // namespace
}  // namespace kvd
