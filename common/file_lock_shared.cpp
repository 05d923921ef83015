#include <thread>

#include "common/file_lock.h"

namespace kvd {

LockOutcome FileLock::Acquire(const std::filesystem::path& path, const LockWait& wait,
                              std::string& error) {
    // Polled rather than blocked on, so that a cancel request ends the wait within one step
    // on every platform, and no signal is needed to get out of a system call.
    constexpr auto kStep = std::chrono::milliseconds(20);
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        switch (TryOnce(path, error)) {
            case Try::Locked:
                return LockOutcome::Locked;
            case Try::Failed:
                return LockOutcome::Failed;
            case Try::Busy:
                break;
        }
        if (IsCancelled(wait.cancel)) {
            Release();
            return LockOutcome::Cancelled;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= wait.giveUpAfter) {
            Release();
            return LockOutcome::TimedOut;
        }
        if (!told && waited >= wait.noticeAfter) {
            told = true;
            if (wait.onWaiting) wait.onWaiting();
        }
        std::this_thread::sleep_for(kStep);
    }
}

}  // namespace kvd
