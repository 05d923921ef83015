// "Saved in this folder": the one rule every program asks before it calls a log new or lets it
// go from the device. A log is saved when the folder's record notes it (its name, its size and,
// when known, the hash of its bytes) in every format wanted, and a file of each of those
// formats that its saving wrote is still in the folder as noted. A log whose file was removed
// or changed is new again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gpslog/gpslog.h"
#include "transfer/list_rows.h"
#include "transfer/saved_logs.h"

namespace kvd {

// How closely a noted file is looked at.
enum class FileCheck {
    // Its size and modification time as noted (a file noted without them: that it is there).
    // Cheap enough for every look at the device's list; a copied folder's files count as
    // changed, and the next get finds them the same and notes them afresh.
    SizeAndTime,
    // Every byte against the noted hash: before a log goes from the device.
    Content,
};

// The log as the device lists it, and as it arrived when it did.
struct LogIdentity {
    std::string name;
    uint64_t size = 0;
    std::optional<uint64_t> hash = std::nullopt;  // LogContentHash of its bytes, when known
};

// Empty when the folder of record holds the log in every format wanted (none wanted: the
// formats it was noted in); else why not, for a message: "08231721.LOG.kml is not in the
// folder". Entries noted by earlier versions without their files count by the file their
// saving would have written, and only by the size-and-time look.
std::string WhyNotSaved(const SavedLogRecord& record, const LogIdentity& log,
                        const OutputFormats& wanted, FileCheck check);

inline bool IsSavedInFolder(const SavedLogRecord& record, const LogIdentity& log,
                            const OutputFormats& wanted, FileCheck check) {
    return WhyNotSaved(record, log, wanted, check).empty();
}

// A row of the device's list that the folder does not hold in every format wanted, by the
// cheap look: what the "new" column, `get --new`, `list -o` and the new-trips note show.
bool IsNewLog(const SavedLogRecord& record, const RowEntry& row, const OutputFormats& wanted);

}  // namespace kvd
