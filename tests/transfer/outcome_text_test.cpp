// The sentences a failed operation becomes, in both languages.
#include <gtest/gtest.h>

#include "gpslog/message_catalogue.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

// Builds a failed report with a fixed 30000 ms time-out and block 7, which is why the expected
// sentences read "30 s" and "block 7"; slot -1 means the report names no slot, and the command
// defaults to empty.
OperationReport Failed(CallFailure failure, FailureCause cause, int slot = -1,
                       std::string command = "") {
    OperationReport report;
    report.status = CallStatus::Failed;
    report.slot = slot;
    report.command = std::move(command);
    report.outcome.failure = failure;
    report.outcome.cause = cause;
    report.outcome.timeoutMs = 30000;
    // The block index appears only in sentences for a Transfer failure that timed out or came
    // garbled; Echo and NoAnswer time-outs leave it out, as the cases below show.
    report.outcome.blockIndex = 7;
    return report;
}

// Each case pairs one failure and cause with its sentence in both languages; the port name passed
// in is used only where the sentence is about the port.
TEST(DescribeFailure, SaysWhatHappenedInEitherLanguage) {
    struct Case {
        OperationReport report;
        const char* english;
        const char* japanese;
    };
    // A Cancelled status outweighs the Transfer failure and its Aborted cause: the whole sentence
    // is just "cancelled".
    OperationReport cancelled = Failed(CallFailure::Transfer, FailureCause::Aborted);
    cancelled.status = CallStatus::Cancelled;
    // An Open failure with no slot is said from its openError, with the port's name given to
    // DescribeFailure.
    OperationReport denied = Failed(CallFailure::Open, FailureCause::None);
    denied.outcome.openError = PortOpenError::PermissionDenied;
    // Slot 0 still counts as a slot and gets the "slot 0:" prefix, while slot -1 makes a refusal
    // speak of "the request" instead of a slot; with no reply set, a refusal carries no status.
    const Case cases[] = {
        {Failed(CallFailure::Refused, FailureCause::None, 3, "GetLog 3"),
         "the device refused to send slot 3", "装置がスロット 3 の送信を拒否しました"},
        {Failed(CallFailure::Transfer, FailureCause::TimedOut, 0, "GetLog 0"),
         "slot 0: the device stopped answering (timed out after 30 s at block 7)",
         "スロット 0：装置の応答が止まりました（ブロック 7 で 30 秒のタイムアウト）"},
        {Failed(CallFailure::Echo, FailureCause::TimedOut),
         "the device stopped answering (timed out after 30 s)",
         "装置の応答が止まりました（30 秒のタイムアウト）"},
        {Failed(CallFailure::Transfer, FailureCause::Disconnected), "the device was disconnected",
         "装置との接続が切れました"},
        {Failed(CallFailure::Transfer, FailureCause::DeviceCancelled),
         "the device cancelled the transfer", "装置が転送を中止しました"},
        {Failed(CallFailure::Transfer, FailureCause::FileTooLarge),
         "the file is larger than the device accepts",
         "ファイルが装置の受け付ける大きさを超えています"},
        {Failed(CallFailure::Refused, FailureCause::None, -1, "UpdateGpsDataX"),
         "the device refused the request", "装置が要求を拒否しました"},
        {cancelled, "cancelled", "中止しました"},
        {denied, "permission denied on /dev/ttyACM0", "ポート /dev/ttyACM0 を開く権限がありません"},
    };
    // Both languages are checked for every case, against the same port name.
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeFailure(c.report, "/dev/ttyACM0", kLangIdEnglishUs), c.english);
        EXPECT_EQ(DescribeFailure(c.report, "/dev/ttyACM0", kLangIdJapanese), c.japanese);
        // The protocol's words stay out unless asked for.
        EXPECT_EQ(DescribeFailure(c.report, "/dev/ttyACM0", kLangIdEnglishUs).find("GetLog"),
                  std::string::npos);
    }
}

