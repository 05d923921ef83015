#include <windows.h>

#include "common/file_lock.h"
#include "common/path_text.h"
#include "common/system_text.h"
#include "common/win32_handle.h"

namespace kvd {
namespace {

bool DeletePending(HANDLE file) {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) &&
           info.DeletePending;
}

}  // namespace

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (handle_ == -1) return;
    HANDLE file = AsHandle(handle_);
    if (locked_) {
        // Marked for removal while still locked: whoever locks it next sees that and opens
        // the name afresh, and no new open succeeds until every handle is closed.
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        OVERLAPPED whole = {};
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    }
    ::CloseHandle(file);
    handle_ = -1;
    locked_ = false;
}

FileLock::Try FileLock::TryOnce(const std::filesystem::path& path, std::string& error) {
    if (handle_ == -1) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A lock file on its way out refuses opens until its last handle closes; then the
            // name is free again. Only a name that still answers is really refused.
            if (code == ERROR_SHARING_VIOLATION ||
                (code == ERROR_ACCESS_DENIED &&
                 GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES))
                return Try::Busy;
            error = "cannot open " + PathToUtf8(path) + ": " + SystemErrorText(code);
            return Try::Failed;
        }
        handle_ = reinterpret_cast<intptr_t>(file);
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Try::Busy;
        error = "cannot lock " + PathToUtf8(path) + ": " + SystemErrorText(code);
        Release();
        return Try::Failed;
    }
    locked_ = true;
    if (DeletePending(AsHandle(handle_))) {
        // The last holder removed it: the next holder is whoever opens the name anew.
        OVERLAPPED all = {};
        UnlockFileEx(AsHandle(handle_), 0, MAXDWORD, MAXDWORD, &all);
        locked_ = false;
        Release();
        return Try::Busy;
    }
    return Try::Locked;
}

}  // namespace kvd
