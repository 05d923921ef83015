/*
 * Keeps the program's settings (save folder, save formats, window size, icons choice and
 * auto-save) as keys in one section of a profile file, and decides which file that is.
 * LocateSettingsFile prefers a file in the per-user settings folder and falls back to the file in
 * the current folder only while nothing exists at the per-user name. Reads use its readFrom path
 * and writes its writeTo path, so a first write moves the settings to the per-user file. Absent or
 * unreadable values fall back to defaults. It also finds a local file by extension and splits a
 * bar-separated chooser filter into name and pattern pairs.
 */
#include "transfer/default_paths.h"

#include <system_error>
#include <vector>

#include "gpslog/message_catalogue.h"
#include "transfer/default_paths_platform.h"
#include "transfer/settings_file.h"

namespace kvd {
namespace {

// Lowercases only A to Z; every other byte, including UTF-8 sequences, passes unchanged, so
// callers compare case-insensitively only for ASCII.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Removes only spaces, not tabs or line ends.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::optional<std::string> ReadSetting(const std::filesystem::path& currentFolder,
                                       std::string_view key) {
    return ReadProfileString(LocateSettingsFile(currentFolder).readFrom, kSettingsSection, key);
}

// The write target's folder is made first; when the file read from differs from the one written
// to, that old path goes along as the last argument, otherwise an empty path.
bool WriteSetting(const std::filesystem::path& currentFolder, std::string_view key,
                  std::string_view value, std::string& error) {
    const SettingsLocation where = LocateSettingsFile(currentFolder);
    if (!MakeSettingsFolder(where.writeTo.parent_path(), error)) return false;
    return WriteProfileString(
        where.writeTo, kSettingsSection, key, value, error,
        where.readFrom == where.writeTo ? std::filesystem::path() : where.readFrom);
}

}  // namespace

std::filesystem::path SettingsFilePath(const std::filesystem::path& folder) {
    return folder / kSettingsFileName;
}

// Example: with no per-user folder, both paths are the current folder's file; with one, and
// nothing at the new name but an old file present, reads come from the old file and writes go to
// the new one; otherwise both are the new file.
SettingsLocation LocateSettingsFile(const std::filesystem::path& currentFolder) {
    const std::filesystem::path old = SettingsFilePath(currentFolder);
    const std::optional<std::filesystem::path> folder = UserSettingsFolder();
    if (!folder) return {old, old};  // nowhere else to keep it
    const std::filesystem::path file = *folder / kSettingsFileName;
    // Anything at the new name, even a folder or a dangling link, is what the settings are
    // now; the old file counts only while nothing is there.
    std::error_code code;
    // With an error_code, symlink_status does not throw, and a failure other than not-found
    // reports type none, so a path that cannot be checked counts as present.
    const auto there = [&](const std::filesystem::path& path) {
        return std::filesystem::symlink_status(path, code).type() !=
               std::filesystem::file_type::not_found;
    };
    if (!there(file) && there(old)) return {old, file};
    return {file, file};
}

std::string ReadSaveFolder(const std::filesystem::path& currentFolder) {
    const auto value = ReadSetting(currentFolder, kSaveFolderKey);
    // An absent or empty value gives the platform's default save folder, or the current folder
    // when there is none.
    if (!value || value->empty()) return PathToUtf8(DefaultSaveFolder().value_or(currentFolder));
    return *value;
}

std::optional<std::string> SettingsFileProblem(const std::filesystem::path& currentFolder,
                                               uint16_t langId) {
    const std::filesystem::path file = LocateSettingsFile(currentFolder).readFrom;
    const ProfileFile read = ReadProfileFile(file);
    // Returns nothing unless the file read from is refused; then a single message gives its path
    // and cause.
    if (read.state != ProfileFileState::Refused) return std::nullopt;
    const Phrase say(langId);
    const std::string shown = PathToUtf8(file);
    std::string cause = read.why;
    std::error_code code;
    // The size is 0 for anything that is not a regular file, so the Japanese size message appears
    // only when a size was read without error and exceeds kLargestSettingsFile; otherwise it wraps
    // read.why, while English always uses read.why as it stands.
    const std::uintmax_t size =
        std::filesystem::is_regular_file(file, code) ? std::filesystem::file_size(file, code) : 0;
    if (langId == kLangIdJapanese)
        cause = !code && size > kLargestSettingsFile
                    ? std::to_string(size) + " バイトあり、設定ファイルの上限（" +
                          std::to_string(kLargestSettingsFile) + " バイト）を超えています"
                    : "読み込めません（" + read.why + "）";
    return say(shown + ": " + cause + "; the default save folder and format are used",
               shown + "：" + cause + "。既定の保存先フォルダーと保存形式を使います");
}

