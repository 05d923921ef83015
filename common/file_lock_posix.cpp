/*
 * POSIX half of FileLock. Each try opens the lock file only if no descriptor is held yet, keeps it
 * across tries, and asks flock for an exclusive lock without blocking. Acquire in the shared code
 * repeats the tries and decides on waiting.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_lock.h"

namespace kvd {

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
    handle_ = -1;
    locked_ = false;
}

FileLock::Try FileLock::TryOnce(const std::filesystem::path& path, std::string& error) {
    if (handle_ < 0) {
        // A link in the lock file's place is not followed: it could point anywhere.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = "cannot open " + path.string() + ": " + std::strerror(errno);
            return Try::Failed;
        }
        handle_ = fd;
    }
    int result;
    // LOCK_NB turns a held lock into EWOULDBLOCK instead of a wait; an interrupted call is simply
    // retried.
    while ((result = ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB)) != 0 &&
           errno == EINTR) {
    }
    if (result == 0) {
        locked_ = true;
        return Try::Locked;
    }
    if (errno == EWOULDBLOCK) return Try::Busy;
    error = "cannot lock " + path.string() + ": " + std::strerror(errno);
    // The descriptor is closed, so the next Acquire opens the name afresh.
    Release();
    return Try::Failed;
}

}  // namespace kvd
