// The default paths' platform halves (default_paths_posix.cpp, default_paths_win32.cpp):
// DefaultSaveFolder, declared in default_paths.h, and these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kvd {

// The folder the settings file is kept in, of this user; none when the system names none.
std::optional<std::filesystem::path> UserSettingsFolder();

// Makes the folder the settings file goes into, with its parents, unless it is there; false
// with error a sentence saying why.
bool MakeSettingsFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace kvd
