// The trip facts of a log as the CLI prints them: the columns of a table, and the members of a
// JSON object. info and list -o print them alike.
#pragma once

#include <string>

#include "gpslog/gpslog.h"

namespace kvd::cli {

// The headings of the columns, and a row of them; each is a fixed width wide, so the
// columns line up under the headings (no value: blanks of the same width).
std::string TripColumnHeadings();
std::string TripColumns(const TripFacts* trip, const TimeZone& zone);

// `"start": "2013-08-23T17:21:05+09:00", "end": ..., "duration_s": ..., "distance_m": ...,
// "moving_s": ..., "average_kmh": ..., "top_kmh": ..., "fixes": ..., "valid_fixes": ...,
// "segments": ..., "gaps": ...`: members for an object, without braces. start and end are
// null for a log without a position.
std::string TripJsonMembers(const TripFacts& trip, const TimeZone& zone);

}  // namespace kvd::cli
