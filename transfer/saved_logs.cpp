#include "transfer/saved_logs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/path_text.h"
#include "common/same_content.h"
#include "gpslog/output_formats.h"

namespace kvd {
namespace {

// Layout: the first line, then a line per log, then "end HASH" where HASH covers every byte
// before that line. A missing or wrong end line marks a cut or altered file. A record whose
// logs are all saved as KML alone, with no files noted, keeps the first layout,
// "SIZE HASH NAME", which every version of the tool reads; the second adds the formats and,
// after a tab each, the files: "SIZE HASH kml,gpx NAME<tab>HASH FILE<tab>HASH FILE"; the third
// gives each file its size and time as well: "<tab>HASH SIZE TIME FILE"; the fourth adds, after
// the files of a log whose trip is known, "<tab>@trip START END FIXES VALID SEGMENTS METRES
// MOVING TOP" and "<tab>@outline LAT,LON LAT,LON /LAT,LON" (a "/" marks a point after a loss of
// signal). A file's field starts with its hash, never with "@". Names hold no tab: they come
// from SafeBaseName, which lets no control byte through.
constexpr std::string_view kFirstLine = "kvd2730 saved logs 1\n";
constexpr std::string_view kFirstLineWithFormats = "kvd2730 saved logs 2\n";
constexpr std::string_view kFirstLineWithStamps = "kvd2730 saved logs 3\n";
constexpr std::string_view kFirstLineWithTrips = "kvd2730 saved logs 4\n";
constexpr std::string_view kEndWord = "end ";
constexpr std::string_view kTripField = "@trip ";
constexpr std::string_view kOutlineField = "@outline";
static_assert(kFirstLine.size() == kFirstLineWithFormats.size() &&
              kFirstLine.size() == kFirstLineWithStamps.size() &&
              kFirstLine.size() == kFirstLineWithTrips.size());

enum class Layout { Plain, WithFormats, WithStamps, WithTrips };

// Whether held covers every format of wanted.
bool Covers(const OutputFormats& held, const OutputFormats& wanted) {
    for (const OutputFormatInfo* format : ChosenFormats(wanted))
        if (!(held.*format->chosen)) return false;
    return true;
}

uint64_t Fnv1a(std::string_view bytes) {
    return LogContentHash({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

std::string Hex(uint64_t value) {
    char text[16];
    for (int k = 15; k >= 0; --k, value >>= 4) text[k] = "0123456789abcdef"[value & 0xF];
    return {text, sizeof text};
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The next space-separated field of line, taken off its front.
std::string_view TakeField(std::string_view& line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
        line = {};
        return {};
    }
    const std::string_view field = line.substr(0, space);
    line.remove_prefix(space + 1);
    return field;
}

bool ParseDecimal(std::string_view text, double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
           std::isfinite(value);
}

// "START END FIXES VALID SEGMENTS METRES MOVING TOP" after "@trip ".
bool ParseTrip(std::string_view text, TripFacts& trip) {
    const std::string_view start = TakeField(text), end = TakeField(text), fixes = TakeField(text),
                           valid = TakeField(text), segments = TakeField(text),
                           metres = TakeField(text), moving = TakeField(text);
    return ParseNumber(start, trip.start, 10) && ParseNumber(end, trip.end, 10) &&
           ParseNumber(fixes, trip.fixes, 10) && ParseNumber(valid, trip.validFixes, 10) &&
           ParseNumber(segments, trip.segments, 10) && ParseDecimal(metres, trip.distanceMetres) &&
           ParseNumber(moving, trip.movingSeconds, 10) && ParseDecimal(text, trip.topSpeedKmh) &&
           CouldComeFromALog(trip);
}

// " LAT,LON /LAT,LON" after "@outline".
bool ParseOutline(std::string_view text, std::vector<OutlinePoint>& outline) {
    while (!text.empty()) {
        if (text.front() != ' ') return false;
        text.remove_prefix(1);
        std::size_t space = text.find(' ');
        std::string_view point = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space);
        OutlinePoint p;
        if (point.starts_with('/')) {
            p.gapBefore = true;
            point.remove_prefix(1);
        }
        const std::size_t comma = point.find(',');
        if (comma == std::string_view::npos || !ParseDecimal(point.substr(0, comma), p.latitude) ||
            !ParseDecimal(point.substr(comma + 1), p.longitude) || std::abs(p.latitude) > 90.0 ||
            std::abs(p.longitude) > 360.0 || outline.size() >= kOutlinePointBudget)
            return false;
        outline.push_back(p);
    }
    return true;
}

// A "@..." field of the fourth layout.
bool ParseTripField(std::string_view field, SavedLogEntry& entry) {
    if (field.starts_with(kTripField) && !entry.trip) {
        TripFacts trip;
        if (!ParseTrip(field.substr(kTripField.size()), trip)) return false;
        entry.trip = trip;
        return true;
    }
    if (field.starts_with(kOutlineField) && entry.outline.empty())
        return ParseOutline(field.substr(kOutlineField.size()), entry.outline);
    return false;
}

// The fields of a trip as the record writes them again: an outline only with its trip, and
// the numbers at the digits the text keeps, so that what was read is what is written back.
bool SettleTrip(SavedLogEntry& entry) {
    if (!entry.trip) return entry.outline.empty();
    TripSummary settled = RoundedForRecord({*entry.trip, std::move(entry.outline)});
    entry.trip = settled.facts;
    entry.outline = std::move(settled.outline);
    return true;
}

// One line of a log without its line feed: "SIZE HASH NAME", or "SIZE HASH FORMATS NAME"
// followed by its files.
bool ParseEntry(std::string_view line, Layout layout, SavedLogEntry& entry) {
    const bool withFormats = layout != Layout::Plain;
    std::string_view rest = line.substr(0, line.find('\t'));
    const std::string_view size = TakeField(rest);
    const std::string_view hash = TakeField(rest);
    if (withFormats) {
        const std::optional<OutputFormats> formats = ParseOutputFormats(TakeField(rest));
        if (!formats) return false;
        entry.formats = *formats;
    }
    entry.name = std::string(rest);
    if (entry.name.empty() || !ParseNumber(size, entry.size, 10) || hash.size() != 16 ||
        !ParseNumber(hash, entry.hash, 16))
        return false;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;) {
        const std::size_t next = line.find('\t', tab + 1);
        std::string_view file = line.substr(
            tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1);
        tab = next;
        if (layout == Layout::WithTrips && file.starts_with('@')) {
            if (!ParseTripField(file, entry)) return false;
            continue;
        }
        SavedFile saved;
        const std::string_view fileHash = TakeField(file);
        if (layout == Layout::WithStamps || layout == Layout::WithTrips) {
            const std::string_view fileSize = TakeField(file);
            const std::string_view modified = TakeField(file);
            uint64_t sizeValue = 0;
            int64_t modifiedValue = 0;
            if (fileSize == "-" && modified == "-") {
                // noted by an earlier version: no stamp
            } else if (ParseNumber(fileSize, sizeValue, 10) &&
                       ParseNumber(modified, modifiedValue, 10)) {
                saved.size = sizeValue;
                saved.modified = modifiedValue;
            } else {
                return false;
            }
        }
        saved.name = std::string(file);
        if (!withFormats || saved.name.empty() || fileHash.size() != 16 ||
            !ParseNumber(fileHash, saved.hash, 16))
            return false;
        entry.files.push_back(std::move(saved));
    }
    return SettleTrip(entry);
}

// The entries of a record's text; false with the reason when the text is not a whole record.
bool ParseRecord(std::string_view text, std::vector<SavedLogEntry>& entries, std::string& damage) {
    Layout layout = Layout::Plain;
    if (text.starts_with(kFirstLineWithTrips))
        layout = Layout::WithTrips;
    else if (text.starts_with(kFirstLineWithStamps))
        layout = Layout::WithStamps;
    else if (text.starts_with(kFirstLineWithFormats))
        layout = Layout::WithFormats;
    else if (!text.starts_with(kFirstLine)) {
        damage = "it does not start as a record of saved logs";
        return false;
    }
    const std::size_t endLine = text.rfind(kEndWord);
    uint64_t sum = 0;
    if (endLine == std::string_view::npos || (endLine > 0 && text[endLine - 1] != '\n') ||
        !text.ends_with('\n') ||
        !ParseNumber(
            text.substr(endLine + kEndWord.size(), text.size() - endLine - kEndWord.size() - 1),
            sum, 16) ||
        sum != Fnv1a(text.substr(0, endLine))) {
        damage = "it is cut short or altered";
        return false;
    }
    std::string_view body = text.substr(kFirstLine.size(), endLine - kFirstLine.size());
    while (!body.empty()) {
        const std::size_t lineEnd = body.find('\n');
        SavedLogEntry entry;
        if (lineEnd == std::string_view::npos ||
            !ParseEntry(body.substr(0, lineEnd), layout, entry)) {
            damage = "a line of it cannot be read";
            return false;
        }
        entries.push_back(std::move(entry));
        body.remove_prefix(lineEnd + 1);
    }
    return true;
}

void AppendTripFields(std::string& text, const TripFacts& trip,
                      const std::vector<OutlinePoint>& outline) {
    char number[64];
    std::snprintf(number, sizeof number, " %.1f ", trip.distanceMetres);
    text += "\t" + std::string(kTripField) + std::to_string(trip.start) + " " +
            std::to_string(trip.end) + " " + std::to_string(trip.fixes) + " " +
            std::to_string(trip.validFixes) + " " + std::to_string(trip.segments) + number +
            std::to_string(trip.movingSeconds);
    std::snprintf(number, sizeof number, " %.2f", trip.topSpeedKmh);
    text += number;
    if (outline.empty()) return;
    text += "\t" + std::string(kOutlineField);
    for (const OutlinePoint& p : outline) {
        std::snprintf(number, sizeof number, " %s%.6f,%.6f", p.gapBefore ? "/" : "", p.latitude,
                      p.longitude);
        text += number;
    }
}

std::string RecordText(const std::vector<SavedLogEntry>& entries) {
    const bool withFormats = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.formats != OutputFormats{} || !e.files.empty();
    });
    // Every file gets a stamp in the third layout; one noted by an earlier version, which has
    // none, gets "- -", so that only its content can vouch for it.
    const bool withStamps = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return std::any_of(e.files.begin(), e.files.end(),
                           [](const SavedFile& f) { return f.size.has_value(); });
    });
    // Only a record that knows a trip needs the fourth layout; the others stay readable by
    // the versions before it.
    const bool withTrips = std::any_of(entries.begin(), entries.end(),
                                       [](const auto& e) { return e.trip.has_value(); });
    const bool stamped = withStamps || withTrips;
    std::string text(withTrips     ? kFirstLineWithTrips
                     : withStamps  ? kFirstLineWithStamps
                     : withFormats ? kFirstLineWithFormats
                                   : kFirstLine);
    for (const SavedLogEntry& e : entries) {
        text += std::to_string(e.size) + " " + Hex(e.hash) + " ";
        if (withFormats || withTrips) text += OutputFormatsText(e.formats) + " ";
        text += e.name;
        for (const SavedFile& file : e.files) {
            text += "\t" + Hex(file.hash) + " ";
            if (stamped)
                text += file.size && file.modified ? std::to_string(*file.size) + " " +
                                                         std::to_string(*file.modified) + " "
                                                   : std::string("- - ");
            text += file.name;
        }
        if (e.trip) AppendTripFields(text, *e.trip, e.outline);
        text += "\n";
    }
    return text + std::string(kEndWord) + Hex(Fnv1a(text)) + "\n";
}

