/*
 * Tests for the classic KML writer. Each test encodes a synthetic log with EncodeLog from a
 * HeaderAt header and Valid or Invalid fix blocks, renders it with test::KmlTextOf and parses it
 * with test::Parse into a ParsedKml. In that result placemarks[0] is the track and Fix(i) is the
 * i-th fix placemark after it. The tests check local times and their offsets, visibility, styles,
 * detail rows, the track summary and the track line. The later tests cover three more things: icon
 * choice through a reachability object that records each host it is asked about, a write failure
 * or cancel stopping a long conversion, and the cache of reachability answers.
 */
#include <gtest/gtest.h>

#include <set>

#include "gpslog/gpslog.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::HeaderAt;
using test::Invalid;
using test::Valid;

// Each test using this fixture runs with the process zone set to Asia/Tokyo, so headers are read
// as Tokyo local time unless a test opens its own ScopedTimeZone.
class KmlDocument : public ::testing::Test {
  protected:
    test::ScopedTimeZone zone_{"Asia/Tokyo"};
};

// One fix at a 5-second interval. Its name is the local clock time, and its TimeSpan runs from the
// header instant to one interval later. Each end carries the offset in force at that instant, and
// an offset of zero is written as Z rather than +00:00.
TEST_F(KmlDocument, FixTimesCarryTheZoneOffsetOfTheirInstant) {
    struct Case {
        const char* zone;
        uint8_t month;
        const char* name;
        const char* begin;
        const char* end;
    };
    const Case cases[] = {
        {"Asia/Tokyo", 6, "2013/06/01 12:00:00", "2013-06-01T12:00:00+09:00",
         "2013-06-01T12:00:05+09:00"},
        {"UTC", 6, "2013/06/01 12:00:00", "2013-06-01T12:00:00Z", "2013-06-01T12:00:05Z"},
        // Daylight saving in the clock time and in the suffix alike.
        {"America/New_York", 7, "2013/07/01 12:00:00", "2013-07-01T12:00:00-04:00",
         "2013-07-01T12:00:05-04:00"},
    };
    for (const Case& c : cases) {
        // Overrides the fixture's zone for this case only. The header's 12:00 is local time in
        // c.zone, so every case shows the same clock time with a different suffix.
        test::ScopedTimeZone zone(c.zone);
        test::ParsedKml kml;
        test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(2013, c.month, 1, 12, 0, 0, 5),
                                              std::vector{Valid(35681236, 139767125)})),
                    kml);
        // The track placemark plus the single fix.
        ASSERT_EQ(kml.placemarks.size(), 2u);
        const pugi::xml_node fix = kml.Fix(0);
        EXPECT_STREQ(fix.child_value("name"), c.name) << c.zone;
        EXPECT_STREQ(fix.child("TimeSpan").child_value("begin"), c.begin) << c.zone;
        EXPECT_STREQ(fix.child("TimeSpan").child_value("end"), c.end) << c.zone;
    }
}

// A fix is visible when its index is a multiple of 60 divided by the interval, using integer
// division. An interval of 7 gives 60 / 7 = 8, so fixes 0, 8 and 16 of 20 are visible. An interval
// of 1 gives 0, 60 and 120. Intervals of 60 or more, where the quotient is 0, make every fix
// visible.
TEST_F(KmlDocument, VisibilityEveryMinuteOfFixesOrByMark) {
    struct Case {
        uint16_t interval;
        std::size_t fixes;
        std::set<std::size_t> visible;
    };
    // Indexes 0, step, 2·step and so on below count; every(8, 20) is {0, 8, 16}.
    auto every = [](std::size_t step, std::size_t count) {
        std::set<std::size_t> indexes;
        for (std::size_t i = 0; i < count; i += step) indexes.insert(i);
        return indexes;
    };
    const Case cases[] = {
        {1, 125, {0, 60, 120}},
        {5, 30, every(12, 30)},
        {7, 20, every(8, 20)},
        {60, 5, every(1, 5)},
        // Without a period the rule would divide by zero: every fix is shown.
        {0, 5, every(1, 5)},
        {61, 5, every(1, 5)},
        {3600, 5, every(1, 5)},
    };
    for (const Case& c : cases) {
        // All fixes are identical and unmarked, so visibility depends only on the index and the
        // interval.
        const std::vector<FixBlock> blocks(c.fixes, Valid(35681236, 139767125));
        test::ParsedKml kml;
        test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, c.interval), blocks)),
                    kml);
        ASSERT_EQ(kml.placemarks.size(), c.fixes + 1);
        std::set<std::size_t> visible;
        for (std::size_t i = 0; i < c.fixes; ++i) {
            // Visibility is compared as text: any value other than "1", an absent element
            // included, counts as hidden.
            if (std::string(kml.Fix(i).child_value("visibility")) == "1") visible.insert(i);
        }
        EXPECT_EQ(visible, c.visible) << "interval " << c.interval;
    }
    // FixVisibility is also called directly; both of these argument sets must give 1.
    EXPECT_EQ(FixVisibility(2, 1, 1), 1);
    EXPECT_EQ(FixVisibility(255, 7, 0), 1);
}

