/*
 * Turns operation reports, saved-log results and delete progress into one-line sentences, in
 * English or in Japanese. Each public function makes a Phrase from the language id, and that
 * Phrase chooses between two matching sentences. DescribeFailure is the core: it prefers the cause
 * noted where the failure happened and falls back to the stage that failed, then puts the slot and
 * log in front. DescribeRetry and DescribeSlotResult add to its sentence. Log names and refusal
 * statuses from the device are filtered before they are shown.
 */
#include "transfer/outcome_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/path_text.h"
#include "gpslog/message_catalogue.h"

namespace kvd {
namespace {

// A time-out as the user gave it: below a second in milliseconds, which a tenth of a second
// would round away.
std::string Duration(int32_t milliseconds, Phrase say) {
    // Under a second the value is shown whole in milliseconds, and a negative one is clamped to "0
    // ms". From a second up, only the first decimal is kept. So 2500 gives "2.5 s", 1050 gives
    // "1.0 s" (50/100 is 0), and 1000 gives "1 s" with no decimal.
    if (milliseconds < 1000) {
        const std::string ms = std::to_string(std::max(milliseconds, 0));
        return say(ms + " ms", ms + " ミリ秒");
    }
    std::string seconds = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0) seconds += "." + std::to_string(milliseconds % 1000 / 100);
    return say(seconds + " s", seconds + " 秒");
}

// A device's name as it may be shown: its control bytes are never passed to a terminal.
std::string Printable(std::string name) {
    // Only C0 controls and DEL become '?'. Bytes from 0x80 up are kept, so multi-byte UTF-8 names
    // come through whole.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name;
}

// "slot 3 (NAME)", or "slot 3" when the log's name is not known.
std::string SlotAndLog(const OperationReport& report, Phrase say) {
    const std::string slot = std::to_string(report.slot);
    // Both SlotAndLog and the slot lists of DescribeDeleteProgress depend on this fallback when no
    // name was read for the slot.
    if (report.logName.empty()) return say("slot " + slot, "スロット " + slot);
    const std::string name = Printable(report.logName);
    return say("slot " + slot + " (" + name + ")", "スロット " + slot + "（" + name + "）");
}

// Other and None share the generic sentence after the switch, as does any value outside the
// enumeration.
std::string OpenFailure(PortOpenError error, const std::string& port, Phrase say) {
    switch (error) {
        case PortOpenError::NotFound:
            return say("no such port: " + port, "ポート " + port + " がありません");
        case PortOpenError::PermissionDenied:
            return say("permission denied on " + port,
                       "ポート " + port + " を開く権限がありません");
        case PortOpenError::Busy:
            return say(port + " is in use by another program",
                       "ポート " + port + " は他のプログラムが使用中です");
        case PortOpenError::NotASerialPort:
            return say(port + " is not a serial port", port + " はシリアルポートではありません");
        case PortOpenError::Other:
        case PortOpenError::None:
            break;
    }
    return say("cannot open " + port, "ポート " + port + " を開けません");
}

// The sentence for a cause noted where the failure happened; empty when none was noted.
std::string CauseSentence(const CallOutcome& outcome, bool inTransfer, Phrase say) {
    // A negative block index is shown as 0, so the sentence never names a negative block.
    const std::string block = std::to_string(std::max<int64_t>(outcome.blockIndex, 0));
    switch (outcome.cause) {
        case FailureCause::TimedOut: {
            const std::string wait = Duration(outcome.timeoutMs, say);
            // Only a time-out during the block transfer names the block. A time-out at any other
            // stage gives just the wait.
            if (inTransfer)
                return say("the device stopped answering (timed out after " + wait + " at block " +
                               block + ")",
                           "装置の応答が止まりました（ブロック " + block + " で " + wait +
                               "のタイムアウト）");
            return say("the device stopped answering (timed out after " + wait + ")",
                       "装置の応答が止まりました（" + wait + "のタイムアウト）");
        }
        case FailureCause::Disconnected:
            return say("the device was disconnected", "装置との接続が切れました");
        case FailureCause::Aborted:
            return say("cancelled", "中止しました");
        case FailureCause::DeviceCancelled:
            return say("the device cancelled the transfer", "装置が転送を中止しました");
        case FailureCause::BadData:
            return say("the transfer was garbled at block " + block,
                       "転送がブロック " + block + " で乱れました");
        case FailureCause::OutOfMemory:
            return say("not enough memory for the file", "ファイルを受け取るメモリが足りません");
        case FailureCause::FileMissing:
            return say("the file does not exist", "ファイルがありません");
        case FailureCause::FileUnreadable:
            // The detail is joined to the sentence with With, the same way as for an unwritable
            // received file.
            return say.With(say("the file cannot be read", "ファイルを読めません"), outcome.detail);
        case FailureCause::FileEmpty:
            return say("the file is empty", "ファイルが空です");
        case FailureCause::FileTooLarge:
            return say("the file is larger than the device accepts",
                       "ファイルが装置の受け付ける大きさを超えています");
        case FailureCause::FileUnwritable:
            return say.With(say("the received file could not be saved",
                                "受信したファイルを保存できませんでした"),
                            outcome.detail);
        // The empty result tells DescribeFailure that no cause was noted, so it falls back to the
        // stage sentence.
        case FailureCause::None:
            break;
    }
    return {};
}

// Strips only trailing CR and LF, so a reply printed in the verbose parentheses does not break the
// line. Inner whitespace is kept.
std::string Trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so "GetLog 2" splits into "GetLog" and "2" with no extra
    // flush after the loop.
    for (const char c : line + ' ') {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

bool SameWord(const std::string& a, const std::string& b) {
    // Case-insensitive, and both lengths must be equal, so "getlog" matches "GetLog" but "GetLogs"
    // does not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The status word of the device's refusal line ("GetLog 2", the reply to "GetLog 3"); empty when
// the line is not the command's own or the word is not fit for a terminal, as device bytes are
// never shown as they came.
std::string RefusalStatus(const std::string& command, const std::string& reply) {
    const std::vector<std::string> commandWords = Words(command);
    const std::vector<std::string> replyWords = Words(reply);
    // The first reply word must be the command's own word. Only then is the second word taken as
    // the status. Command "GetLog 3" with reply "GetLog 2" gives "2"; a reply of "OK" alone gives
    // nothing.
    if (commandWords.empty() || replyWords.size() < 2 || !SameWord(commandWords[0], replyWords[0]))
        return {};
    const std::string& status = replyWords[1];
    constexpr std::size_t kLongestShown = 16;
    if (status.size() > kLongestShown) return {};
    // Any byte outside printable ASCII, including UTF-8 bytes from 0x80 up, drops the status
    // entirely rather than replacing it.
    for (const char c : status)
        if (c < 0x21 || c > 0x7e) return {};
    return status;
}

// A refusal of a slot command. The device says no with one status for an empty slot and for
// whatever else keeps it from the request; its list tells the two apart where it was read.
std::string RefusedSlot(const OperationReport& report, Phrase say) {
    const std::string slot = std::to_string(report.slot);
    // An empty slot in the list is stated plainly, with no refusal wording or status.
    if (report.listing == SlotListing::Empty)
        return say("slot " + slot + " is empty", "スロット " + slot + " は空です");
    // Deleting is told from sending by comparing the command's id with that of a DeleteLog line.
    // Any other slot command is phrased as a send.
    const bool deleting =
        LookupCommandId(report.command) == LookupCommandId(command_line::DeleteLog(0));
    std::string sentence;
    // When the list showed a log in the slot, the sentence says the refusal went against the list.
    // When the list was not read, it only says the slot was refused.
    if (report.listing == SlotListing::Listed) {
        const std::string log = SlotAndLog(report, say);
        sentence =
            deleting
                ? say("the device refused to delete " + log + " although its list shows that log",
                      "装置はリストにある" + log + "の削除を拒否しました")
                : say("the device refused to send " + log + " although its list shows that log",
                      "装置はリストにある" + log + "の送信を拒否しました");
    } else {
        sentence = deleting ? say("the device refused to delete slot " + slot,
                                  "装置がスロット " + slot + " の削除を拒否しました")
                            : say("the device refused to send slot " + slot,
                                  "装置がスロット " + slot + " の送信を拒否しました");
    }
    // The status is added only when RefusalStatus accepts it, giving for example "the device
    // refused to delete slot 3 (status 2)".
    const std::string status = RefusalStatus(report.command, report.outcome.reply);
    if (!status.empty())
        sentence += say(" (status " + status + ")", "（ステータス " + status + "）");
    return sentence;
}

std::string StageSentence(const OperationReport& report, const std::string& portPath, Phrase say) {
    // "COM12" as Windows users know it, not the device path it is opened by.
    const std::string port = ShownPortName(portPath);
    const CallOutcome& outcome = report.outcome;
    // A negative slot marks a command that targets no slot. Such a refusal gets the general
    // sentence instead of RefusedSlot.
    const bool slotCommand = report.slot >= 0;
    switch (outcome.failure) {
        case CallFailure::Open:
            return OpenFailure(outcome.openError, port, say);
        case CallFailure::Unsendable:
            return say(
                "the request is too long for the device (a command or file name over "
                "1033 bytes)",
                "要求が長すぎて装置に送れません（1033 バイトを超えるコマンドかファイル名）");
        case CallFailure::Echo:
            return say("the device does not answer on " + port,
                       "ポート " + port + " の装置が応答しません");
        case CallFailure::NoAnswer:
            return say("the device stopped answering", "装置の応答が止まりました");
        case CallFailure::BadReply:
            return say("the device's reply could not be read", "装置の応答を読み取れません");
        case CallFailure::Refused:
            // RefusedSlot names the slot itself, which is why DescribeFailure leaves out its slot
            // prefix for refusals.
            if (slotCommand) return RefusedSlot(report, say);
            return say("the device refused the request", "装置が要求を拒否しました");
        case CallFailure::Transfer:
            return say("the transfer failed at block " + std::to_string(outcome.blockIndex),
                       "転送がブロック " + std::to_string(outcome.blockIndex) + " で失敗しました");
        case CallFailure::Completion:
            return say("the log could not be saved as KML",
                       "ログを KML として保存できませんでした");
        case CallFailure::None:
            break;
    }
    // Reached for CallFailure::None or an unknown value, so a sentence is always returned.
    return say("the request failed", "要求が失敗しました");
}

// "kml (why) and kmz (why)": each format that failed with its reason.
std::string FailedFormatsText(const std::vector<FormatFailure>& failures, bool japanese) {
    std::string text;
    for (std::size_t k = 0; k < failures.size(); ++k) {
        // English joins the last pair with " and " and the rest with ", ", giving "kml (a), gpx
        // (b) and kmz (c)". Japanese uses "、" throughout and full-width parentheses.
        if (k > 0) text += japanese ? "、" : k + 1 == failures.size() ? " and " : ", ";
        text += failures[k].format +
                (japanese ? "（" + failures[k].error + "）" : " (" + failures[k].error + ")");
    }
    return text;
}

}  // namespace

std::string DescribeFailure(const OperationReport& report, const std::string& port, uint16_t langId,
                            bool withCommand) {
    const Phrase say(langId);
    std::string sentence;
    const CallOutcome& outcome = report.outcome;
    // Cancellation is checked before everything else, so a cancelled operation is never reported
    // with the cause or stage it stopped at.
    if (report.Cancelled()) {
        sentence = say("cancelled", "中止しました");
    } else if (report.slot >= 0 && outcome.failure == CallFailure::Open &&
               outcome.openError == PortOpenError::NotFound) {
        // The operation had the port a moment ago: it went with the device.
        sentence = say("the device was disconnected", "装置との接続が切れました");
    } else {
        const bool inTransfer = outcome.failure == CallFailure::Transfer;
        // An open failure has its own wording in OpenFailure, and a Completion failure has a fixed
        // KML sentence. In both cases any noted cause is skipped and the stage decides.
        if (outcome.failure != CallFailure::Open && outcome.failure != CallFailure::Completion)
            sentence = CauseSentence(outcome, inTransfer, say);
        // When a cause is noted, the stage is not described.
        if (sentence.empty()) sentence = StageSentence(report, port, say);
    }
    // Which log it was: a refusal names its slot in its own words.
    const bool refused = !report.Cancelled() && outcome.failure == CallFailure::Refused;
    // Gives for example "slot 3 (NAME): the device was disconnected". The separator follows the
    // language, using the full-width colon in Japanese.
    if (report.slot >= 0 && !refused)
        sentence = SlotAndLog(report, say) + say(": ", "：") + sentence;
    // The command and its trimmed reply are appended as typed and received, for example " ('GetLog
    // 3' answered 'GetLog 2')". When the reply is empty, only the command is shown.
    if (withCommand && !report.command.empty()) {
        const std::string reply = Trimmed(report.outcome.reply);
        sentence += " ('" + report.command + "'" +
                    (reply.empty() ? std::string() : " answered '" + reply + "'") + ")";
    }
    return sentence;
}

std::string DescribeSavedLog(const SavedLog& log, uint16_t langId) {
    const Phrase say(langId);
    const std::string& name = log.deviceName;
    switch (log.result) {
        case SaveResult::Converted: {
            std::string english, japanese;
            // The failed-format sentence is built only when some format failed. The raw-log error
            // below is then added to it or stands alone.
            if (!log.failedFormats.empty()) {
                english = name + " could not be saved as " +
                          FailedFormatsText(log.failedFormats, false) +
                          "; its other files were written";
                japanese = name + " を " + FailedFormatsText(log.failedFormats, true) +
                           " として保存できませんでした。ほかの形式のファイルは書き込みました";
            }
            // When no format failed and no raw error was noted, the chosen sentence is empty,
            // which marks a log whose files were all written.
            if (log.rawError.empty()) return say(english, japanese);
            if (english.empty())
                return say(name + ": the raw log could not be saved: " + log.rawError,
                           name + ": 元のログを保存できませんでした（" + log.rawError + "）");
            return say(english + "; the raw log could not be saved: " + log.rawError,
                       japanese + "。元のログを保存できませんでした（" + log.rawError + "）");
        }
        case SaveResult::KeptRaw: {
            // The raw file is named by the last written path. When nothing was written, the
            // device's name stands in the sentence.
            const std::string raw = log.written.empty() ? name : PathToUtf8(log.written.back());
            return say(name + " could not be converted (" + log.conversionError +
                           "); the raw log was saved as " + raw,
                       name + " を変換できませんでした（" + log.conversionError +
                           "）。元のログを " + raw + " に保存しました");
        }
        case SaveResult::NotSaved:
            // Both errors go into one sentence, with the raw error after "; " only when one was
            // noted.
            return say(name + " could not be saved: " + log.conversionError +
                           (log.rawError.empty() ? std::string() : "; " + log.rawError),
                       name + " を保存できませんでした（" + log.conversionError +
                           (log.rawError.empty() ? std::string() : "; " + log.rawError) + "）");
        case SaveResult::Cancelled:
            return say(name + ": cancelled", name + ": 中止しました");
    }
    // Reached only for a value outside SaveResult.
    return {};
}

std::string DescribeLogWarning(const SavedLog& log, uint16_t langId) {
    if (log.warning.empty()) return {};
    // Any language but Japanese gets the stored warning text as it is. Japanese builds its own
    // sentence from the count of left-out fixes and does not use that text.
    if (langId != kLangIdJapanese) return log.deviceName + ": " + log.warning;
    return log.deviceName + ": ログが保持できる最後の時刻を過ぎた測位点 " +
           std::to_string(log.fixesLeftOut) + " 件を省きました";
}

std::string DescribeRetry(const OperationReport& failed, const std::string& port, uint16_t langId) {
    const Phrase say(langId);
    // Used without the verbose command text, so it is always the plain failure followed by the
    // retry clause.
    return DescribeFailure(failed, port, langId) +
           say("; asking for it once more", "。もう一度要求します");
}

std::string DescribeSlotResult(const SlotResult& result, const std::string& port, uint16_t langId,
                               bool withCommand) {
    // A saved slot yields an empty string. Other statuses get the failure sentence, and
    // NotReceived also says the log stays on the device.
    if (result.status == SlotStatus::Saved) return {};
    const Phrase say(langId);
    std::string sentence = DescribeFailure(result.report, port, langId, withCommand);
    if (result.status == SlotStatus::NotReceived)
        sentence += say("; not received in two tries, the log stays on the device",
                        "。2 回試しても受信できませんでした。ログは装置に残っています");
    return sentence;
}

std::vector<std::string> DescribeDeleteProgress(const DeleteProgress& progress,
                                                const std::vector<RowEntry>& rows,
                                                uint16_t langId) {
    const Phrase say(langId);
    // Each slot is put into a bare OperationReport, so that SlotAndLog can name it. The log name
    // is taken from rows only when the index is within rows and that row is not marked invalid;
    // otherwise the slot is just "slot N".
    const auto slotList = [&](const std::vector<int>& slots) {
        std::string list;
        for (const int slot : slots) {
            OperationReport named;
            named.slot = slot;
            if (slot >= 0 && static_cast<std::size_t>(slot) < rows.size() &&
                !rows[static_cast<std::size_t>(slot)].invalid)
                named.logName = rows[static_cast<std::size_t>(slot)].name;
            if (!list.empty()) list += say(", ", "、");
            list += SlotAndLog(named, say);
        }
        return list;
    };
    // At most three lines, in the order deleted, unsure, untried. Each line appears only when it
    // has something to list, so nothing to report gives an empty vector.
    std::vector<std::string> lines;
    if (!progress.deleted.empty())
        lines.push_back(say("already deleted: ", "削除済み：") + slotList(progress.deleted));
    // At most one slot can be in doubt: the one whose delete answer never came.
    if (progress.unsure)
        lines.push_back(say("whether " + slotList({*progress.unsure}) +
                                " was deleted is not known: its answer did not come",
                            "削除されたか分かりません：" + slotList({*progress.unsure}) +
                                "（応答がありませんでした）"));
    if (!progress.untried.empty())
        lines.push_back(say("not tried: ", "削除を試していません：") + slotList(progress.untried));
    return lines;
}

}  // namespace kvd