// Names that would break the line layout are not noted.
bool FitsALine(const std::string& name) {
    return !name.empty() && name.find_first_of("\t\n\r") == std::string::npos;
}

// Far beyond any folder's worth of lines; a larger file is not a record of ours.
constexpr std::uintmax_t kLargestRecord = 16u << 20;

bool ReadRecordText(const std::filesystem::path& file, std::string& text, std::string& why) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        why = "it is not a file";
        return false;
    }
    // Read to the end of the one file opened, never to a size taken by name: another run may
    // put a new record in its place between the two, and a read cut to the old size would
    // take the new record for a damaged one.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "it cannot be read";
        return false;
    }
    text.clear();
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kLargestRecord) {
            why = "it is far too large";
            return false;
        }
    }
    if (in.bad()) {
        why = "it cannot be read";
        return false;
    }
    return true;
}

// "30 s", or "250 ms" below a second.
std::string DurationText(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    return count >= 1000 && count % 1000 == 0 ? std::to_string(count / 1000) + " s"
                                              : std::to_string(count) + " ms";
}

}  // namespace

bool SavedLogRecord::Lock(FileLock& lock, const std::string& name, std::string& error) {
    const Phrase say(wait_.language);
    const std::string folder = PathToUtf8(Folder());
    LockWait wait;
    wait.cancel = wait_.cancel;
    wait.noticeAfter = wait_.noticeAfter;
    wait.giveUpAfter = gaveUp_ ? std::chrono::milliseconds(0) : wait_.giveUpAfter;
    if (wait_.onWaiting && !gaveUp_)
        wait.onWaiting = [&] {
            wait_.onWaiting(say("waiting for another program that is saving into " + folder,
                                folder + " に保存中の別のプログラムを待っています"));
        };
    std::string cause;
    const LockOutcome outcome = lock.Acquire(file_.parent_path() / kSavedLogsLockName, wait, cause);
    if (outcome == LockOutcome::Locked) return true;
    if (outcome == LockOutcome::Failed) {
        error = "cannot update the record of saved logs: " + cause;
        return false;
    }
    const std::string notUpdated =
        say("the record of saved logs in " + folder + " was not updated for " + name,
            folder + " の保存記録は " + name + " について更新されませんでした");
    const std::string stays = say("its files stay, and it counts as new next time",
                                  "保存したファイルは残り、次回も新しいログとして扱われます");
    if (outcome == LockOutcome::Cancelled) {
        cause = say("the wait for another program that is saving into it was cancelled",
                    "このフォルダーに保存中の別のプログラムを待つのを中止しました");
    } else {
        gaveUp_ = true;
        cause = say("another program that is saving into it held the record for " +
                        DurationText(wait_.giveUpAfter),
                    "このフォルダーに保存中の別のプログラムが記録を " +
                        DurationText(wait_.giveUpAfter) + " 使い続けました");
    }
    error = say.With(notUpdated, cause) + (wait_.language == kLangIdJapanese ? "。" : "; ") + stays;
    return false;
}