// The device's refusal status stands for an empty slot and for its other refusals alike, so the
// sentence says what was refused and quotes the status, and only a status fit to show.
TEST(DescribeFailure, ARefusedSlotNamesTheRequestAndTheDevicesStatus) {
    // The command is what was sent and the reply is the device's line, from which a status may be
    // quoted.
    struct Case {
        const char* command;
        const char* reply;
        const char* english;
        const char* japanese;
    };
    // A status is quoted only when the reply's first word is the command's own, matched without
    // regard to case ("deletelog" for "DeleteLog"); the next word is quoted as written, so "017"
    // keeps its zero, and any words after it are dropped. A reply with no status, another
    // command's line, control bytes or a twenty-digit number leaves the status out.
    const Case cases[] = {
        {"GetLog 3", "GetLog 2\r\n", "the device refused to send slot 3 (status 2)",
         "装置がスロット 3 の送信を拒否しました（ステータス 2）"},
        {"DeleteLog 3", "DeleteLog 2\n", "the device refused to delete slot 3 (status 2)",
         "装置がスロット 3 の削除を拒否しました（ステータス 2）"},
        {"DeleteLog 3", "deletelog   017  extra\n",
         "the device refused to delete slot 3 (status 017)",
         "装置がスロット 3 の削除を拒否しました（ステータス 017）"},
        // No status, a line that is not the command's own, a status no terminal should get.
        {"GetLog 3", "", "the device refused to send slot 3",
         "装置がスロット 3 の送信を拒否しました"},
        {"GetLog 3", "GetLog\n", "the device refused to send slot 3",
         "装置がスロット 3 の送信を拒否しました"},
        {"GetLog 3", "Unknown command\n", "the device refused to send slot 3",
         "装置がスロット 3 の送信を拒否しました"},
        {"GetLog 3", "GetLog \x1b]0;owned\x07\n", "the device refused to send slot 3",
         "装置がスロット 3 の送信を拒否しました"},
        {"DeleteLog 3", "DeleteLog 12345678901234567890\n", "the device refused to delete slot 3",
         "装置がスロット 3 の削除を拒否しました"},
    };
    for (const Case& c : cases) {
        // Slot 3 stays fixed while the command changes the verb: GetLog is "send" and DeleteLog is
        // "delete".
        OperationReport report = Failed(CallFailure::Refused, FailureCause::None, 3, c.command);
        report.outcome.reply = c.reply;
        // The reply is streamed with a failed expectation so the case that failed can be told
        // apart.
        EXPECT_EQ(DescribeFailure(report, "P", kLangIdEnglishUs), c.english) << c.reply;
        EXPECT_EQ(DescribeFailure(report, "P", kLangIdJapanese), c.japanese) << c.reply;
    }
}

// A time-out is said as it was given: "--timeout 1" is 1 ms, never "0.0 s".
TEST(DescribeFailure, SaysATimeOutBelowASecondInMilliseconds) {
    // Below 1000 the time-out is said in milliseconds; from 1000 it is said in seconds, with a
    // decimal only when it is not whole: 1000 gives "1 s" and 1500 gives "1.5 s".
    const std::pair<int32_t, const char*> cases[] = {
        {1, "1 ms"},   {300, "300 ms"}, {999, "999 ms"},
        {1000, "1 s"}, {1500, "1.5 s"}, {30000, "30 s"},
    };
    for (const auto& [ms, said] : cases) {
        // An Echo time-out names no block, so the sentence ends with the time.
        OperationReport report = Failed(CallFailure::Echo, FailureCause::TimedOut);
        report.outcome.timeoutMs = ms;
        EXPECT_EQ(DescribeFailure(report, "P", kLangIdEnglishUs),
                  std::string("the device stopped answering (timed out after ") + said + ")");
    }
    // A Transfer time-out adds its block, and in Japanese 1 ms is said as "1 ミリ秒".
    OperationReport report = Failed(CallFailure::Transfer, FailureCause::TimedOut);
    report.outcome.timeoutMs = 1;
    EXPECT_EQ(DescribeFailure(report, "P", kLangIdJapanese),
              "装置の応答が止まりました（ブロック 7 で 1 ミリ秒のタイムアウト）");
}

