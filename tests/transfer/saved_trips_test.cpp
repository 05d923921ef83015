// The trips the record of saved logs notes: they read back exactly, older layouts still read
// (and gain trips without losing what they held), and a trip field that does not read marks
// the record damaged, as any other line that does not.
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"
#include "transfer/saved_logs.h"

namespace kvd {
namespace {

using test::Bytes;

std::string TripRecordWithEnd(std::string text) {
    char end[32];
    std::snprintf(end, sizeof end, "end %016llx\n",
                  static_cast<unsigned long long>(LogContentHash(Bytes(text))));
    return text + end;
}

std::string TripHashText(std::string_view bytes) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(LogContentHash(Bytes(bytes))));
    return text;
}

TripSummary NotedTrip() {
    TripSummary trip;
    trip.facts = {1'377'246'060, 1'377'249'660, 3601, 3580, 3, 45'678.0471, 3000, 87.35};
    trip.outline = {{35.681234, 139.767123, false},
                    {35.690001, 139.700002, false},
                    {35.700003, 139.650004, true}};
    return trip;
}

TEST(SavedTrips, ATripAndItsOutlineReadBackAsNoted) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    const TripSummary trip = NotedTrip();
    ASSERT_TRUE(
        record.Add("0601.LOG", Bytes("trip one"), error, {}, {{"0601.LOG.kml", 7, 120, 5}}, &trip))
        << error;
    ASSERT_TRUE(record.Add("0602.LOG", Bytes("trip two"), error)) << error;  // no trip known
    const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(again.Entries(), record.Entries());
    const SavedLogEntry* noted = again.Find("0601.LOG", 8);
    ASSERT_NE(noted, nullptr);
    ASSERT_TRUE(noted->trip.has_value());
    TripFacts expected = trip.facts;
    expected.distanceMetres = 45'678.0;  // kept to a tenth of a metre
    EXPECT_EQ(*noted->trip, expected);
    EXPECT_EQ(noted->outline, trip.outline);
    EXPECT_FALSE(again.Find("0602.LOG", 8)->trip.has_value());
    EXPECT_EQ(again.Find("0603.LOG", 8), nullptr);
    // Noting the same log again changes nothing: no needless rewrite of an equal line.
    const std::string before = test::ReadText(dir.path() / kSavedLogsFileName);
    ASSERT_TRUE(record.Add("0601.LOG", Bytes("trip one"), error, {}, {}, &trip)) << error;
    EXPECT_EQ(test::ReadText(dir.path() / kSavedLogsFileName), before);
}

// Each earlier layout reads as before; noting a trip in it keeps every line and stamp it had.
TEST(SavedTrips, OlderLayoutsReadAndGainTrips) {
    const std::string one = TripHashText("trip one");
    const struct {
        const char* layout;
        std::string text;
        std::optional<uint64_t> stampedSize;
    } kRecords[] = {
        {"first", "kvd2730 saved logs 1\n8 " + one + " 0601.LOG\n", std::nullopt},
        {"second",
         "kvd2730 saved logs 2\n8 " + one + " kml,gpx 0601.LOG\t" + std::string(16, 'a') +
             " 0601.LOG.kml\n",
         std::nullopt},
        {"third",
         "kvd2730 saved logs 3\n8 " + one + " kml 0601.LOG\t" + std::string(16, 'a') +
             " 120 99 0601.LOG.kml\n",
         120},
    };
    for (const auto& record : kRecords) {
        SCOPED_TRACE(record.layout);
        test::TempDir dir;
        test::WriteBytes(dir.path() / kSavedLogsFileName, Bytes(TripRecordWithEnd(record.text)));
        std::string error;
        SavedLogRecord loaded = SavedLogRecord::Load(dir.path(), error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(loaded.Entries().size(), 1u);
        const SavedLogEntry old = loaded.Entries()[0];
        EXPECT_FALSE(old.trip.has_value());

        const TripSummary trip = NotedTrip();
        ASSERT_TRUE(loaded.Add("0602.LOG", Bytes("trip two"), error, {}, {}, &trip)) << error;
        const std::string text = test::ReadText(dir.path() / kSavedLogsFileName);
        EXPECT_TRUE(text.starts_with("kvd2730 saved logs 4\n")) << text;
        const SavedLogRecord again = SavedLogRecord::Load(dir.path(), error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(again.Entries().size(), 2u);
        EXPECT_EQ(again.Entries()[0], old);
        if (!old.files.empty()) {
            EXPECT_EQ(again.Entries()[0].files[0].size, record.stampedSize);
        }
        EXPECT_TRUE(again.Entries()[1].trip.has_value());
        EXPECT_EQ(again.Entries()[1].hash, LogContentHash(Bytes("trip two")));
    }
}

TEST(SavedTrips, ATripFieldThatDoesNotReadIsDamage) {
    const std::string line = "8 " + TripHashText("trip one") + " kml 0601.LOG";
    const std::string kBad[] = {
        "\t@trip 100 200 3",                                       // fields missing
        "\t@trip 100 200 3 3 1 nan 5 6.0",                         // not a number
        "\t@trip 100 200 3 3 1 -5.0 5 6.0",                        // a negative distance
        "\t@trip 100 200 3 3 1 1e300 5 6.0",                       // past any trip
        "\t@trip 200 100 3 3 1 5.0 5 6.0",                         // ends before it starts
        "\t@trip 100 200 3 3 1 5.0 500 6.0",                       // moves longer than it lasts
        "\t@trip 100 200 3 9 1 5.0 5 6.0",                         // more valid fixes than fixes
        "\t@trip 100 200 3 3 1 5.0 5 6.0\t@outline 35.1,139.2 x",  // a point that is none
        "\t@trip 100 200 3 3 1 5.0 5 6.0\t@outline 135.1,139.2",   // a latitude past the pole
        "\t@outline 35.1,139.2",                                   // an outline without its trip
        "\t@speed 12",                                             // a field of no known kind
    };
    for (const std::string& bad : kBad) {
        SCOPED_TRACE(bad);
        test::TempDir dir;
        test::WriteBytes(dir.path() / kSavedLogsFileName,
                         Bytes(TripRecordWithEnd("kvd2730 saved logs 4\n" + line + bad + "\n")));
        std::string damage;
        EXPECT_TRUE(SavedLogRecord::Load(dir.path(), damage).Entries().empty());
        EXPECT_NE(damage.find("a line of it cannot be read"), std::string::npos) << damage;
    }
    // The same line with a sound trip reads.
    test::TempDir dir;
    test::WriteBytes(dir.path() / kSavedLogsFileName,
                     Bytes(TripRecordWithEnd("kvd2730 saved logs 4\n" + line +
                                             "\t@trip 100 200 3 3 1 5.0 5 6.0\t@outline 35.1,139.2 "
                                             "/35.2,139.3\n")));
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(dir.path(), damage);
    EXPECT_EQ(damage, "");
    ASSERT_EQ(record.Entries().size(), 1u);
    EXPECT_EQ(record.Entries()[0].outline.size(), 2u);
    EXPECT_TRUE(record.Entries()[0].outline[1].gapBefore);
}

}  // namespace
}  // namespace kvd
