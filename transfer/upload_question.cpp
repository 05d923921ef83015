/*
 * Turns an upload request into the facts and the questions asked about it before anything is sent.
 * DescribeUpload runs the same file checks as SendUpdateFile and, only when they pass, fills
 * UploadFacts with the kind, path, byte size, line time and whether the extension is the usual
 * one. UploadQuestion and UnusualExtensionQuestion then build bilingual sentences from those facts
 * through Phrase, which picks the English or Japanese text by language id.
 */
#include "transfer/upload_question.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "common/path_text.h"
#include "gpslog/message_catalogue.h"

namespace kvd {
namespace {

// The extension from the last dot of the file's name, as the file choosers match it.
bool HasExtension(const std::string& path, std::string_view extension) {
    // Only the last path component is looked at, so a dot in a folder name never counts as the
    // extension.
    const std::string name = PathToUtf8(PathFromUtf8(path).filename());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    // The extension keeps its dot, so "log.fpt" gives ".fpt", which matches ".FPT" because the
    // comparison ignores case; the four-iterator std::equal also requires equal lengths, so
    // ".FPTX" does not match.
    const std::string_view found = std::string_view(name).substr(dot);
    return std::equal(found.begin(), found.end(), extension.begin(), extension.end(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::string WhatIsReplaced(UploadKind kind, const Phrase& say) {
    // Any kind other than GpsPointData is named as voice-synthesis data.
    return kind == UploadKind::GpsPointData ? say("GPS point data", "GPS ポイントデータ")
                                            : say("voice-synthesis data", "音声合成データ");
}

}  // namespace

const char* UploadCommand(UploadKind kind) {
    return kind == UploadKind::GpsPointData ? command_line::kGpsDataUpdate
                                            : command_line::kVoiceDataUpdate;
}

std::string_view UploadExtension(UploadKind kind) {
    return kind == UploadKind::GpsPointData ? ".FPT" : ".mem";
}

OperationReport DescribeUpload(UploadKind kind, const std::string& path, UploadFacts& facts) {
    // A failed check is returned as it is and `facts` is left untouched, so callers must read the
    // facts only after a successful report.
    const OperationReport checked = CheckUpload(path);
    if (!checked.Succeeded()) return checked;
    std::error_code code;
    facts.kind = kind;
    facts.path = path;
    facts.size = static_cast<uint64_t>(std::filesystem::file_size(PathFromUtf8(path), code));
    facts.seconds = LineSeconds(static_cast<int64_t>(facts.size));
    facts.usualExtension = HasExtension(path, UploadExtension(kind));
    return checked;
}

std::string DurationText(double seconds, uint16_t langId) {
    const Phrase say(langId);
    // Below 59.5 s the rounded count is at most 59, so seconds are shown; from 59.5 on it would
    // round to 60 s, so minutes are used instead, e.g. 90 s gives "about 2 min".
    if (seconds < 59.5) {
        // The floor of 1 keeps a very short transfer, such as 0.3 s, from reading "about 0 s".
        const std::string n = std::to_string(std::max(1L, std::lround(seconds)));
        return say("about " + n + " s", "約 " + n + " 秒");
    }
    const std::string n = std::to_string(std::lround(seconds / 60.0));
    return say("about " + n + " min", "約 " + n + " 分");
}

std::string UploadQuestion(const UploadFacts& facts, uint16_t langId) {
    const Phrase say(langId);
    const std::string size = std::to_string(facts.size);
    const std::string time = DurationText(facts.seconds, langId);
    return say("Replace the device's " + WhatIsReplaced(facts.kind, say) + " with " + facts.path +
                   " (" + size + " bytes, " + time + ")?",
               "装置の" + WhatIsReplaced(facts.kind, say) + "を " + facts.path + "（" + size +
                   " バイト、" + time + "）で置き換えますか？");
}

std::string UnusualExtensionQuestion(const UploadFacts& facts, uint16_t langId) {
    const Phrase say(langId);
    const std::string extension(UploadExtension(facts.kind));
    return say(facts.path + " does not end in " + extension + ", as " +
                   WhatIsReplaced(facts.kind, say) + " files do. Send it to the device anyway?",
               facts.path + " の拡張子は " + extension + " ではありません（" +
                   WhatIsReplaced(facts.kind, say) + "のファイルは " + extension +
                   " です）。それでも装置に送りますか？");
}

}  // namespace kvd
