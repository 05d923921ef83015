// A zip file of one deflated entry, written front to back as the entry's bytes arrive: its
// CRC-32 and sizes follow the data in a descriptor, so nothing is sought back to and memory
// stays at zlib's window and a few buffers however large the entry. The entry is deflated on
// a thread of its own while the caller writes it; only the caller's thread writes the zip to
// its sink. KMZ files are made so.
//
// An entry, or a zip, past 4 GiB gets Zip64 fields: the 32-bit fields that cannot hold a size
// or an offset say 0xFFFFFFFF, and the Zip64 extra field, descriptor and end records hold it.
// A small entry's zip has none of them, byte for byte as before.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "gpslog/background_deflater.h"

namespace kvd {

struct ZipLayout {
    // The entry may pass 4 GiB, as far as the caller can tell before writing it: the local
    // header then announces Zip64 already, so that a reader going front to back knows the
    // descriptor holds 64-bit sizes. An entry that passes unannounced still gets Zip64 in the
    // central directory and the end records, which is what readers of files go by.
    bool zip64Expected = false;
    // The largest size or offset a 32-bit field holds; all ones tells a reader to look for
    // the Zip64 field. Only tests give less, so that Zip64 shows on small data.
    uint64_t largest32 = 0xFFFFFFFEu;
};

class ZipEntryStream final : public ByteSink {
  public:
    // The zip goes to out.
    ZipEntryStream(ByteSink& out, std::string entryName, ZipLayout layout = {});
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;
    ~ZipEntryStream() override;

    // The entry's next bytes. Fails, and keeps failing, after the first error.
    bool Write(std::span<const uint8_t> bytes, std::string& error) override;
    // Ends the entry and writes the rest of the zip; false with the first error.
    bool Finish(std::string& error);

  private:
    bool Start(std::string& error);
    bool EmitDeflated(std::string& error);
    bool Emit(std::span<const uint8_t> bytes, std::string& error);
    bool Fail(std::string reason, std::string& error);
    bool WriteEnd(std::string& error);

    ByteSink& out_;
    std::string name_;
    ZipLayout layout_;
    std::unique_ptr<BackgroundDeflater> deflater_;
    std::vector<uint8_t> deflated_;  // given back by the deflater, to go to out_
    std::string failure_;            // once set, every call fails with it
    bool started_ = false;
    bool finished_ = false;
    uint32_t crc_ = 0;
    uint64_t entryBytes_ = 0;
    uint64_t deflatedBytes_ = 0;
    uint64_t zipBytes_ = 0;
};

}  // namespace kvd
