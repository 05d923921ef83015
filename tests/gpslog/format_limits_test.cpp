// Logs at the limits of what KML 2.2 and GPX 1.1 can say, each converted into both formats and
// checked against a local copy of each format's schema (schemas/, read without the network).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "gpslog/gpslog.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::HeaderAt;
using test::Invalid;
using test::Quote;
using test::RunCommand;
using test::Valid;

// xmllint's complaints about a document, or nothing when the schema finds it valid.
std::string SchemaErrors(const std::filesystem::path& document, const char* schema) {
    // KVD_SCHEMA_DIR names the local schemas/ directory.
    const std::string schemaPath = std::string(KVD_SCHEMA_DIR) + "/" + schema;
    // --nonet keeps xmllint from fetching imported schemas over the network, and --noout stops it
    // from echoing the document.
    const test::CommandResult run = RunCommand("xmllint --noout --nonet --schema " +
                                               Quote(schemaPath) + " " + Quote(document.string()));
    // Exit status 0 means valid and yields an empty string; a failure with no output still returns
    // text, so it never reads as valid.
    if (run.exitCode == 0) return {};
    return run.output.empty() ? "xmllint exited with " + std::to_string(run.exitCode) : run.output;
}

// The KML 2.2 schema as published, with the two KML 2.0 elements our track's Style keeps
// declared as style extensions; the published one alone refuses those two and nothing else.
constexpr char kKmlSchema[] = "kml22-with-track-style-of-2.0.xsd";

// Each line of xmllint's complaints that does not name one of the kept KML 2.0 elements.
std::string ComplaintsBesidesKml20Elements(const std::string& errors) {
    std::istringstream lines(errors);
    std::string others;
    for (std::string line; std::getline(lines, line);) {
        // xmllint prints elements with their namespace in braces, as in "{...kml/2.2}geomScale'",
        // so the closing quote keeps the match to the whole element name.
        const bool kept20 = line.find("kml/2.2}geomScale'") != std::string::npos ||
                            line.find("kml/2.2}geomColor'") != std::string::npos;
        // xmllint's "fails to validate" summary line appears for any invalid file, so it is
        // dropped along with the two kept elements.
        if (!kept20 && line.find("fails to validate") == std::string::npos) others += line + "\n";
    }
    return others;
}

// "visibility heading longitude begin end" of each fix placemark.
std::vector<std::string> FixPlacemarks(const std::filesystem::path& kml) {
    test::ParsedKml parsed;
    // The KML is written as UTF-16 LE and is decoded before parsing.
    test::Parse(test::DecodeUtf16Le(test::ReadBytes(kml)), parsed);
    std::vector<std::string> fixes;
    // k starts at 1 to skip the first placemark, the track's own line, leaving one entry per fix.
    for (std::size_t k = 1; k < parsed.placemarks.size(); ++k) {
        const pugi::xml_node p = parsed.placemarks[k];
        fixes.push_back(std::string(p.child_value("visibility")) + " " +
                        p.child("LookAt").child_value("heading") + " " +
                        p.child("LookAt").child_value("longitude") + " " +
                        p.child("TimeSpan").child_value("begin") + " " +
                        p.child("TimeSpan").child_value("end"));
    }
    return fixes;
}

// "lat lon time course" of each track point, the course "-" when there is none; and how many
// waypoints there are.
std::vector<std::string> TrackPoints(const std::filesystem::path& gpx, std::size_t& waypoints) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(gpx.c_str()));
    const pugi::xml_node root = document.child("gpx");
    // Waypoints are the gpx element's direct wpt children.
    waypoints = static_cast<std::size_t>(
        std::distance(root.children("wpt").begin(), root.children("wpt").end()));
    std::vector<std::string> points;
    for (const pugi::xpath_node& node : root.select_nodes("trk/trkseg/trkpt")) {
        const pugi::xml_node p = node.node();
        // The course sits inside Garmin's TrackPointExtension; a point without one is reported as
        // "-".
        const pugi::xml_node course =
            p.child("extensions").child("gpxtpx:TrackPointExtension").child("gpxtpx:course");
        points.push_back(std::string(p.attribute("lat").value()) + " " +
                         p.attribute("lon").value() + " " + p.child_value("time") + " " +
                         (course ? course.child_value() : "-"));
    }
    return points;
}