bool StampSavedFile(const std::filesystem::path& folder, SavedFile& file) {
    const std::filesystem::path path = folder / PathFromUtf8(file.name);
    std::error_code code;
    if (std::filesystem::symlink_status(path, code).type() != std::filesystem::file_type::regular)
        return false;
    const auto size = std::filesystem::file_size(path, code);
    if (code) return false;
    const auto modified = std::filesystem::last_write_time(path, code);
    if (code) return false;
    file.size = size;
    file.modified = static_cast<int64_t>(modified.time_since_epoch().count());
    return true;
}

uint64_t LogContentHash(std::span<const uint8_t> bytes) {
    ContentHash hash;
    hash.Add(bytes);
    return hash.Value();
}

SavedLogRecord SavedLogRecord::Load(const std::filesystem::path& folder, std::string& damage) {
    damage.clear();
    SavedLogRecord record(folder / kSavedLogsFileName);
    std::error_code code;
    if (!std::filesystem::exists(record.file_, code)) return record;
    std::string text;
    std::string why;
    if (!ReadRecordText(record.file_, text, why) || !ParseRecord(text, record.entries_, why)) {
        record.entries_.clear();
        damage = PathToUtf8(record.file_) + " is damaged (" + why + "); it is started afresh";
    }
    return record;
}

