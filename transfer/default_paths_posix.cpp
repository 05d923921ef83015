#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "common/path_text.h"
#include "common/system_text.h"
#include "transfer/default_paths.h"
#include "transfer/default_paths_platform.h"

namespace kvd {
namespace {

constexpr char kSettingsFolderName[] = "kvd2730";
constexpr char kSaveFolderName[] = "KVD-2730";

// An environment variable that holds an absolute path; none otherwise: the XDG rules have a
// relative one ignored.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeFolder() {
    if (auto home = AbsoluteFromEnvironment("HOME")) return home;
    // HOME unset, as under some service managers: the password database knows.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> ConfigFolder() {
    if (auto config = AbsoluteFromEnvironment("XDG_CONFIG_HOME")) return config;
    if (auto home = HomeFolder()) return *home / ".config";
    return std::nullopt;
}

// The user's documents folder as the XDG user folders name it: XDG_DOCUMENTS_DIR in the
// environment, else its line in user-dirs.dirs ("$HOME/Documents" or an absolute path).
// None when neither names one, or when it is the home folder itself, which is how that file
// says the user wants no documents folder.
std::optional<std::filesystem::path> DocumentsFolder() {
    const auto home = HomeFolder();
    std::optional<std::filesystem::path> documents = AbsoluteFromEnvironment("XDG_DOCUMENTS_DIR");
    const auto config = ConfigFolder();
    std::error_code code;
    if (!documents && config &&
        std::filesystem::is_regular_file(*config / "user-dirs.dirs", code)) {
        std::ifstream file(*config / "user-dirs.dirs");
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
        for (std::string line; std::getline(file, line);) {
            if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
            std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
            constexpr std::string_view kHome = "$HOME";
            if (value.starts_with(kHome) && home)
                value = home->string() + value.substr(kHome.size());
            if (value.starts_with('/')) documents = std::filesystem::path(value);
        }
    }
    const auto bare = [](const std::filesystem::path& path) {
        std::filesystem::path normal = path.lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
    };
    if (!documents || (home && bare(*documents) == bare(*home))) return std::nullopt;
    return documents;
}

}  // namespace

std::optional<std::filesystem::path> UserSettingsFolder() {
    std::optional<std::filesystem::path> config = ConfigFolder();
    if (!config) return std::nullopt;
    return *config / kSettingsFolderName;
}

std::optional<std::filesystem::path> DefaultSaveFolder() {
    if (auto documents = DocumentsFolder()) return *documents / kSaveFolderName;
    if (auto home = HomeFolder()) return *home / kSaveFolderName;
    return std::nullopt;
}

bool MakeSettingsFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code code;
    if (std::filesystem::is_directory(folder, code)) return true;
    std::filesystem::create_directories(folder.parent_path(), code);
    // Private, as the XDG rules ask of a folder made for the user's configuration.
    if (!code && ::mkdir(folder.c_str(), 0700) != 0) {
        // EEXIST: another run made it, or something else holds the name.
        code.assign(errno, std::generic_category());
        if (errno == EEXIST && std::filesystem::is_directory(folder)) code.clear();
    }
    if (!code) return true;
    error = "cannot create the folder " + PathToUtf8(folder) +
            " for the settings: " + ErrorCodeText(code);
    return false;
}

}  // namespace kvd