TEST(FormatLimits, EdgeLogsConvertIntoWhatEachSchemaAllows) {
    test::ScopedTimeZone zone("Asia/Tokyo");
    struct EdgeLog {
        const char* what;
        LogHeader header;
        std::vector<FixBlock> fixes;
        uint64_t leftOut;                      // fixes past the time range
        std::vector<std::string> placemarks;   // KML, as FixPlacemarks
        std::vector<std::string> trackPoints;  // GPX, as TrackPoints
        std::size_t waypoints;
    };
    // Speed 1500 is 15.00 km/h, which is at least 10 and so gives the detail with a heading, and
    // direction 100 is 10.0 degrees: heading "10" in KML and course "10.0" in GPX.
    const FixBlock tokyo = Valid(35000000, 139000000, 1500, 100);
    // 3001-01-01T08:59:59+09:00, which is 3000-12-31T23:59:59Z, is the range's last second.
    // Starting at :57, five one-second fixes reach :61, so two are left out, and the last kept
    // span ends at :59, not :60. With interval 65535, the second fix would fall 65535 s after
    // 00:00:00, past the 32399 s left, so it and the marked fix are dropped and no waypoint
    // remains. Direction 3599 gives heading 359 and course 359.9, and longitude 180 gives -180 in
    // GPX. In the last log, marks 2 and 255 and the Invalid that repeats mark 255's position are
    // visible; GPX skips the Invalid, so its three points jump from :01 to :03.
    const EdgeLog logs[] = {
        {"the range's last second ends the track; its span ends there too",
         HeaderAt(3001, 1, 1, 8, 59, 57, 1),
         {tokyo, tokyo, tokyo, tokyo, tokyo},
         2,
         {"1 10 139.000000 3001-01-01T08:59:57+09:00 3001-01-01T08:59:58+09:00",
          "0 10 139.000000 3001-01-01T08:59:58+09:00 3001-01-01T08:59:59+09:00",
          "0 10 139.000000 3001-01-01T08:59:59+09:00 3001-01-01T08:59:59+09:00"},
         {"35.000000 139.000000 3000-12-31T23:59:57Z 10.0",
          "35.000000 139.000000 3000-12-31T23:59:58Z 10.0",
          "35.000000 139.000000 3000-12-31T23:59:59Z 10.0"},
         0},
        {"a long interval leaves the range within the log; a mark past it is no waypoint",
         HeaderAt(3001, 1, 1, 0, 0, 0, 65535),
         {tokyo, Valid(35000000, 139000000, 0, 0, 1), tokyo},
         2,
         {"1 10 139.000000 3001-01-01T00:00:00+09:00 3001-01-01T08:59:59+09:00"},
         {"35.000000 139.000000 3000-12-31T15:00:00Z 10.0"},
         0},
        {"blocks without a position past the range are left out as well",
         HeaderAt(3001, 1, 1, 8, 59, 59, 1),
         {tokyo, Invalid(), Invalid()},
         2,
         {"1 10 139.000000 3001-01-01T08:59:59+09:00 3001-01-01T08:59:59+09:00"},
         {"35.000000 139.000000 3000-12-31T23:59:59Z 10.0"},
         0},
        {"blocks before the first position take no time",
         HeaderAt(3001, 1, 1, 8, 59, 59, 1),
         {Invalid(), Invalid(), tokyo, tokyo},
         1,
         {"1 10 139.000000 3001-01-01T08:59:59+09:00 3001-01-01T08:59:59+09:00"},
         {"35.000000 139.000000 3000-12-31T23:59:59Z 10.0"},
         0},
        {"interval 0 keeps every fix at the last second",
         HeaderAt(3001, 1, 1, 8, 59, 59, 0),
         {tokyo, tokyo},
         0,
         {"1 10 139.000000 3001-01-01T08:59:59+09:00 3001-01-01T08:59:59+09:00",
          "1 10 139.000000 3001-01-01T08:59:59+09:00 3001-01-01T08:59:59+09:00"},
         {"35.000000 139.000000 3000-12-31T23:59:59Z 10.0",
          "35.000000 139.000000 3000-12-31T23:59:59Z 10.0"},
         0},
        {"the range's first second",
         HeaderAt(1970, 1, 1, 9, 0, 0, 60),
         {tokyo},
         0,
         {"1 10 139.000000 1970-01-01T09:00:00+09:00 1970-01-01T09:01:00+09:00"},
         {"35.000000 139.000000 1970-01-01T00:00:00Z 10.0"},
         0},
        {"longitude 180 is -180 in GPX and stays 180 in KML, which allows it",
         HeaderAt(2013, 6, 1, 12, 0, 0, 60),
         {Valid(35000000, 180000000, 1500, 3599, 1)},
         0,
         {"1 359 180.000000 2013-06-01T12:00:00+09:00 2013-06-01T12:01:00+09:00"},
         {"35.000000 -180.000000 2013-06-01T03:00:00Z 359.9"},
         1},
        {"a direction of 360 or more is no course: left out of GPX, a view north in KML",
         HeaderAt(2013, 6, 1, 12, 0, 0, 60),
         {Valid(0, 0, 1500, 3600), Valid(0, 0, 0, 65535), Valid(90000000, 0, 0, 3599)},
         0,
         {"1 0 0.000000 2013-06-01T12:00:00+09:00 2013-06-01T12:01:00+09:00",
          "1 0 0.000000 2013-06-01T12:01:00+09:00 2013-06-01T12:02:00+09:00",
          "1 359 0.000000 2013-06-01T12:02:00+09:00 2013-06-01T12:03:00+09:00"},
         {"0.000000 0.000000 2013-06-01T03:00:00Z -", "0.000000 0.000000 2013-06-01T03:01:00Z -",
          "90.000000 0.000000 2013-06-01T03:02:00Z 359.9"},
         0},
        {"any mark is visibility 1, its repeat too",
         HeaderAt(2013, 6, 1, 12, 0, 0, 1),
         {Valid(1, 1, 0, 0, 2), Valid(2, 2, 0, 0, 255), Invalid(), Valid(3, 3)},
         0,
         {"1 0 0.000001 2013-06-01T12:00:00+09:00 2013-06-01T12:00:01+09:00",
          "1 0 0.000002 2013-06-01T12:00:01+09:00 2013-06-01T12:00:02+09:00",
          "1 0 0.000002 2013-06-01T12:00:02+09:00 2013-06-01T12:00:03+09:00",
          "0 0 0.000003 2013-06-01T12:00:03+09:00 2013-06-01T12:00:04+09:00"},
         {"0.000001 0.000001 2013-06-01T03:00:00Z 0.0",
          "0.000002 0.000002 2013-06-01T03:00:01Z 0.0",
          "0.000003 0.000003 2013-06-01T03:00:03Z 0.0"},
         2},
    };
    for (const EdgeLog& log : logs) {
        SCOPED_TRACE(log.what);
        test::TempDir dir;
        const std::vector<uint8_t> bytes = EncodeLog(log.header, log.fixes);
        OfflineIconReachability offline;
        // Offline icon choice keeps the conversion free of the network.
        const FileConversion kml = ConvertLogToKmlFile(bytes, dir.str(), "EDGE.LOG", offline);
        const FileConversion gpx = ConvertLogToGpxFile(bytes, dir.str(), "EDGE.LOG");
        ASSERT_TRUE(kml.Succeeded()) << kml.error;
        ASSERT_TRUE(gpx.Succeeded()) << gpx.error;

        // The bytes as written, not a copy put in order.
        EXPECT_EQ(SchemaErrors(kml.path, kKmlSchema), "");
        // The published KML schema must refuse the file because of the track Style's geomScale and
        // geomColor, and for no other reason.
        const std::string published = SchemaErrors(kml.path, "ogckml22.xsd");
        EXPECT_NE(published, "");
        EXPECT_EQ(ComplaintsBesidesKml20Elements(published), "") << published;
        // The GPX is checked against a schema that includes the Garmin track point extension,
        // which the course uses.
        EXPECT_EQ(SchemaErrors(gpx.path, "gpx-with-extension.xsd"), "");

        EXPECT_EQ(FixPlacemarks(kml.path), log.placemarks);
        std::size_t waypoints = 0;
        EXPECT_EQ(TrackPoints(gpx.path, waypoints), log.trackPoints);
        EXPECT_EQ(waypoints, log.waypoints);
        for (const FileConversion* written : {&kml, &gpx}) {
            // A warning appears exactly when fixes are left out, and it starts with their count,
            // as in "2 fix".
            EXPECT_EQ(written->warning.empty(), log.leftOut == 0) << written->warning;
            EXPECT_TRUE(written->warning.starts_with(std::to_string(log.leftOut) + " fix") ||
                        log.leftOut == 0)
                << written->warning;
        }
    }
}

