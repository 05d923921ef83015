#include "devicelink/ymodem_steps.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "devicelink/transport.h"
#include "devicelink/ymodem_block.h"

namespace kvd {

bool SendControlByte(LinkContext& context, uint8_t byte) {
    context.sendBuf[0] = byte;
    context.sendCount = 1;
    return WriteSendBuffer(context);
}

bool ReadControlByte(LinkContext& context, uint8_t& byte) {
    context.recvCount = 1;
    if (!ReadExact(context)) return false;
    byte = context.recvBuf[0];
    return true;
}

double LineSeconds(int64_t fileSize, std::size_t blockData) {
    constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit
    const std::size_t data = blockData == 0 ? kLongBlockData : blockData;
    const int64_t blocks = (std::max<int64_t>(fileSize, 0) + static_cast<int64_t>(data) - 1) /
                           static_cast<int64_t>(data);
    const double perBlock = static_cast<double>(kBlockHead + data + 2 + 1);  // and its answer
    const double headers = 2.0 * (kBlockHead + kLongBlockData + 2 + 1);
    return (static_cast<double>(blocks) * perBlock + headers) * kBitsPerByte / kLineBaudRate;
}

void MarkBlockTime(LinkContext& context) {
    context.now = static_cast<int64_t>(std::time(nullptr));
    context.elapsed = static_cast<double>(context.now - context.startTime);
    const int64_t bytesDone =
        context.blockCounter.Index() * static_cast<int64_t>(FileBlockData(context));
    // Within the first second the line's own speed is the better guess.
    if (bytesDone <= 0 || context.elapsed <= 0.0)
        context.estimate = LineSeconds(context.header.fileSize, FileBlockData(context));
    else
        context.estimate =
            context.elapsed * context.header.fileSize / static_cast<double>(bytesDone);
}

void ReportProgress(LinkContext& context) {
    if (!context.progress || context.header.fileSize <= 0) return;
    // 64 bits: index x 1024 x 100 passes 32 bits for files above about 20 MiB.
    const int64_t percent = context.blockCounter.Index() *
                            static_cast<int64_t>(FileBlockData(context)) * 100 /
                            context.header.fileSize;
    const auto clamped =
        static_cast<int32_t>(std::min<int64_t>(percent, std::numeric_limits<int32_t>::max()));
    // Also once a second while the percentage stands still: in a large file one per cent
    // takes a minute, and the spent time and the estimate should not freeze meanwhile.
    if (clamped == context.lastPercent && context.now == context.lastReportTime) return;
    context.lastPercent = clamped;
    context.lastReportTime = context.now;
    context.progress(context.progressContext, clamped, context.displayName.c_str(), context.elapsed,
                     context.estimate, context.mode);
}

}  // namespace kvd
