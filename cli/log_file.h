// A raw log file the user names, read whole for convert and info.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvd::cli {

// Reads the file into bytes; false with error ("is a folder", "cannot open: ...") when it is
// not a file, cannot be read or is larger than any log can be.
bool ReadLogFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                 std::string& error);

}  // namespace kvd::cli
