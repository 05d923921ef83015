/*
 * Reads a kept raw log whole into bytes, refusing a folder, a file that does not open, and
 * anything larger than kLargestLog. A regular file is refused by its size before reading. Any
 * other input, such as a pipe or device, is read in 1 MiB chunks until it ends or passes the
 * bound. Each error is a phrase in langId's language.
 */
#include "transfer/log_file.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>

#include "common/system_text.h"
#include "devicelink/devicelink.h"

namespace kvd {
namespace {

constexpr std::uintmax_t kLargestLog = kMaxTransferSize;

std::string TooLarge(const Phrase& say, const std::string& size) {
    const std::string bound = std::to_string(kLargestLog);
    return say("is " + size + " bytes, larger than any log (at most " + bound + " bytes)",
               size + " バイトあり、ログの上限（" + bound + " バイト）を超えています");
}

}  // namespace

bool ReadLogFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                 uint16_t langId) {
    const Phrase say(langId);
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = say("is a folder", "フォルダーです");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = say.With(say("cannot open", "開けません"), ErrnoText(errno));
        return false;
    }
    if (std::filesystem::is_regular_file(path, code)) {
        const std::uintmax_t size = std::filesystem::file_size(path, code);
        if (!code && size > kLargestLog) {
            error = TooLarge(say, std::to_string(size));
            return false;
        }
    }
    constexpr std::size_t kChunk = 1 << 20;
    try {
        // A stream can outrun the bound by at most one chunk: reading stops once bytes exceeds
        // kLargestLog, so at most kLargestLog plus 1 MiB is held.
        while (in && bytes.size() <= kLargestLog) {
            const std::size_t had = bytes.size();
            bytes.resize(had + kChunk);
            in.read(reinterpret_cast<char*>(bytes.data() + had),
                    static_cast<std::streamsize>(kChunk));
            // Shrinks to what was actually read. A short read sets failbit, which ends the loop.
            bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        }
    } catch (const std::bad_alloc&) {
        bytes = {};
        error = say("not enough memory to read it", "読み込むためのメモリーが足りません");
        return false;
    }
    if (bytes.size() > kLargestLog) {
        // The true size is unknown here, so the English reads "more than N" and the Japanese puts
        // 超 after N.
        error = TooLarge(say, say("more than ", "") + std::to_string(kLargestLog) + say("", " 超"));
        bytes.clear();
        return false;
    }
    // Only bad() counts as a failure: the end of a file sets eof and fail, which is the normal
    // finish.
    if (in.bad()) {
        error = say.With(say("cannot read", "読み込めません"), ErrnoText(errno));
        return false;
    }
    return true;
}

}  // namespace kvd