bool WriteSaveFolder(const std::filesystem::path& currentFolder, std::string_view saveFolder,
                     std::string& error) {
    return WriteSetting(currentFolder, kSaveFolderKey, saveFolder, error);
}

OutputFormats ReadSaveFormats(const std::filesystem::path& currentFolder) {
    const auto value = ReadSetting(currentFolder, kSaveFormatsKey);
    if (!value) return {};
    // A value that does not parse gives default formats, just as an absent one does.
    return ParseOutputFormats(*value).value_or(OutputFormats{});
}

bool WriteSaveFormats(const std::filesystem::path& currentFolder, const OutputFormats& formats,
                      std::string& error) {
    return WriteSetting(currentFolder, kSaveFormatsKey, OutputFormatsText(formats), error);
}

std::string ReadWindowSize(const std::filesystem::path& currentFolder) {
    return ReadSetting(currentFolder, kWindowSizeKey).value_or(std::string());
}

bool WriteWindowSize(const std::filesystem::path& currentFolder, std::string_view size,
                     std::string& error) {
    return WriteSetting(currentFolder, kWindowSizeKey, size, error);
}

bool ReadBundledIconsOnly(const std::filesystem::path& currentFolder) {
    const auto value = ReadSetting(currentFolder, kIconsKey);
    // Any letter case and surrounding spaces are accepted around kBundledIconsValue; any other
    // value, or none, means false.
    return value && LowerAscii(TrimBlanks(*value)) == kBundledIconsValue;
}

bool ReadAutoSave(const std::filesystem::path& currentFolder) {
    const auto value = ReadSetting(currentFolder, kAutoSaveKey);
    // Only "1" after trimming means on; "true" or "01" read as off.
    return value && TrimBlanks(*value) == "1";
}

bool WriteAutoSave(const std::filesystem::path& currentFolder, bool on, std::string& error) {
    return WriteSetting(currentFolder, kAutoSaveKey, on ? "1" : "0", error);
}

// Returns the first entry found that is not a directory and whose final extension, dot included,
// matches case-insensitively; directory order is unspecified, so with several matches any of them
// may be returned.
std::optional<std::filesystem::path> FindLocalFile(const std::filesystem::path& folder,
                                                   std::string_view extension) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    const std::string wanted = LowerAscii(extension);
    for (const auto& entry : entries) {
        std::error_code typeError;
        // An entry whose type cannot be read is not skipped, because is_directory reports false on
        // error.
        if (entry.is_directory(typeError)) continue;
        const std::string name = PathToUtf8(entry.path().filename());
        const auto dot = name.rfind('.');
        // Only the last extension counts: "a.txt.FPT" gives ".FPT", and a name without a dot gives
        // an empty extension.
        const std::string_view found =
            dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
        if (LowerAscii(found) == wanted) return entry.path();
    }
    return std::nullopt;
}

std::vector<ChooserFilterEntry> SplitChooserFilter(std::string_view catalogueFilter) {
    std::vector<std::string_view> parts;
    // Splits at each bar; a trailing bar ends the loop without adding an empty part, so
    // "A|*.a|B|*.b|" gives four parts.
    while (!catalogueFilter.empty()) {
        const auto bar = catalogueFilter.find('|');
        parts.push_back(catalogueFilter.substr(0, bar));
        if (bar == std::string_view::npos) break;
        catalogueFilter.remove_prefix(bar + 1);
    }
    std::vector<ChooserFilterEntry> entries;
    // Parts are taken in name and pattern pairs, stopping at the first empty name or an unpaired
    // last part: "A|x|B" gives one entry.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        entries.push_back(
            {std::string(TrimBlanks(parts[i])), std::string(TrimBlanks(parts[i + 1]))});
    return entries;
}

}  // namespace kvd