// A mark wins over the interval rule: fix 3 is not a multiple of 60 yet is visible with #blue_dot.
// An unmarked fix gets #ylw_pushpin and stays hidden at interval 1. An Invalid block repeats the
// position of the fix before it and takes #blue_pushpin, unless that fix was marked; then it keeps
// the dot and the visibility.
TEST_F(KmlDocument, StyleByMarkThenValidity) {
    const std::vector<FixBlock> blocks = {
        Valid(35000001, 139000001, 0, 0, 1),  // marked
        Valid(35000002, 139000002),           // plain
        Invalid(),                            // repeat of a plain fix
        Valid(35000003, 139000003, 0, 0, 2),  // marked with 2
        Invalid(),                            // repeat of a marked fix keeps its mark
    };
    struct Expected {
        const char* style;
        const char* visibility;
        const char* point;
    };
    // Coordinates are written as longitude,latitude,altitude, with the millionths-of-a-degree
    // integers printed to six decimals, so 35000001 becomes 35.000001.
    const Expected expected[] = {
        {"#blue_dot", "1", "139.000001,35.000001,0"},
        {"#ylw_pushpin", "0", "139.000002,35.000002,0"},
        {"#blue_pushpin", "0", "139.000002,35.000002,0"},
        {"#blue_dot", "1", "139.000003,35.000003,0"},
        {"#blue_dot", "1", "139.000003,35.000003,0"},
    };
    test::ParsedKml kml;
    test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, 1), blocks)), kml);
    // The track plus the five fixes; both Invalid blocks produce placemarks because each follows a
    // fix with a position.
    ASSERT_EQ(kml.placemarks.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        const pugi::xml_node fix = kml.Fix(i);
        EXPECT_STREQ(fix.child_value("styleUrl"), expected[i].style) << i;
        EXPECT_STREQ(fix.child_value("visibility"), expected[i].visibility) << i;
        EXPECT_STREQ(fix.child("Point").child_value("coordinates"), expected[i].point) << i;
    }
}

// Speed is in hundredths, so 1000 prints as 10.00. The Direction row appears only when the speed
// is at least 1000; at 999 it is left out. Course 3599 prints as 359.9 in the rows. LookAt's
// heading is 359 in both cases, whether or not the Direction row is shown.
TEST_F(KmlDocument, DetailShowsDirectionFromSpeedTen) {
    struct Case {
        uint16_t language;
        uint16_t speed;
        const char* rows;
    };
    const Case cases[] = {
        {kLangIdEnglishUs, 1000,
         "Velocity=10.00;Direction=359.9;Time=2013/06/01 12:00:00;Latitude=35.681236;"
         "Longitude=139.767125;"},
        {kLangIdEnglishUs, 999,
         "Velocity=9.99;Time=2013/06/01 12:00:00;Latitude=35.681236;Longitude=139.767125;"},
        {kLangIdJapanese, 1000,
         "速度=10.00;進行方向=359.9;時刻=2013/06/01 12:00:00;緯度=35.681236;経度=139.767125;"},
        {kLangIdJapanese, 999,
         "速度=9.99;時刻=2013/06/01 12:00:00;緯度=35.681236;経度=139.767125;"},
    };
    for (const Case& c : cases) {
        test::ParsedKml kml;
        // The second argument to KmlTextOf is the track name. DocumentLocale with an empty zone
        // argument keeps the process zone and takes the row labels from c.language.
        test::Parse(
            test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, 1),
                                      std::vector{Valid(35681236, 139767125, c.speed, 3599)}),
                            "0601.LOG.kml Path", DocumentLocale({}, c.language)),
            kml);
        ASSERT_EQ(kml.placemarks.size(), 2u);
        EXPECT_EQ(test::DataRows(kml.Fix(0).child("ExtendedData")), c.rows);
        // The heading keeps whole degrees: 359.9 gives 359, not 360.
        EXPECT_STREQ(kml.Fix(0).child("LookAt").child_value("heading"), "359");
    }
}