// A failure of a slot's command says which slot and which log; a port that vanished in the
// middle of an operation went with the device. Device bytes never reach the terminal as they are.
TEST(DescribeFailure, NamesTheSlotAndTheLogItFailedOn) {
    struct Case {
        OperationReport report;
        const char* english;
        const char* japanese;
    };
    // The lambda takes the report by value and returns a copy that carries the log name.
    const auto named = [](OperationReport report, std::string name) {
        report.logName = std::move(name);
        return report;
    };
    // The same NotFound open error is said two ways: with a slot and command the port went in the
    // middle of an operation and is said as a disconnection, while without a slot the port was
    // never there.
    OperationReport vanished = Failed(CallFailure::Open, FailureCause::None, 4, "GetLog 4");
    vanished.outcome.openError = PortOpenError::NotFound;
    OperationReport absent = Failed(CallFailure::Open, FailureCause::None);  // never had it
    absent.outcome.openError = PortOpenError::NotFound;
    // The log name's ESC and BEL bytes come out as "?" in the expected "A?]0;x?", and a BadData
    // cause is said as garbling at block 7.
    const Case cases[] = {
        {named(Failed(CallFailure::Transfer, FailureCause::Disconnected, 1, "GetLog 1"),
               "TRIP.LOG"),
         "slot 1 (TRIP.LOG): the device was disconnected",
         "スロット 1（TRIP.LOG）：装置との接続が切れました"},
        {named(Failed(CallFailure::Transfer, FailureCause::BadData, 2, "GetLog 2"),
               "A\x1b]0;x\x07"),
         "slot 2 (A?]0;x?): the transfer was garbled at block 7",
         "スロット 2（A?]0;x?）：転送がブロック 7 で乱れました"},
        {Failed(CallFailure::NoAnswer, FailureCause::TimedOut, 3, "DeleteLog 3"),
         "slot 3: the device stopped answering (timed out after 30 s)",
         "スロット 3：装置の応答が止まりました（30 秒のタイムアウト）"},
        {named(vanished, "TRIP.LOG"), "slot 4 (TRIP.LOG): the device was disconnected",
         "スロット 4（TRIP.LOG）：装置との接続が切れました"},
        {absent, "no such port: P", "ポート P がありません"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeFailure(c.report, "P", kLangIdEnglishUs), c.english);
        EXPECT_EQ(DescribeFailure(c.report, "P", kLangIdJapanese), c.japanese);
    }
}

// A refusal says what the device's list showed at the slot: empty, or a log it would not give.
TEST(DescribeFailure, ARefusalSaysWhetherTheListShowedTheSlotEmpty) {
    struct Case {
        const char* command;
        SlotListing listing;
        const char* english;
        const char* japanese;
    };
    // An Empty listing replaces the refusal with "slot 5 is empty" for either command; Listed
    // names the log and keeps the status; Unknown reads as a plain refusal.
    const Case cases[] = {
        {"GetLog 5", SlotListing::Empty, "slot 5 is empty", "スロット 5 は空です"},
        {"DeleteLog 5", SlotListing::Empty, "slot 5 is empty", "スロット 5 は空です"},
        {"GetLog 5", SlotListing::Listed,
         "the device refused to send slot 5 (TRIP.LOG) although its list shows that log (status "
         "2)",
         "装置はリストにあるスロット 5（TRIP.LOG）の送信を拒否しました（ステータス 2）"},
        {"DeleteLog 5", SlotListing::Listed,
         "the device refused to delete slot 5 (TRIP.LOG) although its list shows that log "
         "(status 2)",
         "装置はリストにあるスロット 5（TRIP.LOG）の削除を拒否しました（ステータス 2）"},
        {"GetLog 5", SlotListing::Unknown, "the device refused to send slot 5 (status 2)",
         "装置がスロット 5 の送信を拒否しました（ステータス 2）"},
    };
    for (const Case& c : cases) {
        OperationReport report = Failed(CallFailure::Refused, FailureCause::None, 5, c.command);
        // The reply is the command's first word followed by " 2": "GetLog 5" gives "GetLog 2\n",
        // so every case quotes status 2.
        report.outcome.reply =
            std::string(c.command).substr(0, std::string(c.command).find(' ')) + " 2\n";
        report.listing = c.listing;
        // Only a Listed slot has a log name, so the Empty and Unknown cases name no log.
        if (c.listing == SlotListing::Listed) report.logName = "TRIP.LOG";
        EXPECT_EQ(DescribeFailure(report, "P", kLangIdEnglishUs), c.english);
        EXPECT_EQ(DescribeFailure(report, "P", kLangIdJapanese), c.japanese);
    }
}

