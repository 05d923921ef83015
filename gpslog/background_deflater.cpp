#include "gpslog/background_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace kvd {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
// Blocks queued at most beyond the one being deflated: enough to keep the thread busy while
// the writer fills the next, few enough to keep memory flat when the writer is faster.
constexpr std::size_t kBlocksAhead = 2;
constexpr std::size_t kOutputBytes = 64 * 1024;

}  // namespace

struct BackgroundDeflater::Zlib {
    z_stream stream{};
    std::array<uint8_t, kOutputBytes> output;
};

BackgroundDeflater::BackgroundDeflater(int level) : zlib_(std::make_unique<Zlib>()) {
    // Raw deflate: the zip's own fields stand where zlib's header and checksum would.
    ready_ =
        deflateInit2(&zlib_->stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
    filling_.reserve(kBlockBytes);
    if (!ready_) return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the writer's calls deflate.
    }
}

BackgroundDeflater::~BackgroundDeflater() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    if (ready_) deflateEnd(&zlib_->stream);
}

bool BackgroundDeflater::Deflate(std::span<const uint8_t> block, bool last,
                                 std::vector<uint8_t>& out) {
    z_stream& stream = zlib_->stream;
    stream.next_in = const_cast<Bytef*>(block.data());  // zlib's API lacks const; it only reads
    stream.avail_in = static_cast<uInt>(block.size());
    int status = Z_OK;
    do {
        stream.next_out = zlib_->output.data();
        stream.avail_out = static_cast<uInt>(zlib_->output.size());
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) return false;
        out.insert(out.end(), zlib_->output.data(),
                   zlib_->output.data() + (zlib_->output.size() - stream.avail_out));
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    return true;
}

void BackgroundDeflater::Run() {
    std::vector<uint8_t> out;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || ending_ || !queued_.empty(); });
        if (stop_) return;
        // The end is deflated once every block queued before it is.
        const bool last = queued_.empty();
        std::vector<uint8_t> block;
        if (!last) {
            block = std::move(queued_.front());
            queued_.pop_front();
        }
        lock.unlock();
        const bool deflated = Deflate(block, last, out);
        lock.lock();
        deflated_.insert(deflated_.end(), out.begin(), out.end());
        out.clear();
        if (!last) {
            block.clear();
            spare_.push_back(std::move(block));
        }
        failed_ = !deflated;
        ended_ = last || !deflated;
        wake_.notify_all();
        if (ended_) return;
    }
}

// The block being filled goes to the thread (after a wait while enough are queued), or is
// deflated here when there is none; then what is deflated by now is taken.
bool BackgroundDeflater::Hand(bool last, std::vector<uint8_t>& out) {
    if (!thread_.joinable()) {
        const bool deflated = Deflate(filling_, last, out);
        filling_.clear();
        return deflated;
    }
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return queued_.size() < kBlocksAhead || ended_; });
    if (ended_) return false;  // ended before the end was asked: deflate failed
    if (!filling_.empty()) queued_.push_back(std::move(filling_));
    ending_ = last;
    wake_.notify_all();
    if (last) wake_.wait(lock, [this] { return ended_; });
    out.insert(out.end(), deflated_.begin(), deflated_.end());
    deflated_.clear();
    filling_.clear();
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filling_.reserve(kBlockBytes);
    return !failed_;
}

bool BackgroundDeflater::Add(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    // Summed here, on the writer's thread, while the other deflates: a sixth of the work.
    // zlib takes a null buffer as a call for the initial value: an empty span has no data().
    if (!bytes.empty())
        crc_ = static_cast<uint32_t>(crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size())));
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), kBlockBytes - filling_.size());
        filling_.insert(filling_.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (filling_.size() == kBlockBytes && !Hand(false, out)) return false;
    }
    return true;
}

bool BackgroundDeflater::Finish(std::vector<uint8_t>& out) { return Hand(true, out); }

}  // namespace kvd
