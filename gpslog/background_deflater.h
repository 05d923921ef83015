// Raw deflate of a stream of bytes on a thread of its own, a block behind the writer, with the
// CRC-32 of what went in: the document is written and compressed at the same time. The
// deflated bytes come back through the writer's own calls, so only the writer's thread hands
// them on. Memory stays at zlib's state and a few blocks of 1 MiB, however long the stream.
// Where no thread can be started it deflates within the writer's calls instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kvd {

class BackgroundDeflater {
  public:
    // level: zlib's, 1 (fastest) to 9.
    explicit BackgroundDeflater(int level);
    BackgroundDeflater(const BackgroundDeflater&) = delete;
    BackgroundDeflater& operator=(const BackgroundDeflater&) = delete;
    // Stops the thread, whatever is still queued.
    ~BackgroundDeflater();

    // Whether zlib could be set up; nothing else works without it.
    bool Ready() const { return ready_; }
    // Takes the bytes, and appends to out what is deflated by now. False once deflate failed.
    bool Add(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // Ends the stream and appends the rest of it to out. False when deflate failed.
    bool Finish(std::vector<uint8_t>& out);
    // Of every byte added so far.
    uint32_t Crc() const { return crc_; }

  private:
    struct Zlib;

    void Run();
    bool Hand(bool last, std::vector<uint8_t>& out);
    bool Deflate(std::span<const uint8_t> block, bool last, std::vector<uint8_t>& out);

    std::unique_ptr<Zlib> zlib_;  // the thread's while it runs
    bool ready_ = false;
    uint32_t crc_ = 0;              // the writer's: summed as the bytes come
    std::vector<uint8_t> filling_;  // the writer's block being filled

    std::mutex mutex_;
    std::condition_variable wake_;             // for either side: work, room, output or the end
    std::deque<std::vector<uint8_t>> queued_;  // blocks handed to the thread
    std::vector<std::vector<uint8_t>> spare_;  // blocks it is done with, to fill again
    std::vector<uint8_t> deflated_;            // output the writer has not taken yet
    bool ending_ = false;                      // no block follows those queued
    bool ended_ = false;                       // the thread is done: stream complete or failed
    bool failed_ = false;
    bool stop_ = false;   // the writer has gone
    std::thread thread_;  // last: started once everything it uses is there
};

}  // namespace kvd
