// kvd2730-cli info: what each raw log file holds as a trip, as a table or JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/text_columns.h"
#include "cli/trip_columns.h"
#include "cli/zone_option.h"
#include "common/path_text.h"
#include "gpslog/gpslog.h"
#include "transfer/log_file.h"

namespace kvd::cli {
namespace {

// Option table for info. The JSON description matches the members that PrintInfoJson and
// TripJsonMembers emit.
constexpr OptionSpec kInfoOptions[] = {
    {"json", 0, "",
     "print an array of objects: \"file\", then \"start\", \"end\", \"duration_s\", "
     "\"distance_m\", \"moving_s\", \"average_kmh\", \"top_kmh\", \"fixes\", \"valid_fixes\", "
     "\"segments\", \"gaps\"; or \"error\" for a file that is not a log"},
    kZoneOption,
    kUtcOption,
    {"help", 'h', "", "show this help"},
};

// trip set means the file was summarized; otherwise error says why.
struct InfoRow {
    std::string file;
    std::optional<TripFacts> trip;
    std::string error;
};

// Each object starts with "file", then either the trip's members or one "error" member. No rows
// gives "[]\n".
void PrintInfoJson(const std::vector<InfoRow>& rows, const TimeZone& zone) {
    std::string out = "[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        out += k ? ",\n " : "\n ";
        out += "{\"file\": " + JsonString(rows[k].file) + ", ";
        out += rows[k].trip ? TripJsonMembers(*rows[k].trip, zone)
                            : "\"error\": " + JsonString(rows[k].error);
        out += "}";
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    std::fputs(out.c_str(), stdout);
}

void PrintInfoTable(const std::vector<InfoRow>& rows, const TimeZone& zone) {
    // The minimum width 4 is the length of the heading "file". Only files with a trip widen the
    // column, because failed files are left out of the table.
    std::size_t width = 4;
    for (const InfoRow& row : rows)
        if (row.trip) width = std::max(width, DisplayWidth(row.file));
    bool headed = false;
    for (const InfoRow& row : rows) {
        if (!row.trip) continue;
        // The heading is printed only before the first summarized file, so if every file failed
        // nothing reaches standard output.
        if (!headed) {
            std::printf("%s  %s\n", PadToWidth("file", width).c_str(),
                        TripColumnHeadings().c_str());
            headed = true;
        }
        std::printf("%s  %s\n", PadToWidth(row.file, width).c_str(),
                    TripColumns(&*row.trip, zone).c_str());
    }
}

}  // namespace

std::span<const OptionSpec> InfoOptions() { return kInfoOptions; }

int RunInfo(const ParsedOptions&, const ParsedOptions& options) {
    if (options.positionals.empty()) {
        std::fputs("kvd2730-cli info: no log file given\n", stderr);
        return kExitUsage;
    }
    std::string error;
    const std::optional<TimeZone> zone = ParseZoneOptions(options, error);
    if (!zone) {
        std::fprintf(stderr, "kvd2730-cli info: %s\n", error.c_str());
        return kExitUsage;
    }
    int exitCode = kExitOk;
    std::vector<InfoRow> rows;
    // Each file is handled on its own: a failure sets kExitItemFailed and prints to standard
    // error, but the loop goes on. The row is still kept so the JSON lists its error.
    for (const std::string& logFile : options.positionals) {
        InfoRow row{logFile, std::nullopt, {}};
        std::vector<uint8_t> bytes;
        // The summary is tried only if the file was read; either step fills row.error on failure.
        if (ReadLogFile(PathFromUtf8(logFile), bytes, row.error)) {
            if (std::optional<TripSummary> trip = SummarizeTrip(bytes, *zone, row.error, 0))
                row.trip = trip->facts;
        }
        if (!row.trip) {
            std::fprintf(stderr, "%s: failed: %s\n", logFile.c_str(), row.error.c_str());
            exitCode = kExitItemFailed;
        }
        rows.push_back(std::move(row));
    }
    options.Has("json") ? PrintInfoJson(rows, *zone) : PrintInfoTable(rows, *zone);
    return exitCode;
}

}  // namespace kvd::cli
