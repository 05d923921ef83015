// Paths as Windows measures them: in UTF-16 code units, one name at a time and as a whole,
// against the limits of its file calls. The rules are plain text work, so they hold (and are
// tested) on every platform; the Windows halves of the callers apply them.
//
//   const WindowsPathJudgement judged = JudgeWindowsPath(full, WindowsPathKind::Folder);
//   if (judged.fit == WindowsPathFit::NeedsLongForm) open(WindowsLongPath(full));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvd {

// UTF-16 code units of a UTF-8 text: two for a character beyond the basic plane, one for
// every other (a Japanese letter counts one, as a Latin one does).
std::size_t Utf16Length(std::string_view utf8);

// A file's full path in the classic form: MAX_PATH less its terminator.
inline constexpr std::size_t kWindowsFileLimit = 259;
// A folder's: CreateDirectoryW keeps room for a file name of 8 + 3 characters below it.
inline constexpr std::size_t kWindowsFolderLimit = 247;
// One name within a path, on every file system Windows writes to.
inline constexpr std::size_t kWindowsNameLimit = 255;
// A whole path in the long form ("\\?\" included), less its terminator.
inline constexpr std::size_t kWindowsLongPathLimit = 32766;

enum class WindowsPathKind { Folder, File };

enum class WindowsPathFit {
    Fits,           // within the classic limit
    NeedsLongForm,  // past the classic limit: only its long form reaches it
    NameTooLong,    // one of its names is longer than any file system takes
    TooLong,        // longer than even the long form takes
};

struct WindowsPathJudgement {
    WindowsPathFit fit = WindowsPathFit::Fits;
    std::size_t length = 0;  // of the path (its classic form), or with NameTooLong of the name
    std::size_t limit = 0;   // the limit it was held against
    std::string name;        // with NameTooLong: the name
};

// How Windows takes the full path `path` (a drive's "C:\..." or a share's "\\server\share\...",
// in either slash, or its long form): its names as the system resolves them ("." and ".."
// and doubled separators), each held against kWindowsNameLimit, and the whole against the
// limit of its kind, or in the long form against kWindowsLongPathLimit.
WindowsPathJudgement JudgeWindowsPath(std::string_view path, WindowsPathKind kind);

// The long form of a full path: "C:\a\..\b/c" as "\\?\C:\b\c", "\\server\share\a" as
// "\\?\UNC\server\share\a". The system takes that form as it stands, so the names are resolved
// here as it would resolve them. A path in the long form already, a device path and one that
// is not full (no drive, or a drive without its backslash) come back as given.
std::string WindowsLongPath(std::string_view path);

// A path as people read it: "\\?\C:\a" as "C:\a", "\\?\UNC\server\share" as "\\server\share".
std::string WithoutLongPathPrefix(std::string_view path);

// The drive a path starts with ("C:", upper case), also in the long form; empty when none.
std::string WindowsDriveOf(std::string_view path);

}  // namespace kvd
