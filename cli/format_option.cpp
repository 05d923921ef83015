/*
 * Turns the text of --format and --name into the values the commands use. When the text matches no
 * known name, error is filled with the names that are accepted.
 */
#include "cli/format_option.h"

#include "gpslog/output_formats.h"

namespace kvd::cli {

std::optional<OutputFormats> ParseFormats(const std::optional<std::string>& list,
                                          std::string& error) {
    if (!list) return OutputFormats{};
    std::string unknown;
    const std::optional<OutputFormats> formats = ParseOutputFormats(*list, &unknown);
    if (!formats)
        error = "unknown format '" + unknown + "' in --format (" + OutputFormatNames() +
                ", or a list such as kml,gpx)";
    return formats;
}

std::optional<bool> ParseNameByStart(const std::optional<std::string>& how, std::string& error) {
    // Leaving out --name and giving "device" both mean the files are named as the device names the
    // log.
    if (!how || *how == "device") return false;
    if (*how == "date") return true;
    error = "unknown name '" + *how + "' in --name (device or date)";
    return std::nullopt;
}

}  // namespace kvd::cli
