// The GeoJSON document of one log (RFC 7946): a feature collection holding the trip as one
// feature, its track cut into segments where the signal was lost exactly as the GPX document
// cuts it (TrackSegmenter), and the trip's facts as its properties. Written in two passes over
// the fixes (the facts, then the positions), memory independent of the log.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "gpslog/gps_log_image.h"
#include "gpslog/gpslog.h"

namespace kvd {

class TextSink;

// out must be a UTF-8 sink. The geometry is a LineString for one segment, a MultiLineString
// for several, and null for a log without a position. A segment of one fix holds its position
// twice: a line needs two positions, and a line of no length says "here, not moving".
// Positions are longitude, latitude in degrees with the device's six decimals.
void WriteGeoJsonDocument(const GpsLogImage& log, std::string_view name, TextSink& out);

// Appends text as a JSON string, quotes included: " \ and control characters escaped.
void AppendJsonString(TextSink& out, std::string_view text);

// folder / (file name of fileName + ".geojson"), as KmlPathFor.
std::filesystem::path GeoJsonPathFor(const std::string& folder, const std::string& fileName);

// Converts the bytes of one log into its GeoJSON file in folder, as ConvertLogToKmlFile.
FileConversion ConvertLogToGeoJsonFile(std::span<const uint8_t> data, const std::string& folder,
                                       const std::string& fileName,
                                       const ConversionWatch& watch = {},
                                       const ExistingFileDecision& sameAsExisting = {},
                                       const DocumentLocale& locale = {});

}  // namespace kvd
