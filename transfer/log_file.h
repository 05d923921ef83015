// A raw log kept on the PC (by `--keep-raw`, or a get that kept a log it could not convert),
// read back for converting: what the command line's convert and the desktop's "Convert files"
// both read a log with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gpslog/message_catalogue.h"

namespace kvd {

// Reads the whole file into bytes. A log is never larger than the largest file a download
// brings: anything larger is refused before it is read, and a device or a pipe is read only as
// far as that bound, so that no input can exhaust memory. False with error saying why, in the
// language of langId, worded as outcome_text.h words its sentences ("is a folder").
bool ReadLogFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                 uint16_t langId = kLangIdEnglishUs);

}  // namespace kvd
