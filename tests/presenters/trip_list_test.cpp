// The trip list's order and the outline's picture, without a window.
#include "presenters/trip_list.h"

#include <gtest/gtest.h>

namespace kvd {
namespace {

TripFacts TripOf(int64_t start, int64_t seconds, double metres) {
    TripFacts trip;
    trip.start = start;
    trip.end = start + seconds;
    trip.fixes = trip.validFixes = 2;
    trip.segments = 1;
    trip.distanceMetres = metres;
    return trip;
}

// Slots: 0 new (no trip), 1 and 2 saved, 3 empty, 4 saved with the same distance as 1.
TEST(TripList, SortsByEachColumnWithRowsWithoutAValueLast) {
    const std::vector<RowEntry> rows{
        {"C.LOG", 30, false}, {"A.LOG", 10, false}, {"B.LOG", 20, false}, {}, {"D.LOG", 5, false}};
    const std::vector<bool> isNew{true, false, false, false, false};
    const std::vector<std::optional<TripFacts>> trips{std::nullopt, TripOf(300, 50, 900.0),
                                                      TripOf(100, 70, 400.0), std::nullopt,
                                                      TripOf(200, 60, 900.0)};
    const struct {
        ListColumn column;
        bool ascending;
        std::vector<int> order;
    } kCases[] = {
        {ListColumn::Name, true, {1, 2, 0, 4, 3}},
        {ListColumn::Name, false, {4, 0, 2, 1, 3}},
        {ListColumn::Size, true, {4, 1, 2, 0, 3}},
        {ListColumn::New, true, {0, 1, 2, 4, 3}},
        {ListColumn::Start, true, {2, 4, 1, 0, 3}},
        {ListColumn::Start, false, {1, 4, 2, 0, 3}},
        {ListColumn::Duration, true, {1, 4, 2, 0, 3}},
        // Equal distances keep the device's order, either way.
        {ListColumn::Distance, true, {2, 1, 4, 0, 3}},
        {ListColumn::Distance, false, {1, 4, 2, 0, 3}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.column) * 2 + (c.ascending ? 0 : 1));
        EXPECT_EQ(SortedRowOrder(rows, isNew, trips, c.column, c.ascending), c.order);
    }
}

TEST(TripList, TextsAreEmptyWithoutATripAndWithoutAPosition) {
    EXPECT_EQ(TripTextsOf(std::nullopt, TimeZone::Fixed(0)), TripTexts{});
    EXPECT_EQ(TripTextsOf(TripOf(1'377'246'060, 3725, 12'345.0), TimeZone::Fixed(9 * 3600)),
              (TripTexts{"2013-08-23 17:21", "1:02:05", "12.35 km"}));
    TripFacts nowhere = TripOf(0, 0, 0.0);
    nowhere.validFixes = 0;
    EXPECT_EQ(TripTextsOf(nowhere, TimeZone::Fixed(0)).start, "");
}

// A track twice as wide as it is high at the equator spans the square across and sits in the
// middle of its height; a gap starts a new line; the pane keeps the proportions.
TEST(TripList, ThePictureKeepsTheTracksShapeAndItsGaps) {
    const OutlinePicture picture = MakeOutlinePicture(
        {{0.0, 0.0, false}, {0.0, 2.0, false}, {1.0, 2.0, true}, {1.0, 1.0, false}});
    ASSERT_EQ(picture.lines.size(), 2u);
    EXPECT_EQ(picture.lines[0].size(), 2u);
    EXPECT_EQ(picture.lines[1].size(), 2u);
    EXPECT_NEAR(picture.start.x, 0.0, 1e-4);
    EXPECT_NEAR(picture.start.y, 0.75, 1e-4);
    EXPECT_NEAR(picture.lines[0][1].x, 1.0, 1e-4);
    EXPECT_NEAR(picture.lines[1][0].y, 0.25, 1e-4);
    EXPECT_NEAR(picture.end.x, 0.5, 1e-4);

    // In a 300 x 200 pane with a 10-pixel margin: a 180-pixel square in the middle.
    const OutlinePicture::Point corner = picture.InPane({1.0, 1.0}, 300, 200, 10);
    EXPECT_DOUBLE_EQ(corner.x, 240.0);
    EXPECT_DOUBLE_EQ(corner.y, 190.0);
    EXPECT_DOUBLE_EQ(picture.InPane({0.0, 0.0}, 300, 200, 10).x, 60.0);

    // A log that never moved is a point in the middle; no points, no picture.
    const OutlinePicture still = MakeOutlinePicture({{35.0, 139.0, false}, {35.0, 139.0, false}});
    EXPECT_EQ(still.start, (OutlinePicture::Point{0.5, 0.5}));
    EXPECT_TRUE(MakeOutlinePicture({}).Empty());
}

}  // namespace
}  // namespace kvd
