// The lock runs of ours share in a save folder: a wait for another holder is said once it
// lasts, ends at a cancel request or its bound, and the lock file stays only where removing it
// could let two runs hold the lock at once.
#include "common/file_lock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "test_support.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace kvd {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, AWaitForAnotherHolderIsSaidAndEndsAtCancelOrItsBound) {
    struct Case {
        const char* what;
        bool cancelWhenSaid;
        LockOutcome expected;
    };
    const Case cases[] = {
        {"cancelled once said", true, LockOutcome::Cancelled},
        {"left to run out", false, LockOutcome::TimedOut},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto path = dir.path() / ".lock";
        std::string error;
        FileLock holder;  // another handle of the file counts as another program
        ASSERT_EQ(holder.Acquire(path, {}, error), LockOutcome::Locked) << error;

        CancelRequest cancel;
        int said = 0;
        LockWait wait;
        wait.cancel = &cancel;
        wait.noticeAfter = 50ms;
        // Far beyond the notice, so that only a cancel that works ends the wait first.
        wait.giveUpAfter = c.cancelWhenSaid ? 60s : 300ms;
        wait.onWaiting = [&] {
            ++said;
            if (c.cancelWhenSaid) cancel.Request();
        };
        FileLock waiter;
        EXPECT_EQ(waiter.Acquire(path, wait, error), c.expected) << c.what;
        EXPECT_EQ(said, 1) << c.what;
    }
}

TEST(FileLock, ALockLetGoIsTakenWithoutAWord) {
    test::TempDir dir;
    const auto path = dir.path() / ".lock";
    std::string error;
    auto holder = std::make_unique<FileLock>();
    ASSERT_EQ(holder->Acquire(path, {}, error), LockOutcome::Locked) << error;
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        holder.reset();
    });
    int said = 0;
    LockWait wait;
    wait.noticeAfter = 60s;
    wait.onWaiting = [&] { ++said; };
    FileLock waiter;
    EXPECT_EQ(waiter.Acquire(path, wait, error), LockOutcome::Locked) << error;
    release.join();
    EXPECT_EQ(said, 0);
}

#ifdef _WIN32
TEST(FileLock, OnWindowsTheLockFileIsHiddenAndGoesWithItsLastHolder) {
    test::TempDir dir;
    const auto path = dir.path() / ".lock";
    std::string error;
    {
        FileLock lock;
        ASSERT_EQ(lock.Acquire(path, {}, error), LockOutcome::Locked) << error;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // A waiter that held the file open while it was removed still gets a lock of its own.
    auto first = std::make_unique<FileLock>();
    ASSERT_EQ(first->Acquire(path, {}, error), LockOutcome::Locked) << error;
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        first.reset();
    });
    FileLock second;
    LockWait wait;
    wait.giveUpAfter = 10s;
    EXPECT_EQ(second.Acquire(path, wait, error), LockOutcome::Locked) << error;
    release.join();
    EXPECT_TRUE(std::filesystem::exists(path));
    FileLock third;
    wait.giveUpAfter = 200ms;
    EXPECT_EQ(third.Acquire(path, wait, error), LockOutcome::TimedOut);
}
#else
TEST(FileLock, OnPosixTheLockFileStays) {
    // Removing it could hand one run a lock on a file that no longer has the name.
    test::TempDir dir;
    const auto path = dir.path() / ".lock";
    std::string error;
    {
        FileLock lock;
        ASSERT_EQ(lock.Acquire(path, {}, error), LockOutcome::Locked) << error;
    }
    EXPECT_TRUE(std::filesystem::exists(path));
}
#endif

}  // namespace
}  // namespace kvd