// A NotReceived slot adds the two tries and the log left on the device to its failure sentence,
// while DescribeRetry adds the request to try once more instead.
TEST(DescribeSlotResult, SaysALogNotReceivedInTwoTriesStaysOnTheDevice) {
    // The aggregate gives the slot, its status and the report of the last try, in that order.
    SlotResult result{1, SlotStatus::NotReceived,
                      Failed(CallFailure::Transfer, FailureCause::BadData, 1, "GetLog 1")};
    result.report.logName = "TRIP.LOG";
    EXPECT_EQ(DescribeSlotResult(result, "P", kLangIdEnglishUs),
              "slot 1 (TRIP.LOG): the transfer was garbled at block 7; not received in two "
              "tries, the log stays on the device");
    EXPECT_EQ(DescribeSlotResult(result, "P", kLangIdJapanese),
              "スロット 1（TRIP.LOG）：転送がブロック 7 で乱れました。2 "
              "回試しても受信できませんでした。ログは装置に残っています");
    EXPECT_EQ(DescribeRetry(result.report, "P", kLangIdEnglishUs),
              "slot 1 (TRIP.LOG): the transfer was garbled at block 7; asking for it once more");
    // A Saved slot has nothing to say, even with an empty report.
    EXPECT_EQ(DescribeSlotResult({1, SlotStatus::Saved, {}}, "P", kLangIdEnglishUs), "");
}

// After a delete that stopped: the slots gone, the one whose answer never came, the rest.
TEST(SplitDeleteProgress, TellsWhatIsGoneWhatMayBeAndWhatWasNotTried) {
    struct Case {
        const char* name;
        OperationReport report;
        std::vector<int> deleted;
        std::optional<int> unsure;
        std::vector<int> untried;
    };
    // A default report counts as success, so every slot listed is deleted.
    OperationReport done;
    // A Cancelled report for slot 5 with no failure stands for a stop before its line went out, so
    // slot 5 is untried.
    OperationReport cancelledFirst =
        Failed(CallFailure::None, FailureCause::None, 5, "DeleteLog 5");
    cancelledFirst.status = CallStatus::Cancelled;  // before its line went out
    // Slots before the one in the report are deleted; a NoAnswer with no slot leaves everything
    // untried, a NoAnswer at slot 5 makes it unsure, a refused slot 5 is in none of the lists, and
    // a lost port at 5 leaves it untried.
    const Case cases[] = {
        {"all gone", done, {2, 5, 7}, std::nullopt, {}},
        {"mode switch failed",
         Failed(CallFailure::NoAnswer, FailureCause::TimedOut),
         {},
         {},
         {2, 5, 7}},
        {"stall at 5",
         Failed(CallFailure::NoAnswer, FailureCause::TimedOut, 5, "DeleteLog 5"),
         {2},
         5,
         {7}},
        {"refused 5",
         Failed(CallFailure::Refused, FailureCause::None, 5, "DeleteLog 5"),
         {2},
         {},
         {7}},
        {"port gone at 5",
         Failed(CallFailure::Open, FailureCause::None, 5, "DeleteLog 5"),
         {2},
         {},
         {5, 7}},
        {"cancelled before 5", cancelledFirst, {2}, {}, {5, 7}},
    };
    for (const Case& c : cases) {
        // The slots are given out of order, and each expected list comes back ascending.
        const std::vector<int> slots{7, 2, 5};
        const DeleteProgress progress = SplitDeleteProgress(c.report, slots);
        EXPECT_EQ(progress.deleted, c.deleted) << c.name;
        EXPECT_EQ(progress.unsure, c.unsure) << c.name;
        EXPECT_EQ(progress.untried, c.untried) << c.name;
    }
    // Rows are indexed by slot number, so only slot 2 has a log name to show in brackets.
    std::vector<RowEntry> rows(10);
    rows[2] = {"A.LOG", 100, false};
    // The aggregate gives deleted, unsure and untried in that order, one line for each part that
    // is not empty.
    const DeleteProgress stalled{{2}, 5, {7}};
    EXPECT_EQ(DescribeDeleteProgress(stalled, rows, kLangIdEnglishUs),
              (std::vector<std::string>{
                  "already deleted: slot 2 (A.LOG)",
                  "whether slot 5 was deleted is not known: its answer did not come",
                  "not tried: slot 7"}));
    EXPECT_EQ(
        DescribeDeleteProgress(stalled, rows, kLangIdJapanese),
        (std::vector<std::string>{"削除済み：スロット 2（A.LOG）",
                                  "削除されたか分かりません：スロット 5（応答がありませんでした）",
                                  "削除を試していません：スロット 7"}));
    // An empty progress gives no lines at all.
    EXPECT_TRUE(DescribeDeleteProgress({}, rows, kLangIdEnglishUs).empty());
}

