/*
 * Gives the same folder questions their Windows answers. UTF-8 paths become UTF-16, and the calls
 * that test, create and remove a folder switch to the long form once JudgeWindowsPath says the
 * classic form no longer fits a folder. LookAtLocalFolder also resolves the full path, marks that
 * Windows limits apply, records whether long paths are enabled, and names a drive letter that has
 * no volume behind it.
 */
#include <windows.h>

#include <vector>

#include "common/local_folder.h"
#include "common/system_text.h"
#include "common/utf8.h"
#include "common/windows_path.h"

namespace kvd {
namespace {

// Each UTF-16 unit is copied into a wchar_t as it is, which holds because wchar_t is 16 bits on
// Windows.
std::wstring WideText(std::string_view text) {
    const std::u16string units = Utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string Utf8Text(std::wstring_view text) {
    return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

// The form the system's calls take: the long form once the classic one no longer reaches.
std::wstring SystemForm(const std::string& path) {
    const bool classic =
        JudgeWindowsPath(path, WindowsPathKind::Folder).fit == WindowsPathFit::Fits;
    return WideText(classic ? path : WindowsLongPath(path));
}

// Whether the process may use paths past MAX_PATH without the long form: the system's setting
// and the program's manifest together, as ntdll (Windows 10, version 1607 on) reports them.
bool LongPathsEnabled() {
    using Query = BOOLEAN(WINAPI*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return false;
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlAreLongPathsEnabled")));
    return query != nullptr && query() != 0;
}

}  // namespace

LocalFolderFacts LookAtLocalFolder(const std::string& folder) {
    LocalFolderFacts facts;
    facts.windowsLimits = true;
    facts.longPaths = LongPathsEnabled();
    const std::wstring given = WideText(folder.empty() ? "." : folder);
    std::vector<wchar_t> full(MAX_PATH);
    // GetFullPathNameW returns the length without its terminator when the buffer is big enough, or
    // else the size needed including the terminator. The loop grows the buffer and asks again. For
    // example, a 300-character result first returns 301 against 260 slots; the buffer grows to
    // 302, and the next call returns 300.
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // Zero means the call failed, so the folder is kept as written.
        if (length == 0) {
            facts.full = folder;
            break;
        }
        if (length < full.size()) {
            facts.full = Utf8Text(std::wstring_view(full.data(), length));
            break;
        }
        full.resize(length + 1);
    }
    // Only a path that starts with a drive letter is checked. A drive whose root the system
    // reports as DRIVE_NO_ROOT_DIR is recorded as missing; shares yield no drive and are skipped.
    const std::string drive = WindowsDriveOf(facts.full);
    if (!drive.empty() && GetDriveTypeW(WideText(drive + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        facts.missingDrive = drive;
    return facts;
}

bool IsLocalFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemForm(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeLocalFolder(const std::string& path, std::string& error) {
    if (CreateDirectoryW(SystemForm(path).c_str(), nullptr)) return true;
    error = SystemErrorText(GetLastError());
    return false;
}

bool RemoveEmptyLocalFolder(const std::string& path) {
    return RemoveDirectoryW(SystemForm(path).c_str()) != 0;
}

}  // namespace kvd
