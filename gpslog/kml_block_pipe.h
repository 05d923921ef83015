// Encoded document text handed from the thread that formats it to the thread that writes it,
// through a few blocks of fixed size: both work at once, and memory stays flat.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "common/byte_sink.h"

namespace kvd {

class KmlBlockPipe final : public ByteSink {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    KmlBlockPipe();

    // The formatting side. Write fails once the writing side has stopped.
    bool Write(std::span<const uint8_t> bytes, std::string& error) override;
    void Close();  // nothing more comes
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }

    // The writing side: the next full block, empty once everything has been taken; each block
    // is handed back with Release before the next is taken.
    std::span<const uint8_t> Take();
    void Release();
    void Stop();  // the rest is not wanted: the formatting side can end

  private:
    enum class State { Free, Filling, Ready, Reading };
    static constexpr std::size_t kBlocks = 3;

    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        std::size_t used = 0;
        State state = State::Free;
    };

    // Under the lock: hands the block being filled over, and waits for the next to be free.
    bool PassOn(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Block, kBlocks> blocks_;
    std::size_t filling_ = 0;
    std::size_t reading_ = 0;
    bool closed_ = false;
    std::atomic<bool> stopped_{false};  // asked once a fix, so read without the lock
};

}  // namespace kvd