TEST(DescribeFailure, NamesTheCommandAndReplyOnlyWhenAsked) {
    OperationReport report = Failed(CallFailure::Refused, FailureCause::None, 3, "GetLog 3");
    report.outcome.reply = "GetLog 2\r\n";
    // The fourth argument adds the command and the device's reply in quotes, with the reply's line
    // ending dropped.
    EXPECT_EQ(DescribeFailure(report, "P", kLangIdEnglishUs, true),
              "the device refused to send slot 3 (status 2) ('GetLog 3' answered 'GetLog 2')");
}

TEST(DescribeLogWarning, TellsWhatTheFilesLeaveOutInTheUsersLanguage) {
    SavedLog log;
    log.deviceName = "08231721.LOG";
    // With no warning set, the result is empty even though the log has a device name.
    EXPECT_EQ(DescribeLogWarning(log, kLangIdJapanese), "");  // nothing left out
    log.warning =
        "2 fixes left out after 2155-12-31 23:59:59 local time, the latest a log can hold";
    log.fixesLeftOut = 2;
    EXPECT_EQ(DescribeLogWarning(log, kLangIdEnglishUs), "08231721.LOG: " + log.warning);
    // The Japanese line does not translate the stored English warning; it is its own sentence
    // carrying fixesLeftOut, here 2.
    EXPECT_EQ(DescribeLogWarning(log, kLangIdJapanese),
              "08231721.LOG: ログが保持できる最後の時刻を過ぎた測位点 2 件を省きました");
}

TEST(DescribeSavedLog, NamesEachFormatThatFailedWithItsReason) {
    struct Case {
        const char* what;
        std::vector<FormatFailure> failed;
        std::string rawError;
        std::string english, japanese;
    };
    // Failed formats are joined by "and" in English and by "、" in Japanese; a raw-log error is
    // added after them, or, when no format failed, it follows the device name alone.
    const Case cases[] = {
        {"all written", {}, "", "", ""},
        {"one format",
         {{"kmz", "disk full"}},
         "",
         "T.LOG could not be saved as kmz (disk full); its other files were written",
         "T.LOG を kmz（disk full） "
         "として保存できませんでした。ほかの形式のファイルは書き込みました"},
        {"two formats",
         {{"kml", "too large"}, {"gpx", "disk full"}},
         "",
         "T.LOG could not be saved as kml (too large) and gpx (disk full); its other files were "
         "written",
         "T.LOG を kml（too large）、gpx（disk full） として保存できませんでした。ほかの形式の"
         "ファイルは書き込みました"},
        {"a format and the raw log",
         {{"kml", "too large"}},
         "no room",
         "T.LOG could not be saved as kml (too large); its other files were written; the raw log "
         "could not be saved: no room",
         "T.LOG を kml（too large） として保存できませんでした。ほかの形式のファイルは書き込みまし"
         "た。元のログを保存できませんでした（no room）"},
        {"the raw log only",
         {},
         "no room",
         "T.LOG: the raw log could not be saved: no room",
         "T.LOG: 元のログを保存できませんでした（no room）"},
    };
    for (const Case& c : cases) {
        SavedLog log;
        log.deviceName = "T.LOG";
        log.result = SaveResult::Converted;
        log.failedFormats = c.failed;
        log.rawError = c.rawError;
        EXPECT_EQ(DescribeSavedLog(log, kLangIdEnglishUs), c.english) << c.what;
        EXPECT_EQ(DescribeSavedLog(log, kLangIdJapanese), c.japanese) << c.what;
        // Succeeded holds only when no format failed and the raw log has no error.
        EXPECT_EQ(log.Succeeded(), c.failed.empty() && c.rawError.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kvd