// The start and end times are written without zero padding, with a newline between date and time,
// and Data Distance is the header interval. Here the leading Invalid block has no earlier
// position, and the four blocks give three fix placemarks. The first fix is named at the header
// time and the End Time is 9:5:14, two intervals of 7 seconds later.
TEST_F(KmlDocument, TrackSummaryIsNotZeroPadded) {
    struct Case {
        uint16_t language;
        const char* name;
        const char* rows;
    };
    const Case cases[] = {
        {kLangIdEnglishUs, "0601.LOG.kml Path",
         "Start Time=2013/6/1\n9:5:0;End Time=2013/6/1\n9:5:14;Data Distance=7 seconds;"},
        {kLangIdJapanese, "0601.LOG.kml 経路",
         "開始時刻=2013年6月1日\n9時5分0秒;終了時刻=2013年6月1日\n9時5分14秒;データ間隔=7秒;"},
    };
    for (const Case& c : cases) {
        const std::vector<FixBlock> blocks = {Invalid(), Valid(1, 1), Invalid(), Valid(2, 2)};
        std::string error;
        const std::vector<uint8_t> bytes = EncodeLog(HeaderAt(2013, 6, 1, 9, 5, 0, 7), blocks);
        test::ParsedKml kml;
        // TrackName drops the folder part of the path and appends a word in the given language:
        // "0601.LOG.kml Path" or "0601.LOG.kml 経路".
        test::Parse(test::KmlTextOf(bytes, TrackName("/some/folder/0601.LOG.kml", c.language),
                                    DocumentLocale({}, c.language)),
                    kml);
        ASSERT_EQ(kml.placemarks.size(), 4u);
        const pugi::xml_node track = kml.placemarks[0];
        EXPECT_STREQ(track.child_value("name"), c.name);
        EXPECT_EQ(test::DataRows(track.child("ExtendedData")), c.rows);
        EXPECT_STREQ(kml.Fix(0).child_value("name"), "2013/06/01 09:05:00");
    }
}

// With no fix blocks the document is still complete. It has the KML 2.2 namespace and the three
// Style elements in this order. It has one visible track placemark whose start and end are both
// the header time, and which has no LineString.
TEST_F(KmlDocument, EmptyLogStillGivesTheWholeDocument) {
    test::ParsedKml kml;
    test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, 1), {})), kml);
    const pugi::xml_node document = kml.document.child("kml").child("Document");
    EXPECT_STREQ(kml.document.child("kml").attribute("xmlns").value(),
                 "http://www.opengis.net/kml/2.2");
    std::vector<std::string> styles;
    for (pugi::xml_node s = document.child("Style"); s; s = s.next_sibling("Style")) {
        styles.push_back(s.attribute("id").value());
    }
    EXPECT_EQ(styles, (std::vector<std::string>{"blue_dot", "ylw_pushpin", "blue_pushpin"}));
    ASSERT_EQ(kml.placemarks.size(), 1u);
    const pugi::xml_node track = kml.placemarks[0];
    EXPECT_STREQ(track.child_value("visibility"), "1");
    EXPECT_FALSE(track.child("LineString"));  // no line rather than one without points
    EXPECT_EQ(test::DataRows(track.child("ExtendedData")),
              "Start Time=2013/6/1\n12:0:0;End Time=2013/6/1\n12:0:0;Data Distance=1 seconds;");
    // The track's colour and width for today's viewers, and as older ones read them.
    const pugi::xml_node lineStyle = track.child("Style").child("LineStyle");
    EXPECT_STREQ(lineStyle.child_value("color"), "ff0045ff");
    EXPECT_STREQ(lineStyle.child_value("width"), "10");
    EXPECT_STREQ(track.child("Style").child_value("geomScale"), "10");
    EXPECT_STREQ(track.child("Style").child_value("geomColor"), "ff0045ff");
}

