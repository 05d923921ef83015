#include "transfer/saved_in_folder.h"

#include <algorithm>
#include <system_error>

#include "common/path_text.h"
#include "common/same_content.h"
#include "gpslog/output_formats.h"
#include "transfer/log_saver.h"

namespace kvd {
namespace {

// A noted name is a plain name in the folder; anything else (a record edited by hand) cannot
// stand for a file of it.
bool PlainName(const std::string& name) {
    const std::filesystem::path path = PathFromUtf8(name);
    return !name.empty() && path == path.filename() && name != "." && name != "..";
}

// Empty when the file is in the folder as noted.
std::string WhyFileNotThere(const std::filesystem::path& folder, const SavedFile& noted,
                            FileCheck check) {
    if (!PlainName(noted.name)) return noted.name + " is not a name in the folder";
    SavedFile now{noted.name};
    if (!StampSavedFile(folder, now)) return noted.name + " is not in the folder";
    if (noted.size && *noted.size != *now.size) return noted.name + " was changed";
    if (check == FileCheck::SizeAndTime) {
        // Noted by an earlier version without a stamp: being there is all the cheap look
        // can tell.
        if (!noted.size || noted.modified == now.modified) return {};
        return noted.name + " was changed";
    }
    if (FileContentHash(folder / PathFromUtf8(noted.name)) != std::optional(noted.hash))
        return noted.name + " was changed";
    return {};
}

// The same for an entry of an earlier version, which noted no files: the file its saving
// would have written, by the name the device gave the log.
std::string WhyUnnotedFileNotThere(const std::filesystem::path& folder, const SavedLogEntry& entry,
                                   const OutputFormatInfo& format, FileCheck check) {
    const std::string name = LogFileName(entry.name) + format.extension;
    if (check == FileCheck::Content) return name + " was not noted with its content";
    SavedFile now{name};
    return StampSavedFile(folder, now) ? std::string() : name + " is not in the folder";
}

std::string WhyEntryNotSaved(const std::filesystem::path& folder, const SavedLogEntry& entry,
                             const OutputFormats& wanted, FileCheck check) {
    const bool noneWanted = ChosenFormats(wanted).empty();
    const OutputFormats& formats = noneWanted ? entry.formats : wanted;
    for (const OutputFormatInfo* format : ChosenFormats(formats)) {
        if (!(entry.formats.*format->chosen))
            return entry.name + " was not saved as " + format->name;
        if (entry.files.empty()) {
            const std::string why = WhyUnnotedFileNotThere(folder, entry, *format, check);
            if (!why.empty()) return why;
            continue;
        }
        // Any file of the format will do: a log saved again under another name has two.
        std::string why = entry.name + " has no " + format->name + " file noted";
        for (const SavedFile& file : entry.files) {
            // By the longest extension: a track KML ends in .kml too, yet is no KML file.
            if (FormatOfFileName(file.name) != format) continue;
            why = WhyFileNotThere(folder, file, check);
            if (why.empty()) break;
        }
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace

std::string WhyNotSaved(const SavedLogRecord& record, const LogIdentity& log,
                        const OutputFormats& wanted, FileCheck check) {
    std::string why = log.name + " is not in the record of saved logs";
    for (const SavedLogEntry& entry : record.Entries()) {
        if (entry.name != log.name || entry.size != log.size) continue;
        if (log.hash && entry.hash != *log.hash) continue;
        why = WhyEntryNotSaved(record.Folder(), entry, wanted, check);
        if (why.empty()) return why;
    }
    return why;
}

bool IsNewLog(const SavedLogRecord& record, const RowEntry& row, const OutputFormats& wanted) {
    if (row.invalid) return false;
    return row.size < 0 || !IsSavedInFolder(record, {row.name, static_cast<uint64_t>(row.size)},
                                            wanted, FileCheck::SizeAndTime);
}

}  // namespace kvd
