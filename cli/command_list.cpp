// kvd2730-cli list: the device's log slots, as text or JSON.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/format_option.h"
#include "cli/json_text.h"
#include "cli/text_columns.h"
#include "cli/trip_columns.h"
#include "cli/zone_option.h"
#include "common/path_text.h"
#include "transfer/transfer.h"

namespace kvd::cli {
namespace {

// Option table for list; -f is read only to judge which logs are new.
constexpr OptionSpec kListOptions[] = {
    {"json", 0, "",
     "print an array of {\"slot\", \"name\", \"size\"} objects; with -o also \"new\" and "
     "\"trip\" (the trip facts, as info gives them, or null)"},
    {"output", 'o', "DIR",
     "mark the logs that are new for the folder DIR (as get --new), and show the trips it "
     "holds"},
    {"format", 'f', "LIST", "with -o: the formats get --new would write (default kml)"},
    kZoneOption,
    kUtcOption,
    {"help", 'h', "", "show this help"},
};

// Per row: whether it is new for the folder given with -o, and the trip the folder's record
// notes of the log; empty without -o.
struct FolderMarks {
    // When -o is given, isNew and trips each hold one entry per row, by slot index; otherwise both
    // are empty.
    std::vector<bool> isNew;
    std::vector<std::optional<TripFacts>> trips;
    TimeZone zone;
};

// The slot is the row index. An invalid row gives null name and size, and a negative size gives
// null size. "new" and "trip" appear only when marks are present.
void PrintJson(const std::vector<RowEntry>& rows, const FolderMarks& marks) {
    const std::vector<bool>& isNew = marks.isNew;
    std::string out = "[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const RowEntry& row = rows[k];
        out += k ? ",\n " : "\n ";
        out += "{\"slot\": " + std::to_string(k) + ", \"name\": ";
        out += row.invalid ? "null" : JsonString(row.name);
        out += ", \"size\": ";
        out += row.invalid || row.size < 0 ? "null" : std::to_string(row.size);
        if (!isNew.empty()) {
            out += isNew[k] ? ", \"new\": true" : ", \"new\": false";
            out += ", \"trip\": ";
            out += marks.trips[k] ? "{" + TripJsonMembers(*marks.trips[k], marks.zone) + "}"
                                  : std::string("null");
        }
        out += "}";
    }
    // An empty device list gives "[\n]\n".
    out += "\n]\n";
    std::fputs(out.c_str(), stdout);
}

void PrintTable(const std::vector<RowEntry>& rows, const FolderMarks& marks) {
    const std::vector<bool>& isNew = marks.isNew;
    // The trips' columns follow "new", under headings of their own once the folder knows one.
    const bool anyTrip = std::any_of(marks.trips.begin(), marks.trips.end(),
                                     [](const auto& trip) { return trip.has_value(); });
    // Offset of the trip columns: "0  " (3) + name 24 + 1 + size 10 + " bytes  new  " (13) = 51,
    // measured with a one-digit slot.
    const std::size_t tripColumn = std::string("0  ").size() + 24 + std::string(" ").size() + 10 +
                                   std::string(" bytes  new  ").size();
    if (anyTrip)
        std::printf("%s%s\n", std::string(tripColumn, ' ').c_str(), TripColumnHeadings().c_str());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const RowEntry& row = rows[k];
        // Invalid rows show "(empty)"; a row with a negative size shows only its name, with no
        // size, new mark or trip.
        if (row.invalid) {
            std::printf("%zu  (empty)\n", k);
        } else if (row.size < 0) {
            std::printf("%zu  %s\n", k, row.name.c_str());
        } else if (anyTrip && marks.trips[k]) {
            std::printf("%zu  %s %10d bytes%s  %s\n", k, PadToWidth(row.name, 24).c_str(), row.size,
                        isNew[k] ? "  new" : "     ",
                        TripColumns(&*marks.trips[k], marks.zone).c_str());
        } else {
            // Rows without a trip add "  new" only when marks exist and the row is new. No padding
            // follows, so these lines end there.
            std::printf("%zu  %s %10d bytes%s\n", k, PadToWidth(row.name, 24).c_str(), row.size,
                        !isNew.empty() && isNew[k] ? "  new" : "");
        }
    }
}

// A folder not there yet holds no logs, so all are new for it; anything but a folder in its
// place is the mistake it is for get --new, and is said before the device is asked.
bool CheckMarkFolder(const std::string& folder, std::string& error) {
    // The error_code overloads never throw; a path that cannot be checked counts as not there and
    // is accepted.
    std::error_code code;
    const std::filesystem::path path = PathFromUtf8(folder);
    if (std::filesystem::exists(path, code) && !std::filesystem::is_directory(path, code)) {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::span<const OptionSpec> ListOptions() { return kListOptions; }

int RunList(const ParsedOptions& global, const ParsedOptions& options) {
    if (!options.positionals.empty()) {
        std::fputs("kvd2730-cli list: takes no arguments\n", stderr);
        return kExitUsage;
    }
    std::string error;
    const std::optional<OutputFormats> formats = ParseFormats(options.Value("format"), error);
    if (!formats) {
        std::fprintf(stderr, "kvd2730-cli list: %s\n", error.c_str());
        return kExitUsage;
    }
    const std::optional<TimeZone> zone = ParseZoneOptions(options, error);
    if (!zone) {
        std::fprintf(stderr, "kvd2730-cli list: %s\n", error.c_str());
        return kExitUsage;
    }
    const auto folder = options.Value("output");
    // A wrong -o is reported before the device is opened, with kExitFailure, as get does.
    if (folder && !CheckMarkFolder(*folder, error)) {
        std::fprintf(stderr, "kvd2730-cli list: %s\n", error.c_str());
        return kExitFailure;
    }
    DeviceSession session;
    if (!session.Open(global)) return kExitFailure;
    std::vector<RowEntry> rows;
    // Lists the logs straight from the session's settings, without a transfer job.
    const OperationReport report = FetchLogList(session.Settings(), rows);
    if (!report.Succeeded()) return session.ReportFailure(report, "list");
    // Without -o the marks stay empty, and both printers then leave out "new" and trips.
    FolderMarks marks{{}, {}, *zone};
    if (folder) {
        std::string damage;
        // A damaged record is reported but still used for whatever it yields.
        const SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(*folder), damage);
        if (!damage.empty()) std::fprintf(stderr, "kvd2730-cli list: %s\n", damage.c_str());
        for (const RowEntry& row : rows) {
            // An entry is pushed for every row, invalid ones included, so indices stay aligned
            // with rows.
            marks.isNew.push_back(IsNewLog(record, row, *formats));
            marks.trips.push_back(std::nullopt);
            if (row.invalid || row.size < 0) continue;
            // A log saved before is the same trip whichever formats are wanted now.
            const SavedLogEntry* entry = record.Find(row.name, static_cast<uint64_t>(row.size));
            if (entry != nullptr) marks.trips.back() = entry->trip;
        }
    }
    options.Has("json") ? PrintJson(rows, marks) : PrintTable(rows, marks);
    return kExitOk;
}

}  // namespace kvd::cli
