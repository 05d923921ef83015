// KMZ against KML, side by side in one process: a day's log (86,400 fixes at 1 s) converted
// to each, alternating, ROUNDS times, each a new file as a first conversion writes it. Prints
// the median wall and CPU time of each and their ratio, and how much of the KMZ's time the zip
// alone takes (the KML file's bytes zipped from memory into nothing).
// Usage: kmz_bench [FIXES [ROUNDS [FOLDER]]]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpslog/gpslog.h"
#include "gpslog/log_format.h"
#include "gpslog/zip_stream.h"
#include "run_timing.h"

namespace {

using bench::Measure;
using bench::Median;
using bench::Times;

// Counts the bytes handed to it and drops them, so the zip timing covers CRC and deflate with no
// file writes. Write never fails.
class NullSink final : public kvd::ByteSink {
  public:
    bool Write(std::span<const uint8_t> bytes, std::string&) override {
        count += bytes.size();
        return true;
    }
    uint64_t count = 0;
};

// Raw deflate of bytes at a level, in the pieces the KML writer hands on; the deflated size.
uint64_t DeflateAtLevel(const std::vector<uint8_t>& bytes, int level) {
    z_stream stream{};
    // Negative window bits give raw deflate with no zlib header or trailer, the form a zip entry
    // stores.
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(64 * 1024);
    uint64_t produced = 0;
    constexpr std::size_t kPiece = 256 * 1024;
    // The <= lets empty input run once, so Z_FINISH is still issued. For 600 KiB, pieces start at
    // 0, 256 KiB and 512 KiB; the last one, since 512+256 >= 600, finishes the stream.
    for (std::size_t at = 0; at <= bytes.size(); at += kPiece) {
        const bool last = at + kPiece >= bytes.size();
        // zlib's next_in is not const-qualified; deflate only reads from it.
        stream.next_in = const_cast<Bytef*>(bytes.data() + at);
        stream.avail_in = static_cast<uInt>(std::min(kPiece, bytes.size() - at));
        int status = Z_OK;
        // The output buffer is refilled and its bytes counted, then dropped, while deflate fills
        // it completely or, on the last piece, until the stream ends.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            produced += out.size() - stream.avail_out;
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
        // Needed when the size is a multiple of the piece: for 512 KiB, at would become 512 KiB,
        // still <= size, and deflate would run again after Z_STREAM_END.
        if (last) break;
    }
    deflateEnd(&stream);
    return produced;
}

// Exits at once, so the scratch folder stays behind.
void Fail(const std::string& what) {
    std::fprintf(stderr, "kmz_bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // 86,400 fixes is a day at one fix a second.
    const auto fixes = static_cast<uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 86400);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3])
                 : std::filesystem::temp_directory_path() / "kvd2730-kmz-bench";
    std::filesystem::create_directories(folder);
    // Built once: every round converts the same bytes.
    const std::vector<uint8_t> log = kvd::MakeSyntheticTrip(2730, fixes, 1);
    kvd::OfflineIconReachability offline;
    const std::string where = folder.string();

    std::vector<double> kmlWall, kmlCpu, kmzWall, kmzCpu, zipWall, zipCpu;
    std::vector<uint8_t> kml;
    uint64_t kmzBytes = 0;
    // Both conversions run in every round, so slow drift falls on both alike.
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        std::error_code code;
        // Removed first so that each conversion writes a new file; the error code absorbs the
        // absence.
        std::filesystem::remove(folder / "DAY.LOG.kml", code);
        std::filesystem::remove(folder / "DAY.LOG.kmz", code);
        kvd::FileConversion result;
        const Times kmlTimes =
            Measure([&] { result = kvd::ConvertLogToKmlFile(log, where, "DAY.LOG", offline); });
        if (!result.Succeeded()) Fail(result.error);
        const Times kmzTimes =
            Measure([&] { result = kvd::ConvertLogToKmzFile(log, where, "DAY.LOG", offline); });
        if (!result.Succeeded()) Fail(result.error);
        // Read once, after the warm-up round: later rounds are taken to write the same KML and
        // KMZ.
        if (kml.empty()) {
            std::ifstream in(folder / "DAY.LOG.kml", std::ios::binary);
            kml.assign(std::istreambuf_iterator<char>(in), {});
            kmzBytes = std::filesystem::file_size(folder / "DAY.LOG.kmz");
        }
        NullSink nothing;
        std::string error;
        // The KML is zipped from memory in the writer's piece size, with no conversion around it.
        const Times zipTimes = Measure([&] {
            kvd::ZipEntryStream zip(nothing, "doc.kml");
            constexpr std::size_t kPiece = 256 * 1024;  // as the KML writer hands them on
            for (std::size_t at = 0; at < kml.size(); at += kPiece)
                if (!zip.Write({kml.data() + at, std::min(kPiece, kml.size() - at)}, error))
                    Fail(error);
            if (!zip.Finish(error)) Fail(error);
        });
        // The warm-up round's times are dropped.
        if (round < 0) continue;
        kmlWall.push_back(kmlTimes.wall), kmlCpu.push_back(kmlTimes.cpu);
        kmzWall.push_back(kmzTimes.wall), kmzCpu.push_back(kmzTimes.cpu);
        zipWall.push_back(zipTimes.wall), zipCpu.push_back(zipTimes.cpu);
    }
    const std::string heading = "median of " + std::to_string(rounds);
    std::printf("%-28s %9s %9s %11s\n", heading.c_str(), "wall s", "cpu s", "output MiB");
    std::printf("%-28s %9.3f %9.3f %11.1f\n", "KML file", Median(kmlWall), Median(kmlCpu),
                static_cast<double>(kml.size()) / 1048576.0);
    std::printf("%-28s %9.3f %9.3f %11.1f\n", "KMZ file", Median(kmzWall), Median(kmzCpu),
                static_cast<double>(kmzBytes) / 1048576.0);
    std::printf("%-28s %9.3f %9.3f\n", "zip of the KML from memory", Median(zipWall),
                Median(zipCpu));
    // A ratio of the medians, not the median of each round's ratio.
    std::printf("%-28s %9.3f %9.3f\n", "ratio KMZ/KML", Median(kmzWall) / Median(kmlWall),
                Median(kmzCpu) / Median(kmlCpu));
    // Where the zip's time goes: the CRC, and deflate at a few levels.
    std::vector<double> crcWall;
    for (int round = 0; round < rounds; ++round)
        crcWall.push_back(Measure([&] {
                              // volatile keeps the compiler from dropping a CRC whose result is
                              // never used.
                              volatile uLong crc =
                                  crc32(0, kml.data(), static_cast<uInt>(kml.size()));
                              (void)crc;
                          }).wall);
    std::printf("%-28s %9.3f\n", "CRC-32 of the KML", Median(crcWall));
    for (const int level : {1, 2, 3, 6}) {
        std::vector<double> wall;
        uint64_t size = 0;
        for (int round = 0; round < rounds; ++round)
            wall.push_back(Measure([&] { size = DeflateAtLevel(kml, level); }).wall);
        const std::string label = "deflate at level " + std::to_string(level);
        // The CPU column stays empty: only wall time is measured here.
        std::printf("%-28s %9.3f %9s %11.1f\n", label.c_str(), Median(wall), "",
                    static_cast<double>(size) / 1048576.0);
    }
    std::printf("fixes: %u; rounds: %d\n", fixes, rounds);
    std::error_code code;
    // Only the default temporary folder is removed; a folder given on the command line stays.
    if (argc <= 3) std::filesystem::remove_all(folder, code);
    return 0;
}