bool SavedLogRecord::HoldsNameAndSize(const std::string& name, uint64_t size,
                                      const OutputFormats& wanted) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const SavedLogEntry& e) {
        return e.name == name && e.size == size && Covers(e.formats, wanted);
    });
}

bool SavedLogRecord::Holds(const std::string& name, std::span<const uint8_t> bytes,
                           const OutputFormats& wanted) const {
    const uint64_t hash = LogContentHash(bytes);
    return std::any_of(entries_.begin(), entries_.end(), [&](const SavedLogEntry& e) {
        return e.name == name && e.size == bytes.size() && e.hash == hash &&
               Covers(e.formats, wanted);
    });
}

const SavedLogEntry* SavedLogRecord::Find(const std::string& name, uint64_t size) const {
    const auto found =
        std::find_if(entries_.rbegin(), entries_.rend(),
                     [&](const SavedLogEntry& e) { return e.name == name && e.size == size; });
    return found == entries_.rend() ? nullptr : &*found;
}

TripSummary RoundedForRecord(TripSummary trip) {
    const auto round = [](double value, double scale) { return std::round(value * scale) / scale; };
    trip.facts.distanceMetres = round(trip.facts.distanceMetres, 10.0);
    trip.facts.topSpeedKmh = round(trip.facts.topSpeedKmh, 100.0);
    if (trip.outline.size() > kOutlinePointBudget) trip.outline.resize(kOutlinePointBudget);
    for (OutlinePoint& p : trip.outline) {
        p.latitude = round(p.latitude, 1e6);
        p.longitude = round(p.longitude, 1e6);
    }
    return trip;
}

