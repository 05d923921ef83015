/*
 * Formats the trip facts of one log in two ways: a fixed-width text row whose columns line up
 * under TripColumnHeadings, and the same facts as JSON members. A log without a valid fix shows
 * "-" or null for its start and end. A missing trip becomes a row of spaces as wide as the
 * headings.
 */
#include "cli/trip_columns.h"

#include <cstdio>

#include "cli/json_text.h"

namespace kvd::cli {
namespace {

// Fixed field widths give every row, headings included, the same columns. A value wider than its
// field pushes the rest of the row to the right.
constexpr const char* kTripRowFormat = "%-16s  %-16s  %9s  %11s  %9s  %6s  %6s  %6s  %4s";

std::string TripRow(const std::string& start, const std::string& end, const std::string& duration,
                    const std::string& distance, const std::string& moving,
                    const std::string& average, const std::string& top, const std::string& fixes,
                    const std::string& gaps) {
    // snprintf cuts a row longer than 255 characters short rather than writing past row.
    char row[256];
    std::snprintf(row, sizeof row, kTripRowFormat, start.c_str(), end.c_str(), duration.c_str(),
                  distance.c_str(), moving.c_str(), average.c_str(), top.c_str(), fixes.c_str(),
                  gaps.c_str());
    return row;
}

std::string TripDecimalText(double value, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string TripColumnHeadings() {
    return TripRow("start", "end", "duration", "distance", "moving", "avg", "top", "fixes", "gaps");
}

std::string TripColumns(const TripFacts* trip, const TimeZone& zone) {
    // A row of blanks as wide as the headings keeps any text that follows aligned when there is no
    // trip.
    if (trip == nullptr) return std::string(TripColumnHeadings().size(), ' ');
    // Without a valid fix, start and end are not shown, but durations, distance and counts still
    // are.
    const bool positioned = trip->validFixes > 0;
    return TripRow(positioned ? ShortLocalTimeText(trip->start, zone) : "-",
                   positioned ? ShortLocalTimeText(trip->end, zone) : "-",
                   TripDurationText(trip->DurationSeconds()),
                   TripDistanceText(trip->distanceMetres), TripDurationText(trip->movingSeconds),
                   TripDecimalText(trip->AverageSpeedKmh(), "%.1f"),
                   TripDecimalText(trip->topSpeedKmh, "%.1f"), std::to_string(trip->fixes),
                   std::to_string(trip->Gaps()));
}

// Returns the members without surrounding braces, so a caller can add its own. Distance keeps one
// decimal and speeds keep two.
std::string TripJsonMembers(const TripFacts& trip, const TimeZone& zone) {
    const bool positioned = trip.validFixes > 0;
    std::string out;
    // JsonString quotes the time while null stays bare, so the member is valid JSON either way.
    out += "\"start\": " + (positioned ? JsonString(IsoLocalTimeText(trip.start, zone)) : "null");
    out += ", \"end\": " + (positioned ? JsonString(IsoLocalTimeText(trip.end, zone)) : "null");
    out += ", \"duration_s\": " + std::to_string(trip.DurationSeconds());
    out += ", \"distance_m\": " + TripDecimalText(trip.distanceMetres, "%.1f");
    out += ", \"moving_s\": " + std::to_string(trip.movingSeconds);
    out += ", \"average_kmh\": " + TripDecimalText(trip.AverageSpeedKmh(), "%.2f");
    out += ", \"top_kmh\": " + TripDecimalText(trip.topSpeedKmh, "%.2f");
    out += ", \"fixes\": " + std::to_string(trip.fixes);
    out += ", \"valid_fixes\": " + std::to_string(trip.validFixes);
    out += ", \"segments\": " + std::to_string(trip.segments);
    out += ", \"gaps\": " + std::to_string(trip.Gaps());
    return out;
}

}  // namespace kvd::cli
