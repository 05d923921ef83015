#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include "common/path_text.h"
#include "common/system_text.h"
#include "transfer/default_paths.h"
#include "transfer/default_paths_platform.h"

namespace kvd {
namespace {

constexpr wchar_t kSettingsFolderName[] = L"KVD2730";
constexpr wchar_t kSaveFolderName[] = L"KVD-2730";

std::optional<std::filesystem::path> KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') folder = path;
    CoTaskMemFree(path);
    return folder;
}

// %APPDATA% as the process has it, which is the Roaming known folder unless someone chose
// otherwise for this process (tests do); the known folder when it is unset or not absolute.
std::optional<std::filesystem::path> RoamingFolder() {
    wchar_t value[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", value, MAX_PATH * 4);
    if (length > 0 && length < MAX_PATH * 4) {
        const std::filesystem::path folder(value);
        if (folder.is_absolute()) return folder;
    }
    return KnownFolder(FOLDERID_RoamingAppData);
}

}  // namespace

std::optional<std::filesystem::path> UserSettingsFolder() {
    const auto roaming = RoamingFolder();
    if (!roaming) return std::nullopt;
    return *roaming / kSettingsFolderName;
}

std::optional<std::filesystem::path> DefaultSaveFolder() {
    const auto documents = KnownFolder(FOLDERID_Documents);
    if (!documents) return std::nullopt;
    return *documents / kSaveFolderName;
}

bool MakeSettingsFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (!code) return true;
    error = "cannot create the folder " + PathToUtf8(folder) +
            " for the settings: " + ErrorCodeText(code);
    return false;
}

}  // namespace kvd
