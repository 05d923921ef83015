/*
 * Works out a trip's facts and, on request, its outline in one pass over a log's fixes in file
 * order. Each entry point feeds the fixes to a TripFactsBuilder. Its TrackSegmenter labels each
 * fix as having no position, being the first point, continuing the segment, or starting a new one.
 * The builder then adds distance, moving time and top speed for each step between positioned
 * fixes, and can collect those fixes as points for SimplifyOutline to thin to a budget. The
 * remaining functions turn times, durations and distances into text.
 */
#include "gpslog/trip_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <queue>

#include "gpslog/gps_log_image.h"
#include "gpslog/local_time.h"

namespace kvd {
namespace {

constexpr double kEarthRadiusMetres = 6'371'008.8;  // the mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Sums the facts fix by fix, in file order.
class TripFactsBuilder {
  public:
    // Start and end both begin at the log's start, so a log without any positioned fix reports a
    // duration of 0.
    TripFactsBuilder(int64_t logStart, int32_t interval) : segmenter_(interval) {
        facts_.start = facts_.end = logStart;
    }

    // points, when given, receives each fix with a position.
    void Add(const GpsFix& fix, std::vector<OutlinePoint>* points) {
        ++facts_.fixes;
        const TrackSegmenter::Step step = segmenter_.Next(fix);
        // A fix without a position counts only in fixes and leaves previous_ alone, so the next
        // step is measured from the last positioned fix.
        if (step == TrackSegmenter::Step::None) return;
        ++facts_.validFixes;
        facts_.topSpeedKmh = std::max(facts_.topSpeedKmh, fix.speed);
        if (step == TrackSegmenter::Step::First) {
            facts_.start = fix.time;
            facts_.segments = 1;
        } else {
            const bool gap = step == TrackSegmenter::Step::NewSegment;
            if (gap) ++facts_.segments;
            // Distance is summed across a loss of signal too, so only the moving-time test treats
            // gaps differently.
            const double metres = GreatCircleMetres(previous_.latitude, previous_.longitude,
                                                    fix.latitude, fix.longitude);
            facts_.distanceMetres += metres;
            const int64_t seconds = fix.time - previous_.time;
            // Within a segment the receiver's own speeds say whether it moved; across a loss of
            // signal only the way covered in the time can.
            const double speed =
                gap ? (seconds > 0 ? metres / static_cast<double>(seconds) * 3.6 : 0.0)
                    : (previous_.speed + fix.speed) / 2.0;
            // For example, a gap covering 600 m in 300 s gives 7.2 km/h and counts as moving;
            // inside a segment, reported speeds of 2 and 5 average 3.5 km/h, which also counts.
            if (speed >= kMovingSpeedKmh && seconds > 0) facts_.movingSeconds += seconds;
        }
        facts_.end = fix.time;
        previous_ = fix;
        // gapBefore marks the points that open a new segment after a loss of signal.
        if (points != nullptr)
            points->push_back(
                {fix.latitude, fix.longitude, step == TrackSegmenter::Step::NewSegment});
    }

    const TripFacts& Facts() const { return facts_; }

