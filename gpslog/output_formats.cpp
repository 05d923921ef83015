#include "gpslog/output_formats.h"

namespace kvd {
namespace {

FileConversion WriteGpxFile(std::span<const uint8_t> data, const std::string& folder,
                            const std::string& fileName, IconReachability& /*icons*/,
                            const ConversionWatch& watch,
                            const ExistingFileDecision& sameAsExisting,
                            const DocumentLocale& locale) {
    return ConvertLogToGpxFile(data, folder, fileName, watch, sameAsExisting, locale);
}

constexpr OutputFormatInfo kFormats[] = {
    {"kml", ".kml", "", true, &OutputFormats::kml, &ConvertLogToKmlFile},
    {"kmz", ".kmz", "zipped KML", true, &OutputFormats::kmz, &ConvertLogToKmzFile},
    {"gpx", ".gpx", "", true, &OutputFormats::gpx, &WriteGpxFile},
};

}  // namespace

std::span<const OutputFormatInfo> OutputFormatTable() { return kFormats; }

std::vector<const OutputFormatInfo*> ChosenFormats(const OutputFormats& formats) {
    std::vector<const OutputFormatInfo*> chosen;
    for (const OutputFormatInfo& format : kFormats)
        if (formats.*format.chosen) chosen.push_back(&format);
    return chosen;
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
        if (!text.empty()) text += ',';
        text += format->name;
    }
    return text;
}

std::optional<OutputFormats> ParseOutputFormats(std::string_view text, std::string* unknown) {
    OutputFormats formats{false, false, false};
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        const OutputFormatInfo* found = nullptr;
        for (const OutputFormatInfo& format : kFormats)
            if (name == format.name) found = &format;
        if (found == nullptr) {
            if (unknown) *unknown = std::string(name);
            return std::nullopt;
        }
        formats.*found->chosen = true;
        if (comma == std::string_view::npos) return formats;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace kvd