// The track placemark comes before every fix placemark. Its line has one point per block, and an
// Invalid block repeats the last position. Fix names advance one interval per block.
TEST_F(KmlDocument, TrackComesFirstWithEveryFixInItsLine) {
    const std::vector<FixBlock> blocks = {Valid(35681236, 139767125, 1234, 3599), Invalid(),
                                          Valid(35681300, 139767200)};
    const std::string text = test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, 1), blocks));
    test::ParsedKml kml;
    test::Parse(text, kml);
    ASSERT_EQ(kml.placemarks.size(), 4u);
    // The track must be the first child of the element that holds it.
    EXPECT_EQ(kml.placemarks[0], kml.placemarks[0].parent().first_child());
    // Three points for three blocks, the middle one a copy of the first, each ending with a
    // newline.
    EXPECT_STREQ(kml.placemarks[0].child("LineString").child_value("coordinates"),
                 "139.767125,35.681236,0\n139.767125,35.681236,0\n139.767200,35.681300,0\n");
    const pugi::xml_node lookAt = kml.Fix(0).child("LookAt");
    EXPECT_STREQ(lookAt.child_value("longitude"), "139.767125");
    EXPECT_STREQ(lookAt.child_value("latitude"), "35.681236");
    EXPECT_STREQ(lookAt.child_value("altitude"), "0");
    // Range and tilt are compared as full-precision text, so any change in how they are computed
    // or printed fails these checks.
    EXPECT_STREQ(lookAt.child_value("range"), "232.0314620165034");
    EXPECT_STREQ(lookAt.child_value("tilt"), "0.0009915095047460121");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(kml.Fix(i).child_value("name"),
                     ("2013/06/01 12:00:0" + std::to_string(i)).c_str());
    }
}

TEST_F(KmlDocument, TheTrackEndsAtTheLastRepresentableTime) {
    // The last representable second in Tokyo: the second fix lies beyond it, and so would the
    // end of the first one's span.
    test::ParsedKml kml;
    test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(3001, 1, 1, 8, 59, 59, 1),
                                          std::vector{Valid(1, 1), Valid(2, 2)})),
                kml);
    // Only the first fix is written, because the second lies past the range: the track plus one
    // placemark.
    ASSERT_EQ(kml.placemarks.size(), 2u);
    EXPECT_STREQ(kml.Fix(0).child("TimeSpan").child_value("begin"), "3001-01-01T08:59:59+09:00");
    // The end of the span is held at the begin time instead of one interval later.
    EXPECT_STREQ(kml.Fix(0).child("TimeSpan").child_value("end"), "3001-01-01T08:59:59+09:00");
    // The line holds only the written fix.
    EXPECT_STREQ(kml.placemarks[0].child("LineString").child_value("coordinates"),
                 "0.000001,0.000001,0\n");
    EXPECT_EQ(test::DataRows(kml.placemarks[0].child("ExtendedData")),
              "Start Time=3001/1/1\n8:59:59;End Time=3001/1/1\n8:59:59;Data Distance=1 seconds;");
}

// Names holding &, < and ]]> must read back unchanged, so the writer escapes them. "]]>" would end
// a CDATA section early if the name were wrapped in one.
TEST_F(KmlDocument, TrackNameIsEscapedText) {
    for (const char* name : {"a&b.LOG", "a<b.LOG", "x]]>y.LOG"}) {
        const std::string trackName = TrackName(std::string(name) + ".kml", kLangIdEnglishUs);
        test::ParsedKml kml;
        test::Parse(test::KmlTextOf(EncodeLog(HeaderAt(2013, 6, 1, 12, 0, 0, 1), {}), trackName),
                    kml);
        ASSERT_EQ(kml.placemarks.size(), 1u);
        EXPECT_EQ(kml.placemarks[0].child_value("name"), std::string(name) + ".kml Path");
    }
}

// A test double that appends every host passed to CanConnect to asked, in call order, and gives
// the same fixed answer to every call.
class RecordingReachability final : public IconReachability {
  public:
    explicit RecordingReachability(bool answer) : answer_(answer) {}
    bool CanConnect(std::string_view host) override {
        asked.emplace_back(host);
        return answer_;
    }
    std::vector<std::string> asked;

  private:
    bool answer_;
};

// ChooseIcons asks about a host once per icon, three times even when every answer is no. When the
// host answers it takes the alternative image for that icon; otherwise it falls back to the marker
// host's dot and pin images.
TEST_F(KmlDocument, IconsPreferredWhenTheirServerAnswers) {
    struct Case {
        bool reachable;
        KmlIcons icons;
    };
    const std::string palette = "http://" + std::string(kPaletteIconHost);
    const std::string marker = "http://" + std::string(kMarkerIconHost);
    const Case cases[] = {
        {false,
         {marker + "/intl/en_us/mapfiles/ms/icons/blue-dot.png",
          marker + "/intl/en_us/mapfiles/ms/icons/ylw-pushpin.png",
          marker + "/intl/en_us/mapfiles/ms/icons/blue-pushpin.png"}},
        {true,
         {marker + "/intl/en_us/mapfiles/ms/icons/info.png",
          palette + "/mapfiles/kml/pal4/icon24.png", palette + "/mapfiles/kml/pal4/icon25.png"}},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case, so asked holds only this case's calls.
        RecordingReachability recorder(c.reachable);
        const KmlIcons icons = ChooseIcons(recorder);
        EXPECT_EQ(icons.blueDot, c.icons.blueDot);
        EXPECT_EQ(icons.yellowPushpin, c.icons.yellowPushpin);
        EXPECT_EQ(icons.bluePushpin, c.icons.bluePushpin);
        // Checked in the order blue pin, yellow pin, blue dot.
        EXPECT_EQ(recorder.asked, (std::vector<std::string>{std::string(kPaletteIconHost),
                                                            std::string(kPaletteIconHost),
                                                            std::string(kMarkerIconHost)}));
    }
}

