/*
 * Supports -o -, where one converted log is written to standard output. The run is first checked
 * to name one log in one format that may go there, and standard output is set up to pass raw
 * bytes. The conversion can then be written into a ScratchFolder under the system's temporary
 * folder, and CopyToStandardOutput streams the finished file out. The folder and everything in it
 * are removed when the ScratchFolder is destroyed.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/system_text.h"
#include "gpslog/output_formats.h"

namespace kvd::cli {

bool OutputIsStandardOutput(const ParsedOptions& options) {
    // True only for the value "-". When --output was not given, the empty optional compares
    // unequal.
    return options.Value("output") == std::optional<std::string>("-");
}

std::string CheckStandardOutputRun(std::size_t logs, const OutputFormats& formats) {
    if (logs != 1) return "-o - takes exactly one log";
    const auto chosen = ChosenFormats(formats);
    // The run passes only if exactly one format was chosen and its table entry allows standard
    // output.
    if (chosen.size() == 1 && chosen.front()->toStandardOutput) return {};
    // Every format that could go there, from the table, and what was asked instead.
    return "-o - takes one format (" + StandardOutputFormatNames() + "), not " +
           OutputFormatsText(formats);
}

void PrepareStandardOutput() {
#ifdef _WIN32
    // A line feed must not become CR LF on its way out.
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // With SIGPIPE ignored, a reader that closes early makes the write fail with EPIPE instead of
    // ending the program. main then turns that failure into the broken-pipe status.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

ScratchFolder::~ScratchFolder() {
    std::error_code code;
    // Any failure is reported through code and ignored, so a folder that cannot be removed is left
    // behind. A folder that was never made has an empty path and is skipped.
    if (!path_.empty()) std::filesystem::remove_all(path_, code);
}

bool ScratchFolder::Make(std::string& error) {
    std::error_code code;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(code);
    if (code) {
        error = "no temporary folder: " + code.message();
        return false;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Each name is a random number below 10^12. create_directory returns false with no error when
    // the name already exists, so that case tries another name, up to 100 times. Any real error
    // stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            temp / ("kvd2730-cli-" + std::to_string(random() % 1000000000000ull));
        if (std::filesystem::create_directory(candidate, code)) {
            path_ = candidate;
            return true;
        }
        if (code) {
            error = "cannot make a temporary folder in " + temp.string() + ": " + code.message();
            return false;
        }
    }
    error = "no free name for a temporary folder in " + temp.string();
    return false;
}

bool CopyToStandardOutput(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the converted log back";
        return false;
    }
    std::vector<char> chunk(1 << 16);
    // errno is cleared so that a cause reported below comes from these writes.
    errno = 0;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got != 0 && std::fwrite(chunk.data(), 1, got, stdout) != got) break;
    }
    // The loop ends at end of file, on a read error or on a short fwrite. Only end of file without
    // a read error means the whole file was read.
    const bool readWhole = in.eof() && !in.bad();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int cause = errno;
        error = "cannot write to standard output";
        if (cause != 0) error += ": " + ErrnoText(cause);
        // Said here with its cause; the check at exit need not say it again.
        std::clearerr(stdout);
        return false;
    }
    if (!readWhole) {
        error = "cannot read the converted log back";
        return false;
    }
    return true;
}

}  // namespace kvd::cli
