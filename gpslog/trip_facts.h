// What a log holds as a trip: when it starts and ends, how long and how far it went, how fast,
// and into how many segments losses of signal cut it; and a simplified outline of its track
// small enough to keep in a folder's record and draw in a window. Worked out in one pass over
// the fixes, from a log read in place or from the bytes of a log file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpslog/time_zone.h"

namespace kvd {

class GpsLogImage;
struct GpsFix;
struct GpsLog;

// Below this speed (km/h, the device's unit) a step between two fixes counts as standing: it is
// under walking pace and above the speed a receiver standing still reports as its fix wanders.
inline constexpr double kMovingSpeedKmh = 3.0;

struct TripFacts {
    // The first and the last fix with a position, in seconds since the epoch; with no such
    // fix, both are the log's start.
    int64_t start = 0;
    int64_t end = 0;
    uint64_t fixes = 0;       // every fix of the log, those without a position included
    uint64_t validFixes = 0;  // those with a position
    // The segments of the track as the GPX document draws them (see TrackSegmenter): none
    // without a valid fix, else one more than the losses of signal between them.
    uint32_t segments = 0;
    double distanceMetres = 0.0;  // great-circle, summed over consecutive fixes with a position
    int64_t movingSeconds = 0;    // the steps between them at kMovingSpeedKmh or faster
    double topSpeedKmh = 0.0;     // the highest speed a fix with a position reports

    int64_t DurationSeconds() const { return end - start; }
    // The losses of signal: segments after the first.
    uint32_t Gaps() const { return segments > 0 ? segments - 1 : 0; }
    // Distance over moving time, as a trip computer shows it; 0 when it never moved.
    double AverageSpeedKmh() const;

    bool operator==(const TripFacts&) const = default;
};

// Whether facts read from elsewhere (a record) are what a log can give: times a log can hold,
// in order, and numbers far short of where printing them at a fixed number of decimals would
// lose their meaning.
bool CouldComeFromALog(const TripFacts& trip);

// A point of a track outline, in degrees; gapBefore: the signal was lost between the point
// before it and this one, so a picture should not draw that stretch as a route.
struct OutlinePoint {
    double latitude = 0.0;
    double longitude = 0.0;
    bool gapBefore = false;

    bool operator==(const OutlinePoint&) const = default;
};

// At most this many points are kept of a track: enough for a picture a few hundred pixels
// wide, and a few kilobytes per log in a folder's record.
inline constexpr std::size_t kOutlinePointBudget = 256;

// The facts and, when outlineBudget is not 0, the outline of a log: the points with a position,
// thinned to at most outlineBudget points by Douglas-Peucker (the points that stray farthest
// from the line are kept first; the first and the last always). The log's cancel request, if
// any, ends the pass early.
struct TripSummary {
    TripFacts facts;
    std::vector<OutlinePoint> outline;
};
TripSummary SummarizeTrip(const GpsLogImage& log, std::size_t outlineBudget = 0);
inline TripFacts ComputeTripFacts(const GpsLogImage& log) { return SummarizeTrip(log).facts; }
TripFacts ComputeTripFacts(const GpsLog& log);

// The same of a log file's bytes; no value and error set when they are not a log. Its start
// is read as a local time of zone, as a conversion reads it.
std::optional<TripSummary> SummarizeTrip(std::span<const uint8_t> data, const TimeZone& zone,
                                         std::string& error,
                                         std::size_t outlineBudget = kOutlinePointBudget);

// Where the track is cut into segments: at a fix without a position, and where more than
// kIntervalsWithinSegment intervals lie between two fixes. The GPX writer, the trip facts and
// any other format that draws segments ask this one rule.
class TrackSegmenter {
  public:
    static constexpr int64_t kIntervalsWithinSegment = 3;

    explicit TrackSegmenter(int32_t interval) : widestStep_(kIntervalsWithinSegment * interval) {}

    // Feeds the fixes in order. A fix without a position gives None; a fix with one gives
    // First for the track's first point, NewSegment where a segment starts after a loss of
    // signal, Same otherwise.
    enum class Step { None, First, Same, NewSegment };
    Step Next(const GpsFix& fix);

  private:
    int64_t widestStep_;
    bool pointSeen_ = false;
    bool signalLost_ = false;
    int64_t previousTime_ = 0;
};

// Great-circle distance in metres between two positions in degrees (mean earth radius).
double GreatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// Texts of the facts for tables and JSON, the same in every program.
// "2013-08-23T17:21:05+09:00": the instant as zone's local time, ISO 8601 with its offset.
std::string IsoLocalTimeText(int64_t time, const TimeZone& zone);
// "2013-08-23 17:21": for a list.
std::string ShortLocalTimeText(int64_t time, const TimeZone& zone);
// "1:02:05" (hours, minutes, seconds).
std::string TripDurationText(int64_t seconds);
// "12.34 km" (two decimals below 100 km, one above).
std::string TripDistanceText(double metres);

}  // namespace kvd
