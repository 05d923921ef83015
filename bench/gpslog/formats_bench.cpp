// Every output format of the table against the classic KML, in one process: a day's log
// (86,400 fixes at 1 s) converted to each, alternating, ROUNDS times, each a new file as a first
// conversion writes it. Prints a table of the median wall and CPU time of each, its file's size,
// and both as a share of the KML's.
// Usage: formats_bench [FIXES [ROUNDS [FOLDER]]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gpslog/gpslog.h"
#include "gpslog/log_format.h"
#include "gpslog/output_formats.h"
#include "run_timing.h"

namespace {

using bench::Measure;
using bench::Median;
using bench::Times;

struct Figures {
    const kvd::OutputFormatInfo* format;
    std::vector<double> wall;
    std::vector<double> cpu;
    uint64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto fixes = static_cast<uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 86400);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3])
                 : std::filesystem::temp_directory_path() / "kvd2730-formats-bench";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> log = kvd::MakeSyntheticTrip(2730, fixes, 1);
    kvd::OfflineIconReachability offline;
    const std::string where = folder.string();

    std::vector<Figures> figures;
    for (const kvd::OutputFormatInfo& format : kvd::OutputFormatTable())
        figures.push_back({&format, {}, {}, 0});
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        for (Figures& f : figures) {
            const std::filesystem::path file =
                folder / (std::string("DAY.LOG") + f.format->extension);
            std::error_code code;
            std::filesystem::remove(file, code);
            kvd::FileConversion result;
            const Times times = Measure(
                [&] { result = f.format->write(log, where, "DAY.LOG", offline, {}, {}, {}); });
            if (!result.Succeeded()) {
                std::fprintf(stderr, "formats_bench: %s: %s\n", f.format->name,
                             result.error.c_str());
                return 1;
            }
            f.bytes = std::filesystem::file_size(file);
            std::filesystem::remove(file, code);
            if (round < 0) continue;
            f.wall.push_back(times.wall);
            f.cpu.push_back(times.cpu);
        }
    }
    const Figures& kml = figures.front();  // the table's first: the classic KML
    const std::string heading = "median of " + std::to_string(rounds);
    std::printf("| %-10s | %9s | %9s | %11s | %11s | %11s |\n", "format", "wall s", "cpu s",
                "output MiB", "size of KML", "time of KML");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", "------------",
                "----------:", "----------:", "------------:", "------------:", "------------:");
    for (const Figures& f : figures) {
        std::printf("| %-10s | %9.3f | %9.3f | %11.2f | %10.1f%% | %10.1f%% |\n", f.format->name,
                    Median(f.wall), Median(f.cpu), static_cast<double>(f.bytes) / 1048576.0,
                    100.0 * static_cast<double>(f.bytes) / static_cast<double>(kml.bytes),
                    100.0 * Median(f.wall) / Median(kml.wall));
    }
    std::printf("%s; fixes: %u\n", heading.c_str(), fixes);
    std::error_code code;
    if (argc <= 3) std::filesystem::remove_all(folder, code);
    return 0;
}
