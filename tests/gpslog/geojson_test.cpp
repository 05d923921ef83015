// GeoJSON output: the track's segments and the trip's facts as GDAL and gpsbabel read them, on
// small logs of every shape and on a trip with marks and losses of signal.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "gpslog/geojson_document.h"
#include "gpslog/gpslog.h"
#include "gpslog/local_time.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::HeaderAt;
using test::Invalid;
using test::Quote;
using test::RunCommand;
using test::Valid;

// What ogrinfo reports of the one feature: its geometry's kind and the points of each of its
// lines, and its properties as "name (Type) = value" lines.
struct OgrTrack {
    std::string kind;  // "LINESTRING", "MULTILINESTRING", or empty for no geometry
    std::vector<std::vector<std::pair<double, double>>> lines;  // longitude, latitude
    std::string output;

    std::vector<std::size_t> LineSizes() const {
        std::vector<std::size_t> sizes;
        for (const auto& line : lines) sizes.push_back(line.size());
        return sizes;
    }
    bool Says(const std::string& property) const {
        return output.find("  " + property + "\n") != std::string::npos;
    }
};

OgrTrack ReadWithOgrinfo(const std::filesystem::path& file) {
    OgrTrack track;
    const test::CommandResult run = RunCommand("ogrinfo -ro -al " + Quote(file.string()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Feature Count: 1\n"), std::string::npos) << run.output;
    track.output = run.output;
    // The geometry is one long line; read without std::regex, whose matcher recurses per
    // character.
    for (const char* kind : {"MULTILINESTRING", "LINESTRING"}) {
        const std::size_t at = run.output.find("\n  " + std::string(kind) + " (");
        if (at == std::string::npos) continue;
        track.kind = kind;
        const std::size_t open = run.output.find('(', at);
        const std::string text =
            run.output.substr(open, run.output.find('\n', open) - open);  // "((x y,x y),(x y))"
        // Each innermost parenthesis is a line of "x y" points separated by commas.
        for (std::size_t first = text.find_last_of('(', text.find(')'));
             first != std::string::npos;) {
            const std::size_t last = text.find(')', first);
            std::istringstream points(text.substr(first + 1, last - first - 1));
            track.lines.emplace_back();
            std::string point;
            while (std::getline(points, point, ',')) {
                double longitude = 0, latitude = 0;
                EXPECT_EQ(std::sscanf(point.c_str(), "%lf %lf", &longitude, &latitude), 2) << point;
                track.lines.back().emplace_back(longitude, latitude);
            }
            const std::size_t next = text.find('(', last);
            first = next == std::string::npos ? next : text.find_last_of('(', text.find(')', next));
        }
        break;
    }
    return track;
}

// A lost signal cuts the track where the GPX cuts it; a segment of one fix is a line of no
// length; no position at all is no geometry.
TEST(GeoJsonDocument, SegmentsAsTheGpxCutsThem) {
    // The zone is fixed so the local times in the output do not depend on the machine running the
    // test.
    test::ScopedTimeZone zone("UTC");
    const FixBlock a = Valid(35000000, 139000000);
    const FixBlock b = Valid(35001000, 139001000);
    std::vector<FixBlock> tunnel{a, a};
    tunnel.insert(tunnel.end(), 40, Invalid());  // more intervals than a segment spans
    tunnel.insert(tunnel.end(), {b, b, b});
    struct Case {
        const char* what;
        std::vector<FixBlock> fixes;
        const char* kind;
        std::vector<std::size_t> lines;  // points of each line as GDAL reads them
        const char* facts;               // the counts among the properties
    };
    // A single fix becomes a LINESTRING of two points, its position twice, so that GDAL gets a
    // valid line.
    const Case cases[] = {
        {"no fix at all",
         {},
         "",
         {},
         "fixes (Integer) = 0;valid_fixes (Integer) = 0;segments (Integer) = 0"},
        {"no fix with a position",
         {Invalid(), Invalid()},
         "",
         {},
         "fixes (Integer) = 0;valid_fixes (Integer) = 0;segments (Integer) = 0"},
        {"one fix: its position twice",
         {a},
         "LINESTRING",
         {2},
         "fixes (Integer) = 1;valid_fixes (Integer) = 1;segments (Integer) = 1"},
        {"an unbroken trip",
         {a, b, a, b},
         "LINESTRING",
         {4},
         "fixes (Integer) = 4;valid_fixes (Integer) = 4;segments (Integer) = 1"},
        {"blocks without a position",
         {a, b, Invalid(), a, b},
         "MULTILINESTRING",
         {2, 2},
         "fixes (Integer) = 5;valid_fixes (Integer) = 4;segments (Integer) = 2"},
        {"a time gap of many intervals",
         tunnel,
         "MULTILINESTRING",
         {2, 3},
         "fixes (Integer) = 45;valid_fixes (Integer) = 5;segments (Integer) = 2;gaps (Integer) = "
         "1"},
        {"a segment of one fix between two losses",
         {a, Invalid(), b, Invalid(), a, b},
         "MULTILINESTRING",
         {2, 2, 2},
         "valid_fixes (Integer) = 4;segments (Integer) = 3;gaps (Integer) = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a log starting 2015-06-01 09:00:00 with the header's interval of 5, the
        // last argument.
        const std::vector<uint8_t> bytes = EncodeLog(HeaderAt(2015, 6, 1, 9, 0, 0, 5), c.fixes);
        test::TempDir dir;
        // The file is written into the temporary directory, named as the log plus ".geojson".
        const FileConversion geojson = ConvertLogToGeoJsonFile(bytes, dir.str(), "S.LOG");
        ASSERT_TRUE(geojson.Succeeded()) << geojson.error;
        ASSERT_EQ(geojson.path, dir.path() / "S.LOG.geojson");
        const OgrTrack track = ReadWithOgrinfo(geojson.path);
        EXPECT_EQ(track.kind, c.kind) << track.output;
        EXPECT_EQ(track.LineSizes(), c.lines) << track.output;
        std::string facts = c.facts;
        // Splits the facts on ';'. For "a;b" the first pass takes "a" and moves at to 2; the
        // second pass finds no semicolon, takes "b" to the end, and sets at to npos, which ends
        // the loop.
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t semicolon = facts.find(';', at);
            const std::string fact = facts.substr(at, semicolon - at);
            EXPECT_TRUE(track.Says(fact)) << fact << "\n" << track.output;
            at = semicolon == std::string::npos ? semicolon : semicolon + 1;
        }
        // The segments are the GPX's: as many, and as long but for the one-fix ones.
        std::vector<std::size_t> gpxSizes;
        // Counts the <trkpt of each <trkseg>. Empty segments are left out, and one-point segments
        // count as 2, matching the doubled point GeoJSON writes.
        const std::string gpx = test::GpxTextOf(bytes);
        for (std::size_t at = gpx.find("<trkseg>"); at != std::string::npos;
             at = gpx.find("<trkseg>", at + 1)) {
            const std::size_t end = gpx.find("</trkseg>", at);
            std::size_t points = 0;
            // When no <trkpt follows, find returns npos, which is beyond end and stops the count.
            for (std::size_t p = gpx.find("<trkpt", at); p < end; p = gpx.find("<trkpt", p + 1))
                ++points;
            if (points != 0) gpxSizes.push_back(points == 1 ? 2 : points);
        }
        EXPECT_EQ(track.LineSizes(), gpxSizes);
    }
}

// Builds one log, its TripFacts and its GeoJSON file before each test. zone_ is set when the
// members are initialised, before SetUp runs, so every local time is Tokyo time, +09.
class GeoJsonReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        // A trip with marks and losses of signal: blocks without a position after each mark.
        SyntheticTrip trip = MakeSyntheticTripBlocks(5, 400, 1);
        int cut = 0;
        // Marks the blocks at 100, 180 and 260 and blanks the two blocks after each. k + 2 < size
        // keeps the writes in range, and cut caps the marks at three.
        for (std::size_t k = 100; k + 2 < trip.fixes.size() && cut < 3; k += 80, ++cut) {
            trip.fixes[k].mark = 1;
            trip.fixes[k + 1] = Invalid();
            trip.fixes[k + 2] = Invalid();
        }
        bytes_ = EncodeLog(trip.header, trip.fixes);
        std::string error;
        const auto image = GpsLogImage::Open(bytes_, error);
        ASSERT_TRUE(image) << error;
        facts_ = ComputeTripFacts(*image);
        // Three losses of signal inside one trip must split it into at least four segments, or the
        // tests below prove little.
        ASSERT_GE(facts_.segments, 4u);
        const FileConversion geojson = ConvertLogToGeoJsonFile(bytes_, dir_.str(), kName);
        ASSERT_TRUE(geojson.Succeeded()) << geojson.error;
        path_ = geojson.path;
    }

    // The GPX's track points of the same log, longitude and latitude, in order.
    std::vector<std::pair<double, double>> GpxPoints() const {
        std::vector<std::pair<double, double>> points;
        const std::string gpx = test::GpxTextOf(bytes_);
        const std::regex point(R"re(<trkpt lat="([0-9.]+)" lon="([0-9.]+)")re");
        for (std::sregex_iterator m(gpx.begin(), gpx.end(), point), end; m != end; ++m)
            points.emplace_back(std::stod((*m)[2]), std::stod((*m)[1]));
        return points;
    }

    // The ampersand, quotes, angle brackets and non-ASCII letter make the name property go through
    // JSON escaping.
    static constexpr const char* kName = "a&b \"<ü>\".LOG";
    test::ScopedTimeZone zone_{"Asia/Tokyo"};
    test::TempDir dir_;
    std::vector<uint8_t> bytes_;
    TripFacts facts_;
    std::filesystem::path path_;
};