// A long log is formatted on a second thread while the first writes: a write that fails, or a
// cancel request, still ends the conversion at once, with its cause and without a file.
class FailsAfter final : public ByteSink {
  public:
    // bytes is the budget: writes succeed while their running total stays within it.
    explicit FailsAfter(std::size_t bytes) : left_(bytes) {}
    // A write larger than the remaining budget fails with "disk full" and sets failed. Every later
    // call also fails and is counted in writesAfterFailing, which the test expects to stay at
    // zero. With a budget of 0 the first non-empty write fails, while an empty write always
    // succeeds before a failure.
    bool Write(std::span<const uint8_t> bytes, std::string& error) override {
        if (failed) ++writesAfterFailing;
        if (failed || bytes.size() > left_) {
            failed = true;
            error = "disk full";
            return false;
        }
        // Only a successful write uses up the budget.
        left_ -= bytes.size();
        return true;
    }
    bool failed = false;
    int writesAfterFailing = 0;

  private:
    std::size_t left_;
};

// Context for the conversion's progress callback: each report is counted and requests
// cancellation, so cancellation is asked for at the first report.
struct CancelAtFirstReport {
    CancelRequest cancel;
    int reports = 0;
    // A static function taking a void* context fits the progress and progressContext pair; the
    // code and text arguments are ignored.
    static void Report(void* context, int32_t, const char*) {
        auto& self = *static_cast<CancelAtFirstReport*>(context);
        ++self.reports;
        self.cancel.Request();
    }
};

// Budgets of 0, 100,000 and 20,000,000 bytes let the failure happen at the first write or later in
// the document. In every case Finish must return false with the sink's message, and no write may
// follow the failure. Then a cancel requested at the first progress report must stop the
// conversion after that one report and leave the folder empty.
TEST(LongLogKml, AWriteFailureOrACancelEndsItAtOnce) {
    test::ScopedTimeZone zone("Asia/Tokyo");
    const std::vector<uint8_t> day = MakeSyntheticTrip(3, 40'000, 1);
    std::string error;
    // Open returns an empty result and fills error when the bytes are not a readable log.
    const auto image = GpsLogImage::Open(day, error);
    ASSERT_TRUE(image) << error;
    OfflineIconReachability offline;
    for (const std::size_t failAfter :
         {std::size_t{0}, std::size_t{100'000}, std::size_t{20'000'000}}) {
        FailsAfter sink(failAfter);
        KmlStream out(sink);
        // The outcome is read from out.Finish, not from this call.
        WriteKmlDocument(*image, "day.LOG.kml Path", ChooseIcons(offline), out);
        EXPECT_FALSE(out.Finish(error)) << failAfter;
        EXPECT_EQ(error, "disk full") << failAfter;
        EXPECT_TRUE(sink.failed) << failAfter;
        EXPECT_EQ(sink.writesAfterFailing, 0) << failAfter;
    }

    test::TempDir dir;
    CancelAtFirstReport watcher;
    ConversionWatch watch;
    // The flag the conversion checks is the one the callback sets, so the first report's request
    // reaches it.
    watch.cancel = &watcher.cancel;
    watch.progress = CancelAtFirstReport::Report;
    watch.progressContext = &watcher;
    const FileConversion result = ConvertLogToKmlFile(day, dir.str(), "day.LOG", offline, watch);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(watcher.reports, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// CachedIconReachability passes each distinct host to the wrapped object once and answers repeats
// itself. Five calls over two hosts reach the recorder twice, in first-seen order, and repeats
// keep the recorded answer.
TEST(IconReachability, EachHostAskedOncePerCache) {
    RecordingReachability recorder(true);
    CachedIconReachability cached(recorder);
    for (const char* host : {"a.example", "b.example", "a.example", "b.example", "a.example"}) {
        EXPECT_TRUE(cached.CanConnect(host));
    }
    EXPECT_EQ(recorder.asked, (std::vector<std::string>{"a.example", "b.example"}));
}

}  // namespace
}  // namespace kvd
