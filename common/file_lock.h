// An exclusive lock that runs of ours take on a lock file, so that a read-change-write of a
// file they share (the record of saved logs) is done by one run at a time. The wait for it
// is bounded, can be cancelled, and is told once it lasts.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/cancel_request.h"

namespace kvd {

// How long Acquire waits for another holder, and who hears of it.
struct LockWait {
    const CancelRequest* cancel = nullptr;  // ends the wait at once
    std::chrono::milliseconds noticeAfter{1000};
    std::chrono::milliseconds giveUpAfter{30000};
    // Runs once, on the waiting thread, when the lock is still held by another after
    // noticeAfter: a wait that long is worth telling the user about.
    std::function<void()> onWaiting = nullptr;
};

enum class LockOutcome {
    Locked,
    Cancelled,  // the cancel request ended the wait
    TimedOut,   // another holder kept it past giveUpAfter
    Failed,     // error says why
};

class FileLock {
  public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();  // releases the lock

    // Waits until the lock on path is ours, making the file when it is missing. On POSIX the
    // file stays when the lock is released: flock locks the file a name led to when it was
    // opened, so a run that opened the name just before another removed it would lock a file
    // nobody else can find, and two runs would hold "the" lock at once. On Windows the file
    // is hidden and goes with the last run that holds it open: there a removed file keeps its
    // name, refusing every new open, until the last handle closes, and a run that gets the
    // lock of a file being removed lets it go and starts again.
    LockOutcome Acquire(const std::filesystem::path& path, const LockWait& wait,
                        std::string& error);

  private:
    // One try without waiting; Busy while another holds it.
    enum class Try { Locked, Busy, Failed };
    Try TryOnce(const std::filesystem::path& path, std::string& error);
    void Release();

    intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
    bool locked_ = false;
};

}  // namespace kvd
