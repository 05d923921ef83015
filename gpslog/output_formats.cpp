/*
 * Keeps one table of output formats and answers every question about them from it: which are
 * chosen in an OutputFormats, which one a file name belongs to, and how the names read in help
 * texts and on the command line. Each entry ties a name and extension to a member pointer into
 * OutputFormats and to a writer of the shared OutputFileWriter type. ParseOutputFormats and
 * OutputFormatsText go between comma-separated names and that struct.
 */
#include "gpslog/output_formats.h"

#include "gpslog/csv_document.h"
#include "gpslog/geojson_document.h"
#include "gpslog/kml_track_document.h"

namespace kvd {
namespace {

// These four wrappers drop the IconReachability argument, which their converters do not take, so
// that each writer fits OutputFileWriter and can sit in the table beside the KML and KMZ
// converters.
FileConversion WriteGpxFile(std::span<const uint8_t> data, const std::string& folder,
                            const std::string& fileName, IconReachability& /*icons*/,
                            const ConversionWatch& watch,
                            const ExistingFileDecision& sameAsExisting,
                            const DocumentLocale& locale) {
    return ConvertLogToGpxFile(data, folder, fileName, watch, sameAsExisting, locale);
}

FileConversion WriteGeoJsonFile(std::span<const uint8_t> data, const std::string& folder,
                                const std::string& fileName, IconReachability& /*icons*/,
                                const ConversionWatch& watch,
                                const ExistingFileDecision& sameAsExisting,
                                const DocumentLocale& locale) {
    return ConvertLogToGeoJsonFile(data, folder, fileName, watch, sameAsExisting, locale);
}

FileConversion WriteCsvFile(std::span<const uint8_t> data, const std::string& folder,
                            const std::string& fileName, IconReachability& /*icons*/,
                            const ConversionWatch& watch,
                            const ExistingFileDecision& sameAsExisting,
                            const DocumentLocale& locale) {
    return ConvertLogToCsvFile(data, folder, fileName, watch, sameAsExisting, locale);
}

FileConversion WriteKmlTrackFile(std::span<const uint8_t> data, const std::string& folder,
                                 const std::string& fileName, IconReachability& /*icons*/,
                                 const ConversionWatch& watch,
                                 const ExistingFileDecision& sameAsExisting,
                                 const DocumentLocale& locale) {
    return ConvertLogToKmlTrackFile(data, folder, fileName, watch, sameAsExisting, locale);
}

// The track KML's extension ends in the classic KML's, so that viewers open it as KML; which
// format a file is of is decided by the longest extension it ends in (FormatOfFileName).
constexpr OutputFormatInfo kFormats[] = {
    {"kml", ".kml", "", true, &OutputFormats::kml, &ConvertLogToKmlFile, {"KML", "KML"}},
    {"kmz",
     ".kmz",
     "zipped KML",
     true,
     &OutputFormats::kmz,
     &ConvertLogToKmzFile,
     {"KMZ (圧縮 KML)", "KMZ (zipped KML)"}},
    {"gpx", ".gpx", "", true, &OutputFormats::gpx, &WriteGpxFile, {"GPX", "GPX"}},
    {"geojson",
     ".geojson",
     "",
     true,
     &OutputFormats::geojson,
     &WriteGeoJsonFile,
     {"GeoJSON", "GeoJSON"}},
    {"csv", ".csv", "", true, &OutputFormats::csv, &WriteCsvFile, {"CSV", "CSV"}},
    {"kml-track",
     ".track.kml",
     "time-stamped KML track",
     true,
     &OutputFormats::kmlTrack,
     &WriteKmlTrackFile,
     {"KML トラック", "KML track"}},
};

}  // namespace

std::span<const OutputFormatInfo> OutputFormatTable() { return kFormats; }

std::vector<const OutputFormatInfo*> ChosenFormats(const OutputFormats& formats) {
    std::vector<const OutputFormatInfo*> chosen;
    // The flag is read through the entry's member pointer, so a new table entry is picked up here
    // with no other change.
    for (const OutputFormatInfo& format : kFormats)
        if (formats.*format.chosen) chosen.push_back(&format);
    return chosen;
}

const OutputFormatInfo* FormatOfFileName(std::string_view name) {
    const OutputFormatInfo* found = nullptr;
    for (const OutputFormatInfo& format : kFormats) {
        const std::string_view extension = format.extension;
        // The name must be strictly longer than the extension, so a bare ".kml" matches nothing.
        // For "t.LOG.track.kml" both ".kml" and ".track.kml" match, and the longer one is kept
        // whatever the table order.
        if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
        if (found == nullptr || extension.size() > std::string_view(found->extension).size())
            found = &format;
    }
    return found;
}

std::string OutputFormatNames() {
    std::string text;
    for (const OutputFormatInfo& format : kFormats) {
        if (!text.empty()) text += ", ";
        text += format.name;
        if (*format.description) text += std::string(" (") + format.description + ")";
    }
    return text;
}

std::string StandardOutputFormatNames() {
    std::vector<const char*> names;
    for (const OutputFormatInfo& format : kFormats)
        if (format.toStandardOutput) names.push_back(format.name);
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + std::string(names[k]);
    return text;
}

std::string OutputFormatsText(const OutputFormats& formats) {
    std::string text;
    for (const OutputFormatInfo* format : ChosenFormats(formats)) {
        // Names are joined by a bare comma, the form ParseOutputFormats splits, so a non-empty
        // result reads back to the same choice.
        if (!text.empty()) text += ',';
        text += format->name;
    }
    return text;
}

std::optional<OutputFormats> ParseOutputFormats(std::string_view text, std::string* unknown) {
    // Starts with kml switched off so that only the listed names end up chosen; the other members
    // keep whatever defaults OutputFormats gives them.
    OutputFormats formats{.kml = false};
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        const OutputFormatInfo* found = nullptr;
        for (const OutputFormatInfo& format : kFormats)
            if (name == format.name) found = &format;
        // An empty name fails here too, so an empty text, a trailing comma or ",," is refused and
        // reported as the empty name. unknown may be null when the caller does not want the name.
        if (found == nullptr) {
            if (unknown) *unknown = std::string(name);
            return std::nullopt;
        }
        // A repeated name just sets the same flag again, so "gpx,gpx" is accepted.
        formats.*found->chosen = true;
        if (comma == std::string_view::npos) return formats;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace kvd
