/*
 * Gives temporary files their names, reads those names back to clear out files that ended
 * processes left, and wraps AtomicFile in one-call whole-file writes. TemporaryFileName and
 * WriterOf share one shape: prefix, process id, dash, eight hex digits, suffix. A file whose name
 * WriterOf rejects is never removed. Removal also asks the platform half whether the writer may
 * still run, and checks the file's age.
 */
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "common/atomic_file.h"
#include "common/path_text.h"

namespace kvd {
namespace {

constexpr std::string_view kTempPrefix = ".kvd-";
constexpr std::string_view kTempSuffix = ".tmp";
// Must match the %08x width in TemporaryFileName; WriterOf expects exactly this many digits after
// the last dash.
constexpr std::size_t kSaltDigits = 8;

// A writer keeps its temporary file changing until it renames it, a matter of seconds. One
// untouched this long is abandoned even if its process id means nothing here, as for a folder
// another machine writes into.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

// The process id in a name TemporaryFileName gives: ".kvd-PID-XXXXXXXX.tmp".
std::optional<unsigned long> WriterOf(std::string_view name) {
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
    // Needs at least one digit of process id before the dash: for ".kvd-42-0000001a.tmp" the core
    // "42-0000001a" is 11 long, and its dash sits at 11 - 8 - 1 = 2.
    if (name.size() < kSaltDigits + 2 || name[name.size() - kSaltDigits - 1] != '-')
        return std::nullopt;
    const std::string_view salt = name.substr(name.size() - kSaltDigits);
    // Lowercase only, as snprintf's %x writes it.
    if (salt.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    const std::string_view pid = name.substr(0, name.size() - kSaltDigits - 1);
    unsigned long processId = 0;
    // The end check refuses trailing characters; from_chars itself refuses a sign and a value too
    // large for unsigned long.
    const auto [end, code] = std::from_chars(pid.data(), pid.data() + pid.size(), processId);
    if (code != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return processId;
}

}  // namespace

std::string TemporaryFileName(unsigned long processId) {
    static std::atomic<uint32_t> counter{0};
    // The salt is drawn once per process, so runs that reuse a process id are unlikely to pick the
    // same names; XOR with the fixed salt keeps each counter value distinct.
    static const uint32_t salt = std::random_device{}();
    // The longest name is 5 + 20 digits of a 64-bit id + 1 + 8 + 4 + terminator = 39 bytes.
    char name[48];
    std::snprintf(name, sizeof name, ".kvd-%lu-%08x.tmp", processId,
                  static_cast<unsigned>(salt ^ counter.fetch_add(1)));
    return name;
}

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
    int removed = 0;
    // Taken once, so every entry is judged against the same moment.
    const auto abandonedBefore = std::filesystem::file_time_type::clock::now() - kAbandonedAfter;
    std::error_code code;
    // A folder that cannot be read, or a failed step, ends the loop quietly with the count so far.
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end;
         it.increment(code)) {
        const std::optional<unsigned long> writer = WriterOf(PathToUtf8(it->path().filename()));
        std::error_code entryError;
        // On error, last_write_time returns the earliest time, which is always before the cutoff;
        // the !entryError test keeps such a file from counting as abandoned.
        const bool abandoned = writer && !ProcessMayBeRunning(*writer) &&
                               it->is_regular_file(entryError) &&
                               it->last_write_time(entryError) < abandonedBefore && !entryError;
        if (abandoned && std::filesystem::remove(it->path(), entryError)) ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string& error, FileVisibility visibility) {
    AtomicFile file;
    // A failed Open or Write leaves the temporary file to the destructor, which removes it.
    return file.Open(target, error, visibility) && file.Write(bytes, error) && file.Commit(error);
}

CommitOutcome WriteNewFileAtomically(const std::filesystem::path& target,
                                     std::span<const uint8_t> bytes, std::string& error) {
    AtomicFile file;
    // On NameTaken the temporary file lives only until file leaves scope here, so the caller gets
    // the outcome alone.
    if (!file.Open(target, error) || !file.Write(bytes, error)) return CommitOutcome::Failed;
    return file.CommitNew(error);
}

}  // namespace kvd
