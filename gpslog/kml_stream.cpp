/*
 * Buffers markup and escaped text as UTF-16LE in text_. Blocks that are already encoded go
 * straight to sink_ once that buffer is flushed, and error_ keeps the first error.
 */
#include "gpslog/kml_stream.h"

#include "gpslog/xml_text.h"

namespace kvd {

KmlStream::KmlStream(ByteSink& sink) : sink_(sink), text_(sink, TextEncoding::Utf16Le) {
    text_.Append(kByteOrderMark);
}

void KmlStream::Text(std::string_view text) { AppendEscapedText(text_, text); }

void KmlStream::Encoded(std::span<const uint8_t> bytes) {
    // Flushing first keeps the blocks after any text buffered before them.
    if (Failed() || !text_.Finish(error_)) return;
    if (!sink_.Write(bytes, error_) && error_.empty()) error_ = "write failed";
}

bool KmlStream::Finish(std::string& error) {
    if (!Failed()) text_.Finish(error_);
    error = error_;
    return !Failed();
}

}  // namespace kvd