  private:
    TrackSegmenter segmenter_;
    TripFacts facts_;
    GpsFix previous_;
};

// Distance of p from the stretch a-b on a plane where a degree of longitude is `xScale`
// degrees of latitude: small enough an error for choosing which points a picture keeps.
double OutlineOffsetFrom(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b,
                         double xScale) {
    const double ax = a.longitude * xScale, ay = a.latitude;
    const double dx = b.longitude * xScale - ax, dy = b.latitude - ay;
    const double px = p.longitude * xScale - ax, py = p.latitude - ay;
    const double length2 = dx * dx + dy * dy;
    // t is clamped to [0, 1], so a point beyond either end is measured to the nearer end; a
    // stretch whose ends coincide measures the distance to a.
    const double t = length2 > 0.0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, py - t * dy);
}

// Douglas-Peucker to a budget: the stretch whose farthest point strays most is split first,
// until the budget is spent or every point left out lies on the line kept.
std::vector<OutlinePoint> SimplifyOutline(const std::vector<OutlinePoint>& points,
                                          std::size_t budget) {
    // This also covers an empty track; past here, points holds more than budget points, so it is
    // never empty.
    if (points.size() <= budget) return points;
    // A budget of 0 or 1 keeps only the first point.
    if (budget < 2) return {points.front()};
    double latitudeSum = 0.0;
    for (const OutlinePoint& p : points) latitudeSum += p.latitude;
    // The cosine of the mean latitude: at a mean of 60° it is 0.5, so a degree of longitude counts
    // as half a degree of latitude.
    const double xScale =
        std::cos(latitudeSum / static_cast<double>(points.size()) * kRadiansPerDegree);

    struct Stretch {
        std::size_t first, last, farthest;
        double offset;
        // With this ordering the priority queue hands out the stretch with the largest offset
        // first.
        bool operator<(const Stretch& other) const { return offset < other.offset; }
    };
    const auto measure = [&](std::size_t first, std::size_t last) {
        // The offset starts at -1 so that any interior point, even one lying on the line, becomes
        // the farthest.
        Stretch stretch{first, last, first, -1.0};
        for (std::size_t k = first + 1; k < last; ++k) {
            const double offset = OutlineOffsetFrom(points[k], points[first], points[last], xScale);
            if (offset > stretch.offset) {
                stretch.offset = offset;
                stretch.farthest = k;
            }
        }
        return stretch;
    };
    std::vector<bool> kept(points.size(), false);
    kept.front() = kept.back() = true;
    std::size_t keptCount = 2;
    std::priority_queue<Stretch> stretches;
    stretches.push(measure(0, points.size() - 1));
    while (keptCount < budget && !stretches.empty()) {
        const Stretch stretch = stretches.top();
        stretches.pop();
        // The top has the largest offset, so once it is 0 every point still left out lies on its
        // stretch's line.
        if (stretch.offset <= 0.0) break;
        kept[stretch.farthest] = true;
        ++keptCount;
        // Only stretches that have a point between their ends are queued.
        if (stretch.farthest - stretch.first > 1)
            stretches.push(measure(stretch.first, stretch.farthest));
        if (stretch.last - stretch.farthest > 1)
            stretches.push(measure(stretch.farthest, stretch.last));
    }
    std::vector<OutlinePoint> outline;
    bool gapSince = false;  // a loss of signal among the points left out since the last kept
    for (std::size_t k = 0; k < points.size(); ++k) {
        // A gap among dropped points is carried onto the next kept point: if point 2 starts a
        // segment and is dropped, kept point 3 gets gapBefore.
        gapSince = gapSince || points[k].gapBefore;
        if (!kept[k]) continue;
        outline.push_back({points[k].latitude, points[k].longitude, gapSince});
        gapSince = false;
    }
    return outline;
}

}  // namespace

TrackSegmenter::Step TrackSegmenter::Next(const GpsFix& fix) {
    if (fix.valid == 0) {  // no position of its own
        // The next positioned fix will start a new segment, however close in time it is.
        signalLost_ = true;
        return Step::None;
    }
    Step step = Step::First;
    // With a 5 s interval the widest step is 15 s: a fix 20 s after the last one starts a new
    // segment, while one 15 s after it continues the segment.
    if (pointSeen_)
        step =
            signalLost_ || fix.time - previousTime_ > widestStep_ ? Step::NewSegment : Step::Same;
    pointSeen_ = true;
    signalLost_ = false;
    previousTime_ = fix.time;
    return step;
}

double TripFacts::AverageSpeedKmh() const {
    // For example, 12 km over 1800 moving seconds gives 6.67 m/s, which is 24 km/h.
    return movingSeconds > 0 ? distanceMetres / static_cast<double>(movingSeconds) * 3.6 : 0.0;
}

