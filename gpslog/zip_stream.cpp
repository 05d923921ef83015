#include "gpslog/zip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace kvd {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersion = 20;             // 2.0: deflate; made by "MS-DOS", no attributes
constexpr uint16_t kZip64Version = 45;        // 4.5: Zip64 fields
constexpr uint16_t kFlagDescriptor = 1 << 3;  // CRC and sizes follow the data
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kAllOnes32 = 0xFFFFFFFFu;
// The Zip64 end record after its own signature and size field.
constexpr uint64_t kZip64EndRecordRest = 44;
// Every file gets 1980-01-01 00:00, the earliest time a zip can say: the same log then makes
// the same bytes, which is how a log saved before is recognised.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (1 << 5) | 1;

// The fastest of zlib's levels: a day's KML, highly repetitive, still deflates to some 5 %,
// and the KMZ takes little longer than the KML.
constexpr int kLevel = Z_BEST_SPEED;

class Fields {
  public:
    Fields& U16(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    Fields& U32(uint64_t value) {  // callers have checked that value fits
        U16(static_cast<uint16_t>(value));
        return U16(static_cast<uint16_t>(value >> 16));
    }
    Fields& U64(uint64_t value) {
        U32(value & kAllOnes32);
        return U32(value >> 32);
    }
    Fields& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    std::span<const uint8_t> Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

ZipEntryStream::ZipEntryStream(ByteSink& out, std::string entryName, ZipLayout layout)
    : out_(out), name_(std::move(entryName)), layout_(layout) {
    layout_.largest32 = std::min<uint64_t>(layout_.largest32, kAllOnes32 - 1);
}

ZipEntryStream::~ZipEntryStream() = default;

bool ZipEntryStream::Fail(std::string reason, std::string& error) {
    if (failure_.empty()) failure_ = std::move(reason);
    error = failure_;
    return false;
}

bool ZipEntryStream::Emit(std::span<const uint8_t> bytes, std::string& error) {
    if (!out_.Write(bytes, error)) return Fail(error, error);
    zipBytes_ += bytes.size();
    return true;
}

bool ZipEntryStream::Start(std::string& error) {
    if (started_) return true;
    started_ = true;
    deflater_ = std::make_unique<BackgroundDeflater>(kLevel);
    if (!deflater_->Ready()) return Fail("cannot start compressing " + name_, error);
    const bool zip64 = layout_.zip64Expected;
    Fields header;
    header.U32(kLocalHeaderSignature)
        .U16(zip64 ? kZip64Version : kVersion)
        .U16(kFlagDescriptor)
        .U16(kMethodDeflate)
        .U16(kDosTime)
        .U16(kDosDate)
        .U32(0)  // CRC-32 and sizes: in the descriptor
        .U32(zip64 ? kAllOnes32 : 0)
        .U32(zip64 ? kAllOnes32 : 0)
        .U16(static_cast<uint16_t>(name_.size()))
        .U16(zip64 ? 20 : 0)
        .Text(name_);
    // Sizes of zero in the Zip64 field too: they follow in the descriptor.
    if (zip64) header.U16(kZip64ExtraId).U16(16).U64(0).U64(0);
    return Emit(header.Bytes(), error);
}

// Hands on what the deflater gave back.
bool ZipEntryStream::EmitDeflated(std::string& error) {
    if (deflated_.empty()) return true;
    const bool emitted = Emit(deflated_, error);
    deflatedBytes_ += deflated_.size();
    deflated_.clear();
    return emitted;
}

bool ZipEntryStream::Write(std::span<const uint8_t> bytes, std::string& error) {
    if (!failure_.empty()) return Fail(failure_, error);
    if (finished_) return Fail("the zip of " + name_ + " is already complete", error);
    if (!Start(error)) return false;
    entryBytes_ += bytes.size();
    if (!deflater_->Add(bytes, deflated_)) return Fail("cannot compress " + name_, error);
    return EmitDeflated(error);
}

bool ZipEntryStream::Finish(std::string& error) {
    if (!failure_.empty()) return Fail(failure_, error);
    if (finished_) return true;
    if (!Start(error)) return false;
    if (!deflater_->Finish(deflated_)) return Fail("cannot compress " + name_, error);
    if (!EmitDeflated(error)) return false;
    crc_ = deflater_->Crc();
    deflater_.reset();  // its thread and memory go now, not with the zip
    finished_ = true;
    return WriteEnd(error);
}

// The descriptor, the central directory and the end records, with Zip64 fields where a size
// or an offset passes what 32 bits hold (or the local header announced them).
bool ZipEntryStream::WriteEnd(std::string& error) {
    const uint64_t largest = layout_.largest32;
    const bool zip64Entry =
        layout_.zip64Expected || entryBytes_ > largest || deflatedBytes_ > largest;
    Fields descriptor;
    descriptor.U32(kDescriptorSignature).U32(crc_);
    if (zip64Entry)
        descriptor.U64(deflatedBytes_).U64(entryBytes_);
    else
        descriptor.U32(deflatedBytes_).U32(entryBytes_);
    if (!Emit(descriptor.Bytes(), error)) return false;

    const uint64_t directoryOffset = zipBytes_;
    const uint16_t version = zip64Entry ? kZip64Version : kVersion;
    Fields directory;
    directory.U32(kCentralHeaderSignature)
        .U16(version)  // made by
        .U16(version)  // needed
        .U16(kFlagDescriptor)
        .U16(kMethodDeflate)
        .U16(kDosTime)
        .U16(kDosDate)
        .U32(crc_)
        .U32(zip64Entry ? kAllOnes32 : deflatedBytes_)
        .U32(zip64Entry ? kAllOnes32 : entryBytes_)
        .U16(static_cast<uint16_t>(name_.size()))
        .U16(zip64Entry ? 20 : 0)  // extra field
        .U16(0)                    // comment
        .U16(0)                    // disk
        .U16(0)                    // internal attributes
        .U32(0)                    // external attributes
        .U32(0)                    // the local header's offset
        .Text(name_);
    // In the order the field has them: the entry's size, then the deflated size.
    if (zip64Entry) directory.U16(kZip64ExtraId).U16(16).U64(entryBytes_).U64(deflatedBytes_);
    if (!Emit(directory.Bytes(), error)) return false;

    const uint64_t directorySize = directory.Bytes().size();
    const bool zip64End = zip64Entry || directoryOffset > largest || directorySize > largest;
    if (zip64End) {
        const uint64_t zip64EndOffset = zipBytes_;
        Fields records;
        records.U32(kZip64EndSignature)
            .U64(kZip64EndRecordRest)
            .U16(kZip64Version)  // made by
            .U16(kZip64Version)  // needed
            .U32(0)              // this disk
            .U32(0)              // the directory's disk
            .U64(1)              // entries on this disk
            .U64(1)              // entries
            .U64(directorySize)
            .U64(directoryOffset)
            .U32(kZip64LocatorSignature)
            .U32(0)  // the Zip64 end record's disk
            .U64(zip64EndOffset)
            .U32(1);  // disks
        if (!Emit(records.Bytes(), error)) return false;
    }
    Fields end;
    end.U32(kEndSignature)
        .U16(0)  // this disk
        .U16(0)  // the directory's disk
        .U16(1)  // entries on this disk
        .U16(1)  // entries
        .U32(directorySize > largest ? kAllOnes32 : directorySize)
        .U32(directoryOffset > largest ? kAllOnes32 : directoryOffset)
        .U16(0);  // comment
    return Emit(end.Bytes(), error);
}

}  // namespace kvd
