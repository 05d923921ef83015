// The record a save folder keeps of the logs saved into it, so that a later download can take
// only what is new. One small text file in the folder, a line per log (its device name, its
// size, a hash of its bytes, the formats it was saved in and the files its saving wrote, each
// with a hash of its bytes, its size and its modification time, and what the log holds as a
// trip with a simplified outline of its track, so that a list can show it), written whole and
// atomically after every log, under a lock that runs saving into the folder at the same time share.
// A record that does not read back exactly as written is damaged: it is reported and started
// afresh, never trusted.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/cancel_request.h"
#include "gpslog/gpslog.h"
#include "gpslog/message_catalogue.h"

namespace kvd {

class FileLock;

inline constexpr const char* kSavedLogsFileName = ".kvd2730-saved";
// Locked while a run updates the record; it stays in the folder on POSIX (see FileLock).
inline constexpr const char* kSavedLogsLockName = ".kvd2730-saved.lock";

// How Add waits while another run holds the folder's lock: the files are written by then,
// so the wait is said once it lasts, and ends at the cancel request or after a bound.
struct RecordLockWait {
    const CancelRequest* cancel = nullptr;
    std::chrono::milliseconds noticeAfter{1000};
    std::chrono::milliseconds giveUpAfter{30000};
    uint16_t language = kLangIdEnglishUs;  // of the notice and of Add's errors
    // Runs once per wait that lasts, with "waiting for another program that is saving into F".
    std::function<void(const std::string&)> onWaiting = nullptr;
};

// 64-bit FNV-1a of the bytes: tells different trips of the same name and size apart.
uint64_t LogContentHash(std::span<const uint8_t> bytes);

// A file the saving of a log wrote, as it was written.
struct SavedFile {
    std::string name;   // in the folder: "06011200 (2).LOG.kml"
    uint64_t hash = 0;  // ContentHash of its bytes
    // As the folder showed it once written; unknown in records of earlier versions. The time
    // is in the file system's own units, so a folder moved to another system compares only by
    // content.
    std::optional<uint64_t> size = std::nullopt;
    std::optional<int64_t> modified = std::nullopt;

    bool operator==(const SavedFile&) const = default;
};

struct SavedLogEntry {
    std::string name;  // as the device names the log
    uint64_t size = 0;
    uint64_t hash = 0;
    OutputFormats formats;  // the files saved of it; KML for lines of records that had none
    std::vector<SavedFile> files = {};  // the latest of each name; none in older records
    // What the log holds as a trip, and its outline (at most kOutlinePointBudget points);
    // none in older records.
    std::optional<TripFacts> trip = std::nullopt;
    std::vector<OutlinePoint> outline = {};

    bool operator==(const SavedLogEntry&) const = default;
};

class SavedLogRecord {
  public:
    // The record of folder: empty when there is none yet. A damaged record gives an empty
    // one and damage says why; its file is replaced at the next Add.
    static SavedLogRecord Load(const std::filesystem::path& folder, std::string& damage);

    // Whether a log of this name and size is held in every format wanted: what the device's
    // list tells before any download.
    bool HoldsNameAndSize(const std::string& name, uint64_t size,
                          const OutputFormats& wanted = {}) const;
    // Whether exactly this log is held in every format wanted: name, size and content.
    bool Holds(const std::string& name, std::span<const uint8_t> bytes,
               const OutputFormats& wanted = {}) const;
    // Whether the file of this name was written for exactly this log and still holds what was
    // written (its hash is fileHash): then it is that log's own file.
    bool WroteFileFor(const std::string& name, std::span<const uint8_t> bytes,
                      const std::string& fileName, uint64_t fileHash) const;

    // Notes a log whose files are written and saves the record; false with the reason in
    // error (the log is then not noted on disk, so it counts as new next time). The record is
    // read again under the folder's lock and added to, so that the lines other runs wrote
    // since Load stay. A log noted before gains the formats it lacked, and its files are
    // noted as they are now. The lock is waited for as SetLockWait says; once a wait has run
    // out, later calls on this record try it once and do not wait again.
    // With trip, the log's facts and outline are noted too (rounded as the record keeps them:
    // RoundedForRecord), in place of any noted before.
    bool Add(const std::string& name, std::span<const uint8_t> bytes, std::string& error,
             const OutputFormats& formats = {}, const std::vector<SavedFile>& files = {},
             const TripSummary* trip = nullptr);

    // The entry of a log the device lists by name and size, the latest noted when several
    // trips went by the same name and size; null when there is none.
    const SavedLogEntry* Find(const std::string& name, uint64_t size) const;

    void SetLockWait(RecordLockWait wait) { wait_ = std::move(wait); }

    const std::vector<SavedLogEntry>& Entries() const { return entries_; }
    // The folder the record belongs to.
    std::filesystem::path Folder() const { return file_.parent_path(); }

  private:
    explicit SavedLogRecord(std::filesystem::path file) : file_(std::move(file)) {}

    // Takes the folder's lock; false with error the sentence for the user.
    bool Lock(FileLock& lock, const std::string& name, std::string& error);

    std::filesystem::path file_;
    std::vector<SavedLogEntry> entries_;
    RecordLockWait wait_;
    bool gaveUp_ = false;  // a wait for the lock ran out
};

// The facts and the outline as the record's text keeps them: the distance to a tenth of a
// metre; speeds and positions already hold no more than the text's digits.
TripSummary RoundedForRecord(TripSummary trip);

// The size and modification time of a file as the folder shows it now; nothing when it is
// not a file of the folder's own (a link, a folder, missing).
bool StampSavedFile(const std::filesystem::path& folder, SavedFile& file);

}  // namespace kvd