bool SavedLogRecord::WroteFileFor(const std::string& name, std::span<const uint8_t> bytes,
                                  const std::string& fileName, uint64_t fileHash) const {
    const uint64_t hash = LogContentHash(bytes);
    return std::any_of(entries_.begin(), entries_.end(), [&](const SavedLogEntry& e) {
        return e.name == name && e.size == bytes.size() && e.hash == hash &&
               std::any_of(e.files.begin(), e.files.end(), [&](const SavedFile& file) {
                   return file.name == fileName && file.hash == fileHash;
               });
    });
}

bool SavedLogRecord::Add(const std::string& name, std::span<const uint8_t> bytes,
                         std::string& error, const OutputFormats& formats,
                         const std::vector<SavedFile>& files, const TripSummary* trip) {
    // A name that would break the line layout is not noted: that log simply stays new.
    if (!FitsALine(name)) return true;
    FileLock lock;
    if (!Lock(lock, name, error)) return false;
    // The file is what counts now: other runs may have noted logs since it was loaded. When
    // it cannot be read as a record, what Load found is all there is to keep.
    std::vector<SavedLogEntry> entries;
    std::string text;
    std::string why;
    std::error_code code;
    if (std::filesystem::exists(file_, code) &&
        (!ReadRecordText(file_, text, why) || !ParseRecord(text, entries, why)))
        entries = entries_;
    const uint64_t hash = LogContentHash(bytes);
    auto held = std::find_if(entries.begin(), entries.end(), [&](const SavedLogEntry& e) {
        return e.name == name && e.size == bytes.size() && e.hash == hash;
    });
    const bool added = held == entries.end();
    if (added) {
        entries.push_back({name, bytes.size(), hash, formats});
        held = entries.end() - 1;
    }
    SavedLogEntry noted = *held;
    for (const OutputFormatInfo* format : ChosenFormats(formats))
        noted.formats.*format->chosen = true;
    for (const SavedFile& file : files) {
        if (!FitsALine(file.name)) continue;
        const auto same = std::find_if(noted.files.begin(), noted.files.end(),
                                       [&](const SavedFile& f) { return f.name == file.name; });
        if (same == noted.files.end())
            noted.files.push_back(file);
        else
            *same = file;
    }
    if (trip != nullptr) {
        const TripSummary rounded = RoundedForRecord(*trip);
        noted.trip = rounded.facts;
        noted.outline = rounded.outline;
    }
    if (!added && noted == *held) {
        entries_ = std::move(entries);
        return true;
    }
    *held = std::move(noted);
    text = RecordText(entries);
    // Hidden where the name alone does not hide it (Windows): it is no file for the user.
    if (!WriteFileAtomically(file_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                             error, FileVisibility::Hidden)) {
        error = "cannot update the record of saved logs: " + error;
        return false;
    }
    entries_ = std::move(entries);
    return true;
}

}  // namespace kvd