// The other shapes a document takes, each file validated as written: a track without a line,
// the Japanese texts, a name that needs escaping, both detail rows, every style.
TEST(FormatLimits, EveryShapeOfTheKmlValidatesAsWritten) {
    // 2013-03-10 is the US spring-forward date: from 01:59:58 the placemarks' spans cross the jump
    // from 01:59:59 EST to 03:00:00 EDT.
    test::ScopedTimeZone zone("America/New_York");
    struct Shape {
        const char* what;
        uint16_t language;
        const char* name;
        std::vector<FixBlock> fixes;
    };
    // The shapes cover no fix, only positionless blocks, Japanese texts with both detail rows and
    // every style, and a name with & and <.
    const Shape shapes[] = {
        {"no fix at all", kLangIdEnglishUs, "EMPTY.LOG", {}},
        {"no position in any block", kLangIdJapanese, "NONE.LOG", {Invalid(), Invalid()}},
        {"Japanese texts, every style, both detail rows",
         kLangIdJapanese,
         "0601.LOG",
         {Valid(35681236, 139767125, 1234, 3599), Valid(35681500, 139767400, 999, 900, 1),
          Invalid(), Valid(51500000, 100000, 0, 0)}},
        {"a name that needs escaping",
         kLangIdEnglishUs,
         "a&b<c>.LOG",
         {Valid(35681236, 139767125, 1000, 10)}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        test::TempDir dir;
        OfflineIconReachability offline;
        // The two empty arguments are left at their defaults; only the locale's language changes
        // between shapes.
        const FileConversion kml = ConvertLogToKmlFile(
            EncodeLog(HeaderAt(2013, 3, 10, 1, 59, 58, 1), shape.fixes), dir.str(), shape.name,
            offline, {}, {}, DocumentLocale({}, shape.language));
        ASSERT_TRUE(kml.Succeeded()) << kml.error;
        EXPECT_EQ(SchemaErrors(kml.path, kKmlSchema), "");
    }
}

// The check itself: each schema refuses what the writers once wrote at these limits.
TEST(FormatLimits, TheSchemasRefuseTheValuesOutsideTheFormats) {
    struct Case {
        const char* schema;
        const char* document;
    };
    // The GPX wrapper declares the gpxtpx prefix, so the course case resolves to the extension
    // schema's element.
    const std::string gpxOpen =
        "<gpx xmlns='http://www.topografix.com/GPX/1/1' version='1.1' creator='t' "
        "xmlns:gpxtpx='http://www.garmin.com/xmlschemas/TrackPointExtension/v2'>";
    const std::string kmlOpen = "<kml xmlns='http://www.opengis.net/kml/2.2'><Placemark>";
    // Each fragment must be refused: a longitude of 180 in GPX, year 0000, a course of 360.0,
    // visibility 2, heading 6553, negative time fields, and KML elements placed out of schema
    // order.
    const std::vector<Case> cases = {
        {"gpx-with-extension.xsd", "<wpt lat='0' lon='180.000000'/>"},
        {"gpx-with-extension.xsd", "<wpt lat='0' lon='0'><time>0000-00-00T00:00:00Z</time></wpt>"},
        {"gpx-with-extension.xsd",
         "<trk><trkseg><trkpt lat='0' lon='0'><extensions><gpxtpx:TrackPointExtension>"
         "<gpxtpx:course>360.0</gpxtpx:course></gpxtpx:TrackPointExtension></extensions>"
         "</trkpt></trkseg></trk>"},
        {"ogckml22.xsd", "<visibility>2</visibility>"},
        {"ogckml22.xsd", "<LookAt><heading>6553</heading></LookAt>"},
        {"ogckml22.xsd", "<TimeSpan><begin>0000-00-00T-1:-1:-1Z</begin></TimeSpan>"},
        // The element orders the placemarks once had; the schema with the kept KML 2.0
        // elements is as strict about them as the published one.
        {kKmlSchema, "<visibility>1</visibility><name>a</name>"},
        {kKmlSchema, "<LookAt><range>232</range><tilt>0</tilt><heading>0</heading></LookAt>"},
        {kKmlSchema, "<Point><coordinates>0,0,0</coordinates></Point><ExtendedData/>"},
        {kKmlSchema, "<ExtendedData/><Style/>"},
        {kKmlSchema, "<Style><geomScale>10</geomScale><LineStyle/></Style>"},
        {kKmlSchema, "<Style><geomColor>orange</geomColor></Style>"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // The schema's name picks the wrapper, GPX or a KML Placemark.
        const bool gpx = std::string_view(c.schema).starts_with("gpx");
        const std::string text =
            gpx ? gpxOpen + c.document + "</gpx>" : kmlOpen + c.document + "</Placemark></kml>";
        // All cases reuse one path; each write replaces the previous document before it is
        // validated.
        const std::filesystem::path path = dir.path() / "doc.xml";
        test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        // A non-empty result means the schema refused the document, which is what each case
        // requires.
        EXPECT_NE(SchemaErrors(path, c.schema), "") << c.document;
    }
}

}  // namespace
}  // namespace kvd
