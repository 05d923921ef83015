// The track KML of one log: the trip as one time-stamped gx:Track (a `when` and a `gx:coord`
// per fix with a position of its own, speed and course as arrays of the track's ExtendedData
// declared by a Schema), so that a viewer's time slider plays the trip; and a placemark per
// marked fix. A fraction of the classic KML's size, as it carries no placemark per fix; UTF-8.
// Written in document order in a few passes over the fixes, memory independent of the log.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "gpslog/gps_log_image.h"
#include "gpslog/gpslog.h"

namespace kvd {

class TextSink;

// out must be a UTF-8 sink: the declaration says so. name names the document and the track.
void WriteKmlTrackDocument(const GpsLogImage& log, std::string_view name, TextSink& out);

// folder / (file name of fileName + ".track.kml"), as KmlPathFor.
std::filesystem::path KmlTrackPathFor(const std::string& folder, const std::string& fileName);

// Converts the bytes of one log into its track KML file in folder, as ConvertLogToKmlFile.
FileConversion ConvertLogToKmlTrackFile(std::span<const uint8_t> data, const std::string& folder,
                                        const std::string& fileName,
                                        const ConversionWatch& watch = {},
                                        const ExistingFileDecision& sameAsExisting = {},
                                        const DocumentLocale& locale = {});

}  // namespace kvd
