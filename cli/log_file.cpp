#include "cli/log_file.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>

#include "common/system_text.h"
#include "devicelink/devicelink.h"

namespace kvd::cli {
namespace {

// A log is never larger than the largest file a download brings. Anything larger is not a
// log, and reading it whole could exhaust memory, so its size is checked before it is read;
// a device or a pipe is read only as far as the bound.
constexpr std::uintmax_t kLargestLog = kMaxTransferSize;

std::string TooLarge(const std::string& size) {
    return "is " + size + " bytes, larger than any log (at most " + std::to_string(kLargestLog) +
           " bytes)";
}

}  // namespace

bool ReadLogFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                 std::string& error) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = "is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open: " + ErrnoText(errno);
        return false;
    }
    if (std::filesystem::is_regular_file(path, code)) {
        const std::uintmax_t size = std::filesystem::file_size(path, code);
        if (!code && size > kLargestLog) {
            error = TooLarge(std::to_string(size));
            return false;
        }
    }
    constexpr std::size_t kChunk = 1 << 20;
    try {
        while (in && bytes.size() <= kLargestLog) {
            const std::size_t had = bytes.size();
            bytes.resize(had + kChunk);
            in.read(reinterpret_cast<char*>(bytes.data() + had),
                    static_cast<std::streamsize>(kChunk));
            bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        }
    } catch (const std::bad_alloc&) {
        bytes = {};
        error = "not enough memory to read it";
        return false;
    }
    if (bytes.size() > kLargestLog) {
        error = TooLarge("more than " + std::to_string(kLargestLog));
        bytes.clear();
        return false;
    }
    if (in.bad()) {
        error = "cannot read: " + ErrnoText(errno);
        return false;
    }
    return true;
}

}  // namespace kvd::cli
