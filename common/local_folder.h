// Folders on the local disk as the system sees them, for the save folder: its full path, its
// drive, what the system lets this program reach, and folders made one level at a time so that
// exactly those made can be taken back. POSIX and Windows halves; paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace kvd {

struct LocalFolderFacts {
    std::string full;          // the full path (relative ones taken from the current folder)
    std::string missingDrive;  // "Q:" when the path names a drive the system does not have
    // Whether paths past the classic limits reach the disk in this process (Windows: the
    // system's long-path setting and the program's manifest both allow it). Always true on
    // POSIX, where the file system alone says.
    bool longPaths = true;
    // Whether Windows' limits of lengths hold (JudgeWindowsPath); elsewhere the file system's
    // own errors say.
    bool windowsLimits = false;
};

LocalFolderFacts LookAtLocalFolder(const std::string& folder);

// Whether `path` is a folder (a link to one counts); on Windows also past the classic limit.
bool IsLocalFolder(const std::string& path);

// Makes the one folder `path`, whose parent exists; false with the system's words in error.
bool MakeLocalFolder(const std::string& path, std::string& error);

// Removes the folder `path` when it is empty; a folder holding anything stays.
bool RemoveEmptyLocalFolder(const std::string& path);

}  // namespace kvd
