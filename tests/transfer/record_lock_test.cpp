// Noting a saved log while another program holds the folder's record: the wait is said, ends
// at the cancel request or its bound, and the log is then not noted, so it counts as new.
#include <gtest/gtest.h>

#include "common/file_lock.h"
#include "common/path_text.h"
#include "test_support.h"
#include "transfer/saved_logs.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace kvd {
namespace {

using namespace std::chrono_literals;

// Another FileLock holds the record's lock for the whole case, so Add has to wait; it gives a
// single notice, stops at the cancel request or at its bound, and then fails without writing the
// record.
TEST(RecordLock, AHeldRecordIsSaidAndNotUpdatedWhenTheWaitEnds) {
    struct Case {
        const char* what;
        uint16_t language;
        bool cancelWhenSaid;
        // An empty noticeEnd means the English notice is expected; a Japanese notice puts the
        // folder first.
        std::string noticeEnd;  // after the folder
        std::string errorPart;  // after the folder
    };
    const Case cases[] = {
        {"cancelled, English", kLangIdEnglishUs, true, "",
         " was not updated for A.LOG: the wait for another program that is saving into it was "
         "cancelled; its files stay, and it counts as new next time"},
        {"run out, English", kLangIdEnglishUs, false, "",
         " was not updated for A.LOG: another program that is saving into it held the record "
         "for 1500 ms; its files stay, and it counts as new next time"},
        {"cancelled, Japanese", kLangIdJapanese, true, " に保存中の別のプログラムを待っています",
         " の保存記録は A.LOG について更新されませんでした（このフォルダーに保存中の別のプログラム"
         "を待つのを中止しました）。保存したファイルは残り、次回も新しいログとして扱われます"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string folder = PathToUtf8(dir.path());
        std::string error;
        FileLock other;
        ASSERT_EQ(other.Acquire(dir.path() / kSavedLogsLockName, {}, error), LockOutcome::Locked);

        SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
        CancelRequest cancel;
        std::vector<std::string> notices;
        // When the case cancels, the 60000 ms bound is never reached because the callback requests
        // the cancel at the first notice; otherwise the 1500 ms bound runs out, and that number
        // appears in the error.
        record.SetLockWait({&cancel, 20ms, c.cancelWhenSaid ? 60000ms : 1500ms, c.language,
                            [&](const std::string& notice) {
                                notices.push_back(notice);
                                if (c.cancelWhenSaid) cancel.Request();
                            }});
        EXPECT_FALSE(record.Add("A.LOG", test::Bytes("a"), error)) << c.what;
        const std::string english = "waiting for another program that is saving into " + folder;
        EXPECT_EQ(notices,
                  std::vector<std::string>{c.noticeEnd.empty() ? english : folder + c.noticeEnd})
            << c.what;
        const std::string start =
            c.language == kLangIdJapanese ? folder : "the record of saved logs in " + folder;
        EXPECT_EQ(error, start + c.errorPart) << c.what;
        // The failed Add leaves nothing in memory and no record file on disk.
        EXPECT_FALSE(record.Holds("A.LOG", test::Bytes("a"))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / kSavedLogsFileName)) << c.what;
    }
}

// Once one wait has run out, the record gives up at once on later logs: the second Add fails with
// no new notice even though its bound is an hour.
TEST(RecordLock, OnceAWaitHasRunOutTheNextLogDoesNotWaitAgain) {
    test::TempDir dir;
    std::string error;
    FileLock other;
    ASSERT_EQ(other.Acquire(dir.path() / kSavedLogsLockName, {}, error), LockOutcome::Locked);
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    int notices = 0;
    // A second wait as long as this would outlast the test's own time-out.
    record.SetLockWait(
        {nullptr, 20ms, 300ms, kLangIdEnglishUs, [&](const std::string&) { ++notices; }});
    EXPECT_FALSE(record.Add("A.LOG", test::Bytes("a"), error));
    record.SetLockWait(
        {nullptr, 20ms, 3600s, kLangIdEnglishUs, [&](const std::string&) { ++notices; }});
    EXPECT_FALSE(record.Add("B.LOG", test::Bytes("b"), error));
    EXPECT_NE(error.find("was not updated for B.LOG"), std::string::npos) << error;
    EXPECT_EQ(notices, 1);
}

#ifdef _WIN32
// On Windows the record file is hidden, stays hidden when the next Add replaces it, and loses its
// lock file afterwards, and a fresh Load reads both entries.
TEST(RecordLock, OnWindowsTheRecordIsHiddenAndItsLockGoesAfterTheRun) {
    test::TempDir dir;
    std::string error;
    SavedLogRecord record = SavedLogRecord::Load(dir.path(), error);
    ASSERT_TRUE(record.Add("A.LOG", test::Bytes("a"), error)) << error;
    // Replaced by the next log's record, and still hidden.
    ASSERT_TRUE(record.Add("B.LOG", test::Bytes("b"), error)) << error;
    const DWORD attributes = GetFileAttributesW((dir.path() / kSavedLogsFileName).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kSavedLogsLockName));
    EXPECT_EQ(SavedLogRecord::Load(dir.path(), error).Entries().size(), 2u);
}
#endif

}  // namespace
}  // namespace kvd