bool CouldComeFromALog(const TripFacts& trip) {
    constexpr double kFarthestMetres = 1e12, kFastestKmh = 1e6;
    // Moving time cannot exceed the span from start to end, because only steps between positioned
    // fixes inside that span are added.
    return trip.start >= kEarliestLocalTime && trip.end >= trip.start &&
           trip.end <= kLatestLocalTime && trip.distanceMetres >= 0.0 &&
           trip.distanceMetres < kFarthestMetres && trip.topSpeedKmh >= 0.0 &&
           trip.topSpeedKmh < kFastestKmh && trip.movingSeconds >= 0 &&
           trip.movingSeconds <= trip.end - trip.start && trip.validFixes <= trip.fixes;
}

TripSummary SummarizeTrip(const GpsLogImage& log, std::size_t outlineBudget) {
    TripFactsBuilder builder(log.StartTime(), log.Interval());
    std::vector<OutlinePoint> points;
    // Points are collected only when an outline is wanted.
    std::vector<OutlinePoint>* wanted = outlineBudget > 0 ? &points : nullptr;
    log.ForEachFix([&](const GpsFix& fix, uint64_t) { builder.Add(fix, wanted); });
    return {builder.Facts(), outlineBudget > 0 ? SimplifyOutline(points, outlineBudget)
                                               : std::vector<OutlinePoint>{}};
}

TripFacts ComputeTripFacts(const GpsLog& log) {
    TripFactsBuilder builder(log.start_time, log.interval);
    for (const GpsFix& fix : log.fixes) builder.Add(fix, nullptr);
    return builder.Facts();
}

std::optional<TripSummary> SummarizeTrip(std::span<const uint8_t> data, const TimeZone& zone,
                                         std::string& error, std::size_t outlineBudget) {
    // The zone reaches the reader through DocumentLocale, which is how the log's start is read as
    // a local time.
    const std::optional<GpsLogImage> log = GpsLogImage::Open(data, error, DocumentLocale(zone));
    if (!log) return std::nullopt;
    return SummarizeTrip(*log, outlineBudget);
}

double GreatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    // Haversine: well conditioned for the few metres between two fixes.
    const double phi1 = latitude1 * kRadiansPerDegree, phi2 = latitude2 * kRadiansPerDegree;
    const double sinHalfPhi = std::sin((phi2 - phi1) / 2.0);
    const double sinHalfLambda = std::sin((longitude2 - longitude1) * kRadiansPerDegree / 2.0);
    const double h =
        sinHalfPhi * sinHalfPhi + std::cos(phi1) * std::cos(phi2) * sinHalfLambda * sinHalfLambda;
    // min(1, …) keeps asin's argument inside its domain when rounding pushes h slightly above 1,
    // which can happen for nearly antipodal points.
    return 2.0 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

std::string IsoLocalTimeText(int64_t time, const TimeZone& zone) {
    const LocalTime local = TimeToLocalTime(time, zone);
    const CalendarFields& f = local.fields;
    char suffix[8];
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", f.year, f.month, f.day,
                  f.hour, f.minute, f.second,
                  std::string(ZoneSuffix(local.utcOffsetSeconds, suffix)).c_str());
    return text;
}

std::string ShortLocalTimeText(int64_t time, const TimeZone& zone) {
    const CalendarFields f = TimeToLocalCalendar(time, zone);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute);
    return text;
}

std::string TripDurationText(int64_t seconds) {
    // A negative duration prints as 0:00:00.
    seconds = std::max<int64_t>(seconds, 0);
    char minutesAndSeconds[32];  // room for any int, so no compiler sees a truncation
    std::snprintf(minutesAndSeconds, sizeof minutesAndSeconds, ":%02d:%02d",
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    // Hours are not wrapped, so 90000 s prints as "25:00:00"; 3725 s prints as "1:02:05".
    return std::to_string(seconds / 3600) + minutesAndSeconds;
}

std::string TripDistanceText(double metres) {
    const double kilometres = std::max(metres, 0.0) / 1000.0;
    char text[48];
    // For example, 12345 m prints as "12.35 km", 150000 m as "150.0 km", and a negative distance
    // as "0.00 km".
    std::snprintf(text, sizeof text, kilometres < 100.0 ? "%.2f km" : "%.1f km", kilometres);
    return text;
}

}  // namespace kvd
