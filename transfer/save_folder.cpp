#include "transfer/save_folder.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/local_folder.h"
#include "common/path_text.h"
#include "common/system_text.h"
#include "common/windows_path.h"
#include "gpslog/message_catalogue.h"

namespace kvd {
namespace {

std::string Shown(const std::string& folder) { return folder.empty() ? "." : folder; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The part of `path` that Windows refuses, found by growing the path one part at a time, so
// that drives, shares and the long form are skipped exactly as the name check skips them.
std::string RefusedPart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && !IsSeparator(path[end])) continue;
        if (!WindowsRefusedName(path.substr(0, end)).empty())
            return path.substr(start, end - start);
        start = end + 1;
    }
    return path;
}

// A name Windows would refuse, or quietly change (a final dot dropped), is no folder of ours.
std::optional<std::string> NameProblem(const std::string& folder, Phrase say) {
    const std::string refused = UnusableName(folder);
    if (refused.empty()) return std::nullopt;
    return say("cannot use the folder " + Shown(folder) + ": " + refused,
               "フォルダ " + Shown(folder) + " は使えません（名前 '" + RefusedPart(folder) +
                   "' は Windows では使えません）");
}

// A folder on a drive the system does not have, or longer than Windows lets this program
// reach: said of the local folder before anything is made, never as the system's "file name
// too long" or a device's limit.
std::optional<std::string> LimitProblem(const std::string& folder, Phrase say) {
    const LocalFolderFacts facts = LookAtLocalFolder(folder);
    const std::string shown = Shown(folder);
    if (!facts.missingDrive.empty())
        return say.With(
            say("cannot make the folder " + shown, "フォルダ " + shown + " を作れません"),
            say("the drive " + facts.missingDrive + " does not exist",
                "ドライブ " + facts.missingDrive + " がありません"));
    if (!facts.windowsLimits) return std::nullopt;
    const WindowsPathJudgement judged = JudgeWindowsPath(facts.full, WindowsPathKind::Folder);
    const std::string length = std::to_string(judged.length);
    const std::string limit = std::to_string(judged.limit);
    const std::string cannotUse =
        say("cannot use the folder " + shown, "フォルダ " + shown + " は使えません");
    switch (judged.fit) {
        case WindowsPathFit::Fits:
            return std::nullopt;
        case WindowsPathFit::NeedsLongForm:
            if (facts.longPaths) return std::nullopt;
            return say.With(
                cannotUse,
                say("its full path is " + length + " characters long; Windows takes at most " +
                        limit + " for a folder unless long paths are turned on",
                    "フルパスが " + length + " 文字あります。長いパスが有効でない " +
                        "Windows ではフォルダは " + limit + " 文字までです"));
        case WindowsPathFit::NameTooLong:
            return say.With(cannotUse,
                            say("the name '" + judged.name + "' is " + length +
                                    " characters long; Windows takes at most " + limit,
                                "名前 '" + judged.name + "' は " + length + " 文字あります。" +
                                    "Windows では " + limit + " 文字までです"));
        case WindowsPathFit::TooLong:
            return say.With(cannotUse, say("its full path is " + length +
                                               " characters long; Windows takes at most " + limit,
                                           "フルパスが " + length + " 文字あります。Windows では " +
                                               limit + " 文字までです"));
    }
    return std::nullopt;
}

// The folder's full path without a separator at its end, and each of its parents up to the
// first that is a folder: the levels still to make, innermost first.
std::vector<std::string> MissingLevels(const std::string& full) {
    std::filesystem::path level = PathFromUtf8(full).lexically_normal();
    if (!level.has_filename() && level.has_relative_path()) level = level.parent_path();
    std::vector<std::string> missing;
    while (!IsLocalFolder(PathToUtf8(level))) {
        missing.push_back(PathToUtf8(level));
        if (!level.has_relative_path() || level.parent_path() == level) break;
        level = level.parent_path();
    }
    return missing;
}

}  // namespace

std::optional<std::string> SaveFolderProblem(const std::string& folder, uint16_t langId) {
    const Phrase say(langId);
    if (auto problem = NameProblem(folder, say)) return problem;
    if (auto problem = LimitProblem(folder, say)) return problem;
    const std::filesystem::path given = PathFromUtf8(Shown(folder));
    std::filesystem::path existing = given;
    std::error_code code;
    const std::string makeFailure = say("cannot make the folder " + Shown(folder),
                                        "フォルダ " + Shown(folder) + " を作れません");
    // The nearest part of the path that exists decides.
    while (!std::filesystem::exists(existing, code) && existing.has_relative_path() &&
           existing.has_parent_path() && existing.parent_path() != existing) {
        // A link that leads nowhere can be neither followed nor made a folder: said as
        // such, not as the "File exists" making the folder would end in.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(existing, code))) {
            const std::string link = PathToUtf8(existing);
            const std::string target = PathToUtf8(std::filesystem::read_symlink(existing, code));
            return say.With(
                makeFailure,
                say(link + " is a symbolic link to " + target + ", which does not exist",
                    link + " は存在しない " + target + " へのシンボリックリンクです"));
        }
        existing = existing.parent_path();
    }
    if (!std::filesystem::exists(existing, code)) existing = ".";
    // A folder still to be made is named as the user gave it, not by the part that is in the way.
    const bool toMake = existing != given;
    if (!std::filesystem::is_directory(existing, code)) {
        const std::string shown = toMake ? PathToUtf8(existing) : Shown(folder);
        const std::string notAFolder =
            say(shown + " is not a folder", shown + " はフォルダではありません");
        return toMake ? say.With(makeFailure, notAFolder) : notAFolder;
    }
    // Asking the file system is the one answer that holds for every platform and user.
    AtomicFile probe;
    std::string error;
    if (!probe.Open(existing / ".kvd2730-write-check", error)) {
        // The system's own words follow the last ": " of the file's error.
        const auto reason = error.rfind(": ");
        const std::string cause =
            reason == std::string::npos ? std::string() : error.substr(reason + 2);
        return say.With(toMake ? makeFailure
                               : say("cannot write into " + Shown(folder),
                                     "フォルダ " + Shown(folder) + " に書き込めません"),
                        cause);
    }
    probe.Discard();
    return std::nullopt;
}

std::optional<std::string> MakeSaveFolder(const std::string& folder, uint16_t langId,
                                          std::vector<std::string>* made) {
    const Phrase say(langId);
    if (auto problem = NameProblem(folder, say)) return problem;
    if (auto problem = LimitProblem(folder, say)) return problem;
    // One level at a time, so that exactly the folders made here are known, and taken back
    // when a deeper one cannot be made.
    const std::vector<std::string> missing = MissingLevels(LookAtLocalFolder(folder).full);
    std::vector<std::string> ours;
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        std::string error;
        if (MakeLocalFolder(*level, error)) {
            ours.push_back(*level);
            continue;
        }
        if (IsLocalFolder(*level)) continue;  // made by another program meanwhile: not ours
        RemoveEmptyMadeFolders(ours);
        return say.With(say("cannot make the folder " + Shown(folder),
                            "フォルダ " + Shown(folder) + " を作れません"),
                        error);
    }
    if (made != nullptr) made->insert(made->end(), ours.begin(), ours.end());
    return std::nullopt;
}

void RemoveEmptyMadeFolders(const std::vector<std::string>& made) {
    for (auto level = made.rbegin(); level != made.rend(); ++level) RemoveEmptyLocalFolder(*level);
}

}  // namespace kvd