TEST_F(GeoJsonReaders, OgrinfoReadsTheGpxPointsAndTheTripFacts) {
    const OgrTrack track = ReadWithOgrinfo(path_);
    EXPECT_EQ(track.kind, "MULTILINESTRING");
    // Asserted, because the flattened points below only line up with the GPX when the segments
    // match one for one.
    ASSERT_EQ(track.lines.size(), facts_.segments);
    std::vector<std::pair<double, double>> read;
    // The lines joined in order must give the GPX's points, each within 1e-9 degrees.
    for (const auto& line : track.lines) read.insert(read.end(), line.begin(), line.end());
    const auto gpx = GpxPoints();
    ASSERT_EQ(read.size(), gpx.size());
    for (std::size_t k = 0; k < gpx.size(); ++k) {
        EXPECT_NEAR(read[k].first, gpx[k].first, 1e-9) << k;
        EXPECT_NEAR(read[k].second, gpx[k].second, 1e-9) << k;
    }
    const auto says = [&](const std::string& property) {
        EXPECT_TRUE(track.Says(property)) << property << "\n" << track.output.substr(0, 3000);
    };
    says("name (String) = a&b \"<ü>\".LOG");
    // Start and end are turned into local calendar fields and formatted as ogrinfo prints a
    // DateTime, with the +09 offset of the fixture's zone.
    for (const auto& [property, time] : {std::pair{"start", facts_.start}, {"end", facts_.end}}) {
        const CalendarFields f = TimeToLocalCalendar(time);
        char text[64];
        std::snprintf(text, sizeof text, "%s (DateTime) = %04d/%02d/%02d %02d:%02d:%02d+09",
                      property, f.year, f.month, f.day, f.hour, f.minute, f.second);
        says(text);
    }
    says("fixes (Integer) = " + std::to_string(facts_.fixes));
    says("valid_fixes (Integer) = " + std::to_string(facts_.validFixes));
    says("segments (Integer) = " + std::to_string(facts_.segments));
    says("duration_s (Integer) = " + std::to_string(facts_.DurationSeconds()));
    // The real-valued facts are checked only for presence, not for their values.
    for (const char* real : {"distance_m (Real)", "average_kmh (Real)", "top_kmh (Real)"})
        EXPECT_NE(track.output.find(real), std::string::npos) << real;
}

