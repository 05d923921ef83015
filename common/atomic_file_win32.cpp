/*
 * Windows half of the atomic file. The temporary file is made with CREATE_NEW beside the final
 * name, written in chunks and flushed with FlushFileBuffers. MoveFileExW then moves it into place:
 * replacing any file for Commit, not replacing for CommitNew. Error texts name the final path in
 * UTF-8. The file also answers whether a process has ended and forces named files to disk.
 */
#include <windows.h>

#include <algorithm>

#include "common/atomic_file.h"
#include "common/path_text.h"
#include "common/system_text.h"
#include "common/win32_handle.h"
#include "common/windows_path.h"

namespace kvd {

// MAX_PATH counts the terminator, so 259 characters remain.
const std::size_t kMaxLocalPathLength = MAX_PATH - 1;

// The wide file calls count wchar_t units, so a character outside the BMP counts as two.
std::size_t LocalPathLength(std::string_view path) { return Utf16Length(path); }

namespace {

std::string Describe(const char* what, const std::filesystem::path& path, DWORD code) {
    return std::string(what) + " " + PathToUtf8(path) + ": " + SystemErrorText(code);
}

std::filesystem::path TempNameFor(const std::filesystem::path& finalPath) {
    return finalPath.parent_path() / TemporaryFileName(GetCurrentProcessId());
}

}  // namespace

bool ProcessMayBeRunning(unsigned long processId) {
    // GetExitCodeProcess needs no more access than PROCESS_QUERY_LIMITED_INFORMATION.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    // No such process is the one answer that says it has ended; access denied says it runs.
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    // An exit code that cannot be read counts as running, so an uncertain answer keeps the file.
    const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::filesystem::path& finalPath, std::string& error,
                      FileVisibility visibility) {
    Discard();
    finalPath_ = finalPath;
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, and each TempNameFor call advances
    // the counter, so each retry tries a new name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath_ = TempNameFor(finalPath);
        // Share mode 0 keeps other handles off the file while it is written; the hidden attribute
        // set here moves with the file to its final name.
        HANDLE file = CreateFileW(
            tempPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            visibility == FileVisibility::Hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL,
            nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // INVALID_HANDLE_VALUE is -1 as an integer, which is why -1 marks "no handle"
            // throughout.
            handle_ = reinterpret_cast<intptr_t>(file);
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS) {
            error = Describe("cannot create", finalPath, code);
            tempPath_.clear();
            return false;
        }
    }
    error = "cannot create a temporary file beside " + PathToUtf8(finalPath);
    tempPath_.clear();
    return false;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes, std::string& error) {
    if (handle_ == -1) {
        error = "write to a file that is not open";
        return false;
    }
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so spans are written at most 1 GiB per call: a 3 GiB span
        // takes three calls, and a short write just advances by what was written.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &written, nullptr)) {
            error = Describe("cannot write", finalPath_, GetLastError());
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

bool AtomicFile::FlushAndClose(std::string& error) {
    if (handle_ == -1) {
        error = "commit of a file that is not open";
        return false;
    }
    HANDLE file = AsHandle(handle_);
    handle_ = -1;
    if (!FlushFileBuffers(file)) {
        error = Describe("cannot write", finalPath_, GetLastError());
        ::CloseHandle(file);
        Discard();
        return false;
    }
    ::CloseHandle(file);
    return true;
}

bool AtomicFile::Commit(std::string& error) {
    // After CommitNew found the name taken the file is on the disk already.
    const bool flushed = handle_ == -1 && !tempPath_.empty();
    if (!flushed && !FlushAndClose(error)) return false;
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk, which is why SyncToDisk skips
    // the folder.
    if (!MoveFileExW(tempPath_.c_str(), finalPath_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = Describe("cannot rename over", finalPath_, GetLastError());
        Discard();
        return false;
    }
    tempPath_.clear();
    return true;
}

CommitOutcome AtomicFile::CommitNew(std::string& error) {
    if (!FlushAndClose(error)) return CommitOutcome::Failed;
    // Without MOVEFILE_REPLACE_EXISTING the system creates the name or finds it taken at once.
    if (!MoveFileExW(tempPath_.c_str(), finalPath_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        // tempPath_ stays set and the handle closed, so a later Commit takes its flushed path and
        // only renames.
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            return CommitOutcome::NameTaken;
        error = Describe("cannot create", finalPath_, code);
        Discard();
        return CommitOutcome::Failed;
    }
    tempPath_.clear();
    return CommitOutcome::Committed;
}

bool SyncToDisk(const std::filesystem::path&, std::span<const std::filesystem::path> files,
                std::string& error) {
    // The folder needs nothing more: each rename was made with MOVEFILE_WRITE_THROUGH.
    for (const auto& path : files) {
        // FlushFileBuffers needs write access; full sharing lets the open succeed while others
        // hold the file.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = Describe("cannot open", path, GetLastError());
            return false;
        }
        const bool flushed = FlushFileBuffers(file);
        // Read before CloseHandle, which may overwrite the last error.
        const DWORD code = GetLastError();
        ::CloseHandle(file);
        if (!flushed) {
            error = Describe("cannot flush", path, code);
            return false;
        }
    }
    return true;
}

void AtomicFile::CloseHandle() {
    if (handle_ != -1) {
        ::CloseHandle(AsHandle(handle_));
        handle_ = -1;
    }
}

void AtomicFile::Discard() {
    CloseHandle();
    if (!tempPath_.empty()) {
        // A failed delete is ignored; the path is forgotten either way.
        DeleteFileW(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace kvd
