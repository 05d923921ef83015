// The zip of one entry, checked by real readers: unzip tests the CRC-32 and sizes and gives
// back the entry's bytes; zipinfo and GDAL read the Zip64 fields of large entries.
#include "gpslog/zip_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "gpslog_test_support.h"

namespace kvd {
namespace {

using test::Quote;
using test::RunCommand;

std::vector<uint8_t> RandomBytes(std::size_t count) {
    std::mt19937 random(2730);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> RepeatedText(std::size_t count) {
    const std::string line =
        "<Placemark><name>12:00:01</name><coordinates>139.7,35.6,0"
        "</coordinates></Placemark>\n";
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(count);
    return bytes;
}

// The zip of bytes, given to the stream in pieces of at most piece bytes.
std::vector<uint8_t> Zip(const std::vector<uint8_t>& bytes, std::size_t piece) {
    test::MemorySink sink;
    ZipEntryStream zip(sink, "doc.kml");
    std::string error;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        EXPECT_TRUE(zip.Write({bytes.data() + at, count}, error)) << error;
    }
    EXPECT_TRUE(zip.Finish(error)) << error;
    return sink.bytes();
}

TEST(ZipEntryStream, UnzipReadsBackEveryEntryExactly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::size_t piece;
    };
    const Case cases[] = {
        {"an empty entry", {}, 1},
        {"text in small pieces", RepeatedText(200'000), 7},
        {"bytes that do not compress", RandomBytes(300'000), 65'536},
        {"a large compressible entry", std::vector<uint8_t>(24 << 20, 0), 1 << 20},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::filesystem::path file = dir.path() / "a.kmz";
        const std::vector<uint8_t> zip = Zip(c.bytes, c.piece);
        test::WriteBytes(file, zip);
        const test::CommandResult check = RunCommand("unzip -t " + Quote(file.string()));
        EXPECT_EQ(check.exitCode, 0) << c.what << "\n" << check.output;
        EXPECT_NE(check.output.find("testing: doc.kml"), std::string::npos) << check.output;
        const test::CommandResult list = RunCommand("unzip -Z1 " + Quote(file.string()));
        EXPECT_EQ(list.output, "doc.kml\n") << c.what;
        EXPECT_EQ(RunCommand("unzip -p " + Quote(file.string()) + " > " +
                             Quote((dir.path() / "out").string()))
                      .exitCode,
                  0);
        EXPECT_EQ(test::ReadBytes(dir.path() / "out"), c.bytes) << c.what;
        // The same bytes make the same zip: a log saved before is recognised by its bytes.
        EXPECT_EQ(Zip(c.bytes, 4096), zip) << c.what;
    }
}

// A sink that stops taking bytes after a number of them, as a full disk does.
class FullAfter final : public ByteSink {
  public:
    explicit FullAfter(std::size_t room) : room_(room) {}
    bool Write(std::span<const uint8_t> bytes, std::string& error) override {
        if (bytes.size() > room_) {
            error = "no space left on device";
            return false;
        }
        room_ -= bytes.size();
        return true;
    }

  private:
    std::size_t room_;
};

// What a reader finds going by the end records, as APPNOTE lays them out; the test fails at
// the first field that is not where or what it should be.
struct ZipFields {
    bool zip64End = false;    // a Zip64 end record and its locator precede the end record
    bool zip64Entry = false;  // the directory gives the sizes in a Zip64 field
    bool announced = false;   // the local header has a Zip64 field
    uint16_t versionNeeded = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t deflatedSize = 0;
};

uint64_t LittleEndian(const std::vector<uint8_t>& bytes, std::size_t at, int count) {
    uint64_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = value << 8 | bytes.at(at + k);
    return value;
}

ZipFields ReadZipFields(const std::vector<uint8_t>& zip) {
    const auto u16 = [&](std::size_t at) { return LittleEndian(zip, at, 2); };
    const auto u32 = [&](std::size_t at) { return LittleEndian(zip, at, 4); };
    const auto u64 = [&](std::size_t at) { return LittleEndian(zip, at, 8); };
    ZipFields found;
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(u32(end), 0x06054b50u);
    uint64_t directorySize = u32(end + 12);
    uint64_t directoryOffset = u32(end + 16);
    found.zip64End = end >= 20 && u32(end - 20) == 0x07064b50u;
    if (found.zip64End) {
        const std::size_t record = u64(end - 20 + 8);
        EXPECT_EQ(record + 56, end - 20);  // the record, then its locator
        EXPECT_EQ(u32(record), 0x06064b50u);
        EXPECT_EQ(u64(record + 4), 44u);
        EXPECT_EQ(u64(record + 32), 1u);
        // A 32-bit field says all ones or the same value.
        EXPECT_TRUE(directorySize == 0xFFFFFFFFu || directorySize == u64(record + 40));
        EXPECT_TRUE(directoryOffset == 0xFFFFFFFFu || directoryOffset == u64(record + 48));
        directorySize = u64(record + 40);
        directoryOffset = u64(record + 48);
    } else {
        EXPECT_LT(directoryOffset, 0xFFFFFFFFu);
    }
    const std::size_t central = directoryOffset;
    EXPECT_EQ(u32(central), 0x02014b50u);
    found.versionNeeded = static_cast<uint16_t>(u16(central + 6));
    found.crc = static_cast<uint32_t>(u32(central + 16));
    found.deflatedSize = u32(central + 20);
    found.size = u32(central + 24);
    const std::size_t nameLength = u16(central + 28);
    const std::size_t extraLength = u16(central + 30);
    EXPECT_EQ(directorySize, 46 + nameLength + extraLength);
    EXPECT_EQ(u32(central + 42), 0u);  // the local header's offset
    found.zip64Entry = found.size == 0xFFFFFFFFu;
    if (found.zip64Entry) {
        const std::size_t extra = central + 46 + nameLength;
        EXPECT_EQ(found.deflatedSize, 0xFFFFFFFFu);
        EXPECT_EQ(extraLength, 20u);
        EXPECT_EQ(u16(extra), 1u);
        EXPECT_EQ(u16(extra + 2), 16u);
        found.size = u64(extra + 4);
        found.deflatedSize = u64(extra + 12);
    } else {
        EXPECT_EQ(extraLength, 0u);
    }
    EXPECT_EQ(u32(0), 0x04034b50u);
    EXPECT_EQ(u16(26), nameLength);
    const std::size_t localExtra = u16(28);
    found.announced = localExtra != 0;
    const std::size_t data = 30 + nameLength + localExtra;
    const std::size_t descriptor = data + found.deflatedSize;
    EXPECT_EQ(u32(descriptor), 0x08074b50u);
    EXPECT_EQ(u32(descriptor + 4), found.crc);
    const int width = found.zip64Entry ? 8 : 4;
    EXPECT_EQ(LittleEndian(zip, descriptor + 8, width), found.deflatedSize);
    EXPECT_EQ(LittleEndian(zip, descriptor + 8 + width, width), found.size);
    EXPECT_EQ(descriptor + 8 + 2 * width, directoryOffset);
    return found;
}

std::vector<uint8_t> KmlOfPlacemarks(int placemarks) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n";
    for (int k = 0; k < placemarks; ++k)
        text += "<Placemark><name>" + std::to_string(k) +
                "</name><Point><coordinates>139.7,35.6,0</coordinates></Point></Placemark>\n";
    text += "</Document></kml>\n";
    return {text.begin(), text.end()};
}

// The entry's size as `zipinfo -v` says it: "uncompressed size:   N bytes".
uint64_t SizeZipinfoGives(const std::string& output) {
    const std::string label = "uncompressed size:";
    const std::size_t at = output.find(label);
    if (at == std::string::npos) return ~uint64_t{0};
    return std::strtoull(output.c_str() + at + label.size(), nullptr, 10);
}

std::vector<uint8_t> ZipWithLayout(const std::vector<uint8_t>& bytes, ZipLayout layout) {
    test::MemorySink sink;
    ZipEntryStream zip(sink, "doc.kml", layout);
    std::string error;
    EXPECT_TRUE(zip.Write(bytes, error) && zip.Finish(error)) << error;
    return sink.bytes();
}

// 4 GiB is not written here: the bound of the 32-bit fields is lowered instead, so that each
// field takes its Zip64 form on small data, and real readers read the result.
TEST(ZipEntryStream, FieldsPastTheirBoundTakeZip64AndReadersFollow) {
    const std::vector<uint8_t> kml =
        KmlOfPlacemarks(2000);  // about 150 KB, deflated far below 100 KB
    const std::vector<uint8_t> random = RandomBytes(3000);  // deflated 3005 bytes, zip 3074
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ZipLayout layout;
        bool announced, zip64Entry, zip64End;
    };
    const Case cases[] = {
        {"nothing near the bound", kml, {}, false, false, false},
        {"the document past the bound, deflated below it",
         kml,
         {.largest32 = 100'000},
         false,
         true,
         true},
        {"only the directory's offset past the bound",
         random,
         {.largest32 = 3040},
         false,
         false,
         true},
        {"every size and offset past the bound", kml, {.largest32 = 0}, false, true, true},
        {"announced, then small after all", kml, {.zip64Expected = true}, true, true, true},
        {"announced and past the bound",
         kml,
         {.zip64Expected = true, .largest32 = 100'000},
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> zip = ZipWithLayout(c.bytes, c.layout);
        const ZipFields found = ReadZipFields(zip);
        EXPECT_EQ(found.announced, c.announced);
        EXPECT_EQ(found.zip64Entry, c.zip64Entry);
        EXPECT_EQ(found.zip64End, c.zip64End);
        EXPECT_EQ(found.versionNeeded, c.zip64Entry ? 45 : 20);
        EXPECT_EQ(found.size, c.bytes.size());
        EXPECT_EQ(found.crc, crc32(0, c.bytes.data(), static_cast<uInt>(c.bytes.size())));

        test::TempDir dir;
        const std::string file = (dir.path() / "a.kmz").string();
        test::WriteBytes(file, zip);
        const test::CommandResult check = RunCommand("unzip -t " + Quote(file));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const test::CommandResult info = RunCommand("zipinfo -v " + Quote(file));
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(SizeZipinfoGives(info.output), c.bytes.size()) << info.output;
        const std::filesystem::path out = dir.path() / "out";
        EXPECT_EQ(RunCommand("unzip -p " + Quote(file) + " > " + Quote(out.string())).exitCode, 0);
        EXPECT_EQ(test::ReadBytes(out), c.bytes);
        if (c.bytes != kml) continue;
        // GDAL reads through its own zip code.
        const test::CommandResult ogr =
            RunCommand("ogrinfo -ro -al -so " + Quote("/vsizip/" + file + "/doc.kml"));
        EXPECT_NE(ogr.output.find("Feature Count: 2000"), std::string::npos) << ogr.output;
    }
}

TEST(ZipEntryStream, AWriteErrorOfTheFileIsItsError) {
    FullAfter full(100);
    ZipEntryStream zip(full, "doc.kml");
    std::string error;
    const bool ok = zip.Write(RandomBytes(100'000), error) && zip.Finish(error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "no space left on device");
    EXPECT_FALSE(zip.Finish(error));
}

// The entry is deflated a few blocks behind the writer: a file that fails meanwhile fails the
// zip at once, and the zip given up half-way ends without waiting for what was still queued.
TEST(ZipEntryStream, AFileThatFailsMidwayEndsTheZipAtOnce) {
    const std::vector<uint8_t> bytes = RandomBytes(16 << 20);
    FullAfter full(1 << 20);
    std::string error;
    std::size_t written = 0;
    {
        ZipEntryStream zip(full, "doc.kml");
        constexpr std::size_t kPiece = 256 * 1024;
        while (written < bytes.size() && zip.Write({bytes.data() + written, kPiece}, error))
            written += kPiece;
        EXPECT_FALSE(zip.Finish(error));
    }
    EXPECT_EQ(error, "no space left on device");
    // Random bytes do not shrink: the file was full before a few more blocks than it holds.
    EXPECT_LT(written, (8u << 20));
}

}  // namespace
}  // namespace kvd
