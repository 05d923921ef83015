/*
 * Sends one file through a YMODEM batch the way the device expects it, all steps sharing one
 * LinkContext. PrepareSendFile or LoadSendFile reads the whole file into context.data and fills
 * the header. ExchangeHeaderBlock then waits for "C" and sends block 0. SendDataBlock is called
 * once per block: each call reads the answer to the previous block, moves the shared blockCounter
 * and sends the next slice, returning 2 once the first EOT is out. FinishFile completes the EOT
 * handshake, and a further ExchangeHeaderBlock with endOfBatch set closes the batch.
 */
#include "devicelink/ymodem_send.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "common/atomic_file.h"
#include "common/path_text.h"
#include "common/system_text.h"
#include "devicelink/ansi_text.h"
#include "devicelink/diagnostics.h"
#include "devicelink/transport.h"
#include "devicelink/ymodem_block.h"
#include "devicelink/ymodem_steps.h"

namespace kvd::send {
namespace {

// The mode field of block 0 in octal: a regular file readable by all and writable by its owner.
constexpr const char* kFileMode = "100644";

// The length follows header.blockType, so block 0 and every data block of a file go out at the
// same size.
bool SendBlock(LinkContext& context) {
    context.sendCount = static_cast<uint32_t>(BlockLength(context.header.blockType));
    return WriteSendBuffer(context);
}

// Splits on either separator, so "logs\\a/B.LOG" gives "B.LOG"; a path without a separator is
// returned whole.
std::string LastPathComponent(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

// An empty folder means the working directory, and the length limit is checked before any file is
// opened.
bool PrepareSendFile(LinkContext& context) {
    const std::filesystem::path folder =
        PathFromUtf8(context.folder.empty() ? "." : context.folder);
    const std::string path = PathToUtf8(folder / PathFromUtf8(context.header.fileName));
    if (LocalPathLength(path) > kMaxLocalPathLength) {
        WriteDiagnosticFormat("path too long: %s\n", path.c_str());
        return false;
    }
    if (!LoadSendFile(context, path)) return false;
    // Cleared so that the next ExchangeHeaderBlock sends this file's block 0 rather than the
    // closing one.
    context.header.endOfBatch = 0;
    // After the swap, block 0 announces the device-side name, while displayName holds the loaded
    // file's own name for the progress reports.
    std::swap(context.header.fileName, context.displayName);
    return true;
}

int32_t LoadSendFile(LinkContext& context, const std::string& path) {
    // Block 0 carries the name in the device's code page.
    context.header.fileName = Utf8ToAnsi(LastPathComponent(path));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(PathFromUtf8(path), "rb"),
                                                               &std::fclose);
    if (!file) {
        // Saved at once, because the diagnostic calls that follow may change errno.
        const int error = errno;
        WriteDiagnosticFormat("cannot open %s: %s\n", path.c_str(), ErrnoText(error).c_str());
        NoteCause(context,
                  error == ENOENT ? FailureCause::FileMissing : FailureCause::FileUnreadable,
                  ErrnoText(error));
        return 0;
    }
    // A failed seek or ftell both give -1, which the next check turns into FileUnreadable.
    const long size = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1;
    if (size < 0) {
        NoteCause(context, FailureCause::FileUnreadable, ErrnoText(errno));
        return 0;
    }
    // The size field and every offset of the transfer are 32-bit.
    if (size > kMaxTransferSize) {
        WriteDiagnosticFormat("cannot send %s: %ld bytes\n", path.c_str(), size);
        NoteCause(context, FailureCause::FileTooLarge);
        return 0;
    }
    // Measuring the size left the position at the end; without the rewind, fread would read
    // nothing.
    std::rewind(file.get());
    // An empty file gives empty data, and fread of 0 bytes returns 0, so it loads successfully.
    context.data.assign(static_cast<std::size_t>(size), 0);
    if (std::fread(context.data.data(), 1, context.data.size(), file.get()) !=
        context.data.size()) {
        WriteDiagnosticFormat("cannot read %s\n", path.c_str());
        NoteCause(context, FailureCause::FileUnreadable, ErrnoText(errno));
        return 0;
    }
    context.header.fileSize = static_cast<int32_t>(size);
    // Block 0 announces the time of loading as the modification time.
    context.header.modTime = static_cast<int64_t>(std::time(nullptr));
    return 1;
}

int32_t ExchangeHeaderBlock(LinkContext& context) {
    // The caller enters with state STATE_NONE; until a "C" arrives, every other byte is logged and
    // skipped.
    for (;;) {
        uint8_t byte = 0;
        if (!ReadControlByte(context, byte)) return 0;
        if (context.state == STATE_NONE) {
            if (byte != kRequest) {
                WriteDiagnosticFormat("STATE_NONE:unknown(%x)\n", byte);
                continue;
            }
            // Block 0 always goes out as STX, and SendDataBlock copies this type, so every block
            // of the file has the long size.
            context.header.blockType = kStx;
            context.header.blockNumber = 0;
            if (!BuildHeaderBlock(context) || !SendBlock(context)) return 0;
            WriteDiagnostic("STATE_NONE:C\n");
            context.state = STATE_ACK;
            if (context.header.endOfBatch == 0) {
                // The device's answer to block 0 is read by the first SendDataBlock.
                WriteDiagnosticFormat("%s\n", context.header.fileName.c_str());
                return 1;
            }
            // After the closing block 0, the state is STATE_ACK and the loop waits for the
            // device's ACK.
            WriteDiagnostic("sended all.\n");
        } else if (byte == kAck) {
            // Only after the closing block 0; anything before its ACK is skipped.
            WriteDiagnosticFormat("STATE_ACK:ACK(%x)\n", byte);
            return kBatchTransferred;
        }
    }
}

bool BuildHeaderBlock(LinkContext& context) {
    // Zeroing first keeps the previous block's bytes out of block 0 and leaves the closing block
    // all zero.
    std::fill(context.sendBuf.begin(), context.sendBuf.end(), uint8_t{0});
    const YmodemHeader& header = context.header;
    std::string fields;
    if (header.endOfBatch == 0) {
        // For a 2500-byte file this gives "2500 <mtime in octal> 100644 ".
        fields = std::to_string(header.fileSize) + ' ' +
                 FormatOctal(static_cast<uint64_t>(header.modTime)) + ' ' + kFileMode + ' ';
    }
    const std::string_view name = header.endOfBatch == 0 ? header.fileName : std::string_view();
    if (!FrameHeaderBlock(context.sendBuf.data(), header.blockType, name, fields)) {
        WriteDiagnosticFormat("name too long for block 0: %s\n", header.fileName.c_str());
        return false;
    }
    return true;
}

// Calls repeat until it returns 2; the counter moves only on ACK or "C", so a NAK sends the same
// block again.
int32_t SendDataBlock(LinkContext& context) {
    uint8_t answer = 0;
    if (!ReadControlByte(context, answer)) return 0;
    BlockCounter& counter = context.blockCounter;
    switch (answer) {
        case kAck:
        case kRequest:  // this device also says "go on" with "C"
            // blockNumber is 8-bit: after 255 it wraps to 0, and wrapBase grows by 256.
            if (++counter.blockNumber == 0) counter.wrapBase += 256;
            break;
        case kNak:
            break;
        case kCan:
            NoteCause(context, FailureCause::DeviceCancelled);
            return 0;
        default:
            WriteDiagnosticFormat("STATE_ACK:unknown(%x)\n", answer);
            NoteCause(context, FailureCause::BadData);
            return 0;
    }
    if (IsCancelled(context.cancel)) {
        context.state = STATE_NONE;
        NoteCause(context, FailureCause::Aborted);
        SendControlByte(context, kCan);
        return 0;
    }
    // With 1024 data bytes per block, a 2500-byte file needs blocks 1 to 3. After block 3's ACK,
    // the index is 4, and 3 × 1024 = 3072 ≥ 2500, so EOT goes out.
    if (AllDataSent(context)) {
        context.state = STATE_NAK;
        return SendControlByte(context, kEot) ? 2 : 0;
    }
    // A NAK for block 0 itself asks for block 0 again; there is no file slice before block 1.
    if (counter.Index() == 0) return BuildHeaderBlock(context) && SendBlock(context) ? 1 : 0;

    // SealBlock frames with the counter's type, so it must be set before sealing.
    counter.blockType = context.header.blockType;
    FillDataBlock(context);
    SealBlock(context);
    if (!SendBlock(context)) return 0;
    // Updates elapsed and the estimate only after a block has really been written.
    MarkBlockTime(context);
    return 1;
}

bool AllDataSent(const LinkContext& context) {
    // Block n starts at (n-1) × size. For an empty file, the ACK of block 0 gives index 1 and
    // offset 0 ≥ 0, so EOT follows at once, without data blocks.
    return (context.blockCounter.Index() - 1) * static_cast<int64_t>(FileBlockData(context)) >=
           context.header.fileSize;
}

void FillDataBlock(LinkContext& context) {
    const auto n = static_cast<int64_t>(FileBlockData(context));
    const int64_t offset = (context.blockCounter.Index() - 1) * n;
    // Clamped to between 0 and n: in the last block of 2500 bytes, offset 2048 leaves 452 data
    // bytes and 572 bytes of padding.
    const int64_t count = std::clamp<int64_t>(context.header.fileSize - offset, 0, n);
    uint8_t* data = context.sendBuf.data() + kBlockHead;
    if (count > 0) std::memcpy(data, context.data.data() + offset, static_cast<std::size_t>(count));
    std::memset(data + count, kSub, static_cast<std::size_t>(n - count));
}

void SealBlock(LinkContext& context) {
    FrameBlock(context.sendBuf.data(), context.blockCounter.blockType,
               context.blockCounter.blockNumber);
}

int32_t FinishFile(LinkContext& context) {
    // STATE_NAK comes from SendDataBlock after the first EOT; either answer to it draws the second
    // EOT, which only an ACK may answer.
    for (;;) {
        uint8_t answer = 0;
        if (!ReadControlByte(context, answer)) return 0;
        if (context.state == STATE_NAK) {
            if (answer != kAck && answer != kNak) {
                WriteDiagnosticFormat("STATE_NAK:unknown(%x)\n", answer);
                NoteCause(context,
                          answer == kCan ? FailureCause::DeviceCancelled : FailureCause::BadData);
                return 0;
            }
            if (!SendControlByte(context, kEot)) return 0;
            context.state = STATE_EOT;
            WriteDiagnosticFormat("STATE_NAK:ACK/NAK(%x)->EOT\n", answer);
            continue;
        }
        if (answer != kAck) {
            WriteDiagnosticFormat("STATE_EOT:unknown(%x)\n", answer);
            NoteCause(context,
                      answer == kCan ? FailureCause::DeviceCancelled : FailureCause::BadData);
            return 0;
        }
        WriteDiagnosticFormat("STATE_EOT:ACK(%x)\n", answer);
        return 1;
    }
}

}  // namespace kvd::send
