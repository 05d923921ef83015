// The CSV document of one log (RFC 4180: a header line, then a row per fix, lines ended by
// CR LF): when, where, how fast and which way, whether the fix had a position of its own, and
// its mark. Written in one pass over the fixes, memory independent of the log.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "gpslog/gps_log_image.h"
#include "gpslog/gpslog.h"

namespace kvd {

class TextSink;

// The columns. The speed's column is named for its unit: readers that take a column named
// "speed" take metres per second, and would read the device's km/h 3.6 times too fast.
inline constexpr std::string_view kCsvHeader = "time,latitude,longitude,kmh,course,valid,mark\r\n";

// out must be a UTF-8 sink. Times are the log's zone's local times with their offset. A fix
// without a position of its own (valid 0) repeats the position before it, as the device logs
// it, so that every reader finds a position on every row; its speed and course are left empty
// and its mark 0, as they were not measured. No field can hold a comma, a quote or a line
// break, so none is quoted.
void WriteCsvDocument(const GpsLogImage& log, TextSink& out);

// folder / (file name of fileName + ".csv"), as KmlPathFor.
std::filesystem::path CsvPathFor(const std::string& folder, const std::string& fileName);

// Converts the bytes of one log into its CSV file in folder, as ConvertLogToKmlFile.
FileConversion ConvertLogToCsvFile(std::span<const uint8_t> data, const std::string& folder,
                                   const std::string& fileName, const ConversionWatch& watch = {},
                                   const ExistingFileDecision& sameAsExisting = {},
                                   const DocumentLocale& locale = {});

}  // namespace kvd
