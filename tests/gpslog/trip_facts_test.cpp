// The trip facts and outline of a log: the segments agree with the GPX document's, whatever
// the trip; the outline keeps to its budget, starts and ends where the track does, and marks
// the losses of signal it passes over.
#include "gpslog/trip_facts.h"

#include <gtest/gtest.h>

#include "common/text_sink.h"
#include "gpslog/gps_log_image.h"
#include "gpslog/gpx_document.h"
#include "gpslog_test_support.h"
#include "test_support.h"

namespace kvd {
namespace {

std::size_t Occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::string GpxTextOf(const GpsLogImage& log) {
    test::MemorySink sink;
    TextSink out(sink, TextEncoding::Utf8);
    WriteGpxDocument(log, "trip", out);
    std::string error;
    EXPECT_TRUE(out.Finish(error)) << error;
    return {sink.bytes().begin(), sink.bytes().end()};
}

// Synthetic trips have tunnels (runs of blocks without a position) at places the seed picks.
TEST(TripFacts, SegmentsAreTheGpxDocumentsSegments) {
    for (const uint64_t seed : {1u, 7u, 42u, 99u}) {
        SCOPED_TRACE(seed);
        const std::vector<uint8_t> bytes = MakeSyntheticTrip(seed, 20000, 1);
        std::string error;
        const std::optional<GpsLogImage> log = GpsLogImage::Open(bytes, error, TimeZone::Fixed(0));
        ASSERT_TRUE(log) << error;
        const TripFacts facts = ComputeTripFacts(*log);
        const std::string gpx = GpxTextOf(*log);
        EXPECT_EQ(facts.segments, Occurrences(gpx, "<trkseg>"));
        EXPECT_EQ(facts.validFixes, Occurrences(gpx, "<trkpt "));
        EXPECT_EQ(facts.fixes, log->FixCount());
        EXPECT_GT(facts.Gaps(), 0u);  // the trip has tunnels: the cases that matter
        // The log read whole into memory gives the same facts.
        GpsLog whole;
        ASSERT_EQ(ReadGpsLog(whole, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
        const TripFacts fromWhole = ComputeTripFacts(whole);
        EXPECT_EQ(fromWhole.segments, facts.segments);
        EXPECT_DOUBLE_EQ(fromWhole.distanceMetres, facts.distanceMetres);
    }
}

TEST(TripFacts, TheOutlineKeepsItsBudgetEndsAndGaps) {
    const std::vector<uint8_t> bytes = MakeSyntheticTrip(7, 20000, 1);
    std::string error;
    const std::optional<TripSummary> trip =
        SummarizeTrip(bytes, TimeZone::Fixed(0), error, kOutlinePointBudget);
    ASSERT_TRUE(trip) << error;
    ASSERT_GT(trip->facts.validFixes, kOutlinePointBudget);
    ASSERT_EQ(trip->outline.size(), kOutlinePointBudget);

    std::vector<GpsFix> valid;
    std::optional<GpsLogImage> log = GpsLogImage::Open(bytes, error, TimeZone::Fixed(0));
    log->ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (fix.valid != 0) valid.push_back(fix);
    });
    EXPECT_EQ(trip->outline.front().latitude, valid.front().latitude);
    EXPECT_EQ(trip->outline.back().longitude, valid.back().longitude);
    // Every point kept is a fix of the track, and a gap the outline passes over is marked.
    std::size_t marked = 0;
    for (const OutlinePoint& point : trip->outline) marked += point.gapBefore ? 1 : 0;
    EXPECT_GT(marked, 0u);
    EXPECT_LE(marked, trip->facts.Gaps());

    // A short track is kept whole; no outline was asked for, none is made.
    const std::optional<TripSummary> small =
        SummarizeTrip(MakeSyntheticTrip(7, 100, 1), TimeZone::Fixed(0), error);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->outline.size(), small->facts.validFixes);
    EXPECT_TRUE(SummarizeTrip(*log).outline.empty());
    EXPECT_FALSE(
        SummarizeTrip(test::Bytes("<?xml version=\"1.0\"?><gpx/>"), TimeZone::Fixed(0), error));
    EXPECT_NE(error.find("not a KVD-2730 log"), std::string::npos) << error;
}

// The outline keeps the corners of a track first: an L-shaped track with a budget of three
// is its two ends and its corner.
TEST(TripFacts, TheOutlineKeepsTheCornerOfAnL) {
    std::vector<FixBlock> fixes;
    for (uint32_t k = 0; k <= 50; ++k)
        fixes.push_back({35'000'000 + 100 * k, 139'000'000, 4000, 0, 0, 1});
    for (uint32_t k = 1; k <= 50; ++k)
        fixes.push_back({35'005'000, 139'000'000 + 100 * k, 4000, 0, 0, 1});
    std::string error;
    const std::optional<TripSummary> trip =
        SummarizeTrip(EncodeLog({1, 2013, 8, 23, 17, 21, 0}, fixes), TimeZone::Fixed(0), error, 3);
    ASSERT_TRUE(trip) << error;
    ASSERT_EQ(trip->outline.size(), 3u);
    EXPECT_DOUBLE_EQ(trip->outline[1].latitude, 35.005);
    EXPECT_DOUBLE_EQ(trip->outline[1].longitude, 139.0);
}

TEST(TripFacts, TextsAsListsShowThem) {
    EXPECT_EQ(TripDurationText(3725), "1:02:05");
    EXPECT_EQ(TripDurationText(0), "0:00:00");
    EXPECT_EQ(TripDistanceText(12'345.0), "12.35 km");
    EXPECT_EQ(TripDistanceText(123'456.0), "123.5 km");
    EXPECT_EQ(IsoLocalTimeText(1'377'246'060, TimeZone::Fixed(9 * 3600)),
              "2013-08-23T17:21:00+09:00");
    EXPECT_EQ(IsoLocalTimeText(1'377'246'060, TimeZone::Fixed(0)), "2013-08-23T08:21:00Z");
    EXPECT_EQ(ShortLocalTimeText(1'377'246'060, TimeZone::Fixed(-3 * 3600 - 1800)),
              "2013-08-23 04:51");
}

}  // namespace
}  // namespace kvd
