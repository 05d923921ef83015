// The output formats, one entry each: what the command line calls it, the extension of its
// files, a line for help texts, whether its document can go to standard output alone, and its
// writer. Everything that names or writes formats reads this table; a new format is one entry
// and its writer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpslog/gpslog.h"

namespace kvd {

// Converts one log into its file of the format in folder (see ConvertLogToKmlFile).
using OutputFileWriter = FileConversion (*)(std::span<const uint8_t> data,
                                            const std::string& folder, const std::string& fileName,
                                            IconReachability& icons, const ConversionWatch& watch,
                                            const ExistingFileDecision& sameAsExisting,
                                            const DocumentLocale& locale);

struct OutputFormatInfo {
    const char* name;         // "kml": on the command line and in the record of saved logs
    const char* extension;    // ".kml", added to the log's file name
    const char* description;  // "zipped KML": for help texts; empty when the name says it
    bool toStandardOutput;    // its document can be written to standard output on its own
    bool OutputFormats::*chosen;
    OutputFileWriter write;
    MessagePair label;  // what a window's choice of formats shows for it
};

// In the order files are written and formats are listed: kml, kmz, gpx, geojson, csv,
// kml-track.
std::span<const OutputFormatInfo> OutputFormatTable();

// The entries of the formats chosen, in table order.
std::vector<const OutputFormatInfo*> ChosenFormats(const OutputFormats& formats);

// The format a file of that name is of: the entry with the longest extension the name ends in,
// with something before it ("t.LOG.track.kml" is a kml-track file, not a kml one); null for none.
const OutputFormatInfo* FormatOfFileName(std::string_view name);

// "kml, kmz (zipped KML), gpx, ...": the names for a help text or an error message.
std::string OutputFormatNames();
// "kml, kmz, ... or kml-track": the formats that can go to standard output.
std::string StandardOutputFormatNames();

}  // namespace kvd
