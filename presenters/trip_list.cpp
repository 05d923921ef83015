/*
 * Turns what the folder's record notes of each log into the list's trip texts, a display order for
 * a clicked column, and a track picture. SortedRowOrder gets one SortKey per row from KeyOf, then
 * stable-sorts slot indices with them. MakeOutlinePicture fits the track's latitude and longitude
 * into a unit square that OutlinePicture::InPane later scales into a pane.
 */
#include "presenters/trip_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvd {
namespace {

// A row's value in a column, ready to compare; none where the row has none.
struct SortKey {
    // Set for the numeric columns; only the Name column fills text instead.
    std::optional<double> number;
    std::string text;
};

SortKey KeyOf(const RowEntry& row, bool isNew, const std::optional<TripFacts>& trip,
              ListColumn column) {
    switch (column) {
        case ListColumn::Name:
            return {std::nullopt, row.name};
        case ListColumn::Size:
            // A negative size counts as no value, so that row sorts last.
            return {row.size < 0 ? std::nullopt : std::optional<double>(row.size), {}};
        case ListColumn::New:
            return {isNew ? 0.0 : 1.0, {}};  // ascending: the new ones first
        case ListColumn::Start:
            // Without a valid fix the start has no value, just as TripTextsOf leaves its start
            // text empty.
            if (!trip || trip->validFixes == 0) return {};
            return {static_cast<double>(trip->start), {}};
        case ListColumn::Duration:
            if (!trip) return {};
            return {static_cast<double>(trip->DurationSeconds()), {}};
        case ListColumn::Distance:
            if (!trip) return {};
            return {trip->distanceMetres, {}};
    }
    return {};
}

}  // namespace

TripTexts TripTextsOf(const std::optional<TripFacts>& trip, const TimeZone& zone) {
    if (!trip) return {};
    return {trip->validFixes > 0 ? ShortLocalTimeText(trip->start, zone) : std::string(),
            TripDurationText(trip->DurationSeconds()), TripDistanceText(trip->distanceMetres)};
}

std::vector<int> SortedRowOrder(const std::vector<RowEntry>& rows, const std::vector<bool>& isNew,
                                const std::vector<std::optional<TripFacts>>& trips,
                                ListColumn column, bool ascending) {
    const bool textual = column == ListColumn::Name;
    std::vector<SortKey> keys;
    for (std::size_t k = 0; k < rows.size(); ++k)
        keys.push_back(KeyOf(rows[k], k < isNew.size() && isNew[k],
                             k < trips.size() ? trips[k] : std::nullopt, column));
    // Invalid rows never have a key; for Name every valid row has one, even with an empty name.
    const auto hasKey = [&](int row) {
        const auto k = static_cast<std::size_t>(row);
        return !rows[k].invalid && (textual || keys[k].number.has_value());
    };
    std::vector<int> order(rows.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    // Descending flips the comparison rather than reversing the result, so equal keys keep the
    // device's order both ways.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool aHas = hasKey(a), bHas = hasKey(b);
        // Sizes 5, -1, 3 give the order 2, 0, 1 ascending and 0, 2, 1 descending: the row without
        // a value stays last.
        if (aHas != bHas) return aHas;  // rows without a value last, whichever way
        if (!aHas) return false;
        const SortKey& ka = keys[static_cast<std::size_t>(a)];
        const SortKey& kb = keys[static_cast<std::size_t>(b)];
        if (textual) return ascending ? ka.text < kb.text : kb.text < ka.text;
        return ascending ? *ka.number < *kb.number : *kb.number < *ka.number;
    });
    return order;
}

OutlinePicture MakeOutlinePicture(const std::vector<OutlinePoint>& outline) {
    OutlinePicture picture;
    if (outline.empty()) return picture;
    // Equirectangular about the track's middle latitude: true to shape for a trip's extent.
    double south = outline.front().latitude, north = south;
    double west = outline.front().longitude, east = west;
    for (const OutlinePoint& p : outline) {
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
        west = std::min(west, p.longitude);
        east = std::max(east, p.longitude);
    }
    // Longitude shrinks by the cosine of the middle latitude: at 60 degrees, one degree east
    // counts as half a degree north.
    const double xScale = std::cos((south + north) / 2.0 * std::numbers::pi / 180.0);
    const double width = (east - west) * xScale, height = north - south;
    const double span = std::max(width, height);
    // A track that never moved is a point in the middle.
    const double unit = span > 0.0 ? 1.0 / span : 0.0;
    // The shorter side is centred: a width of 0.5 against a height of 1 gives an xOffset of 0.25.
    const double xOffset = (1.0 - width * unit) / 2.0, yOffset = (1.0 - height * unit) / 2.0;
    for (std::size_t k = 0; k < outline.size(); ++k) {
        const OutlinePoint& p = outline[k];
        // A gap starts a new polyline; the first point always starts one, so lines.back() exists.
        if (k == 0 || p.gapBefore) picture.lines.emplace_back();
        picture.lines.back().push_back({xOffset + (p.longitude - west) * xScale * unit,
                                        yOffset + (north - p.latitude) * unit});
    }
    picture.start = picture.lines.front().front();
    picture.end = picture.lines.back().back();
    return picture;
}

OutlinePicture::Point OutlinePicture::InPane(const Point& point, double width, double height,
                                             double margin) const {
    // The largest square inside the margins, never negative: 300 by 200 with a margin of 8 gives
    // side 184, placed at 58 and 8.
    const double side = std::max(0.0, std::min(width, height) - 2.0 * margin);
    return {(width - side) / 2.0 + point.x * side, (height - side) / 2.0 + point.y * side};
}

}  // namespace kvd