TEST_F(GeoJsonReaders, GpsbabelReadsATrackPerSegment) {
    // -t reads tracks from the GeoJSON, and "-F -" writes the GPX to standard output, so
    // run.output holds it.
    const test::CommandResult run =
        RunCommand("gpsbabel -t -i geojson -f " + Quote(path_.string()) + " -o gpx -F -");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    // Counts every occurrence of tag in the output. "<trk>" ends with its bracket so it does not
    // count <trkseg>, and "<trkpt " needs the space so only opening point tags count.
    const auto count = [&](const std::string& tag) {
        std::size_t n = 0;
        for (std::size_t at = run.output.find(tag); at != std::string::npos;
             at = run.output.find(tag, at + 1))
            ++n;
        return n;
    };
    // Each segment becomes its own GPX track.
    EXPECT_EQ(count("<trk>"), facts_.segments);
    EXPECT_EQ(count("<trkpt "), GpxPoints().size());
}

// Quotes, backslashes and control characters below 0x20 are escaped. DEL, '/' and valid UTF-8 text
// pass as they are, and a byte that is not UTF-8 becomes U+FFFD.
TEST(JsonText, EscapesWhatJsonMustAndNothingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"08231721.LOG", "\"08231721.LOG\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\tline\nreturn\r", "\"tab\\tline\\nreturn\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"ログ ü /", "\"ログ ü /\""},
        {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},  // not UTF-8: U+FFFD
    };
    for (const auto& [text, json] : cases) {
        test::MemorySink sink;
        // With UTF-8 encoding the sink's bytes can be compared with the expected text directly.
        TextSink out(sink, TextEncoding::Utf8);
        AppendJsonString(out, text);
        std::string error;
        ASSERT_TRUE(out.Finish(error)) << error;
        EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), json) << text;
    }
}

}  // namespace
}  // namespace kvd
