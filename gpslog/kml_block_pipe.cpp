/*
 * Moves bytes from a formatting thread to a writing thread through a ring of three fixed blocks.
 * Write fills block filling_; when it is full, PassOn marks it Ready and waits for the next block
 * to come back Free. The reader takes block reading_ in the same ring order with Take and frees it
 * with Release. Close and Stop change state under the mutex and wake both sides.
 */
#include "gpslog/kml_block_pipe.h"

#include <algorithm>
#include <cstring>

namespace kvd {

KmlBlockPipe::KmlBlockPipe() {
    for (Block& block : blocks_)
        block.bytes = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    // The formatting side starts writing into block 0 without waiting.
    blocks_[0].state = State::Filling;
}

bool KmlBlockPipe::PassOn(std::unique_lock<std::mutex>& lock) {
    blocks_[filling_].state = State::Ready;
    changed_.notify_all();
    filling_ = (filling_ + 1) % kBlocks;
    // Waits until the reader has released this block, or until Stop ends the wait.
    changed_.wait(lock, [&] { return stopped_ || blocks_[filling_].state == State::Free; });
    if (stopped_) return false;
    blocks_[filling_].state = State::Filling;
    blocks_[filling_].used = 0;
    return true;
}

bool KmlBlockPipe::Write(std::span<const uint8_t> bytes, std::string& error) {
    while (!bytes.empty()) {
        // The block being filled is this side's alone until it is passed on.
        Block& block = blocks_[filling_];
        const std::size_t count = std::min(bytes.size(), kBlockBytes - block.used);
        std::memcpy(block.bytes.get() + block.used, bytes.data(), count);
        block.used += count;
        bytes = bytes.subspan(count);
        if (block.used == kBlockBytes) {
            std::unique_lock lock(mutex_);
            if (!PassOn(lock)) {
                error = "the document's writing stopped";
                return false;
            }
        }
    }
    if (Stopped()) {
        error = "the document's writing stopped";
        return false;
    }
    return true;
}

void KmlBlockPipe::Close() {
    std::lock_guard lock(mutex_);
    // An empty last block is left unready, so Take ends the reading instead of handing it out.
    if (!stopped_ && blocks_[filling_].used > 0) blocks_[filling_].state = State::Ready;
    closed_ = true;
    changed_.notify_all();
}

std::span<const uint8_t> KmlBlockPipe::Take() {
    std::unique_lock lock(mutex_);
    Block& block = blocks_[reading_];
    changed_.wait(lock, [&] { return block.state == State::Ready || closed_; });
    // The stream is closed and this block is not Ready, so everything has been taken; the empty
    // span ends the reader's loop.
    if (block.state != State::Ready) return {};
    block.state = State::Reading;
    return {block.bytes.get(), block.used};
}

void KmlBlockPipe::Release() {
    std::lock_guard lock(mutex_);
    blocks_[reading_].state = State::Free;
    reading_ = (reading_ + 1) % kBlocks;
    changed_.notify_all();
}

void KmlBlockPipe::Stop() {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
    changed_.notify_all();
}

}  // namespace kvd
