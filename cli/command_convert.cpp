/*
 * Implements the convert command: each log file named on the command line is read, converted by a
 * LogSaver into the chosen formats, and each written file is reported on standard output, each
 * failure or warning on standard error. Format, zone and name options are all checked before any
 * file is read, so a usage mistake converts nothing. A run to standard output takes its own path
 * through a scratch folder and copies the written document out. Otherwise an OutputFolder creates
 * the target folder just before the first readable log and removes what it created if no file went
 * in.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/format_option.h"
#include "cli/progress_display.h"
#include "cli/standard_output.h"
#include "cli/zone_option.h"
#include "common/path_text.h"
#include "devicelink/devicelink.h"
#include "gpslog/gpslog.h"
#include "gpslog/message_catalogue.h"
#include "transfer/log_file.h"
#include "transfer/transfer.h"

namespace kvd::cli {
namespace {

// The table ConvertOptions hands out; the shared kFormatOption, kNameOption, kZoneOption and
// kUtcOption entries keep these options the same as in other commands.
constexpr OptionSpec kConvertOptions[] = {
    {"output", 'o', "DIR",
     "folder for the converted files (default: the current folder); - for standard output"},
    kFormatOption,
    kNameOption,
    kZoneOption,
    kUtcOption,
    {"offline", 0, "", "do not check the icon servers; use the fallback icons"},
    {"help", 'h', "", "show this help"},
};

// The output folder is made for the first log that goes into it, and taken away again when
// nothing went in after all, so that a run in which every input fails leaves no folder behind.
class OutputFolder {
  public:
    explicit OutputFolder(std::string folder) : folder_(std::move(folder)) {}
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    // The folders Make brought into being go, deepest first, unless a file went in.
    ~OutputFolder() {
        std::error_code code;
        if (!used_)
            for (const auto& path : made_)
                if (!std::filesystem::remove(path, code)) break;
    }

    bool Make(std::string& error) {
        // Later logs reuse the folder, and made_ is not filled a second time.
        if (ready_) return true;
        std::error_code code;
        auto path = PathFromUtf8(folder_);
        // Records each missing level from the target upward. For out/a/b where only out exists,
        // made_ gets out/a/b, then out/a. The walk stops at the first existing folder or at a
        // root, which has no relative part.
        for (; path.has_relative_path() && !std::filesystem::exists(path, code);
             path = path.parent_path())
            made_.push_back(path);
        // Messages are in English, whatever the user's language; error is left alone on success.
        const std::optional<std::string> problem = MakeSaveFolder(folder_, kLangIdEnglishUs);
        if (problem) error = *problem;
        ready_ = !problem;
        return ready_;
    }

    // Called once any file was written, so the destructor keeps the folder.
    void Used() { used_ = true; }

  private:
    std::string folder_;
    std::vector<std::filesystem::path> made_;
    bool ready_ = false;
    bool used_ = false;
};

}  // namespace

std::span<const OptionSpec> ConvertOptions() { return kConvertOptions; }

namespace {

// The one log given, converted to standard output: its document and nothing else there.
int ConvertToStandardOutput(const ParsedOptions& global, const std::string& logFile,
                            const OutputFormats& formats, bool nameByStart, const TimeZone& zone) {
    // A log that cannot be read counts as a failed item, not a failure of the run.
    std::string error;
    std::vector<uint8_t> bytes;
    if (!ReadLogFile(PathFromUtf8(logFile), bytes, error)) {
        std::fprintf(stderr, "%s: failed: %s\n", logFile.c_str(), error.c_str());
        return kExitItemFailed;
    }
    // The saver writes files, so the document is first written into a scratch folder and then
    // copied out.
    ScratchFolder scratch;
    if (!scratch.Make(error)) {
        std::fprintf(stderr, "kvd2730-cli convert: %s\n", error.c_str());
        return kExitFailure;
    }
    const auto icons = ChooseIconReachability(global.Has("offline"));
    SaveOptions saveOptions;
    saveOptions.folder = PathToUtf8(scratch.Path());
    saveOptions.formats = formats;
    saveOptions.nameByStart = nameByStart;  // the track takes its name from the file
    saveOptions.locale = {zone, ReadUserDefaultLangId()};
    // The log is the user's own file and is never replaced by a kept copy.
    saveOptions.keepUnconvertible = false;
    saveOptions.icons = icons.get();
    saveOptions.cancel = &InterruptRequest();
    LogSaver saver(saveOptions);
    // Installed just before Save, so Ctrl-C from here on sets the cancel request the saver polls.
    InstallInterruptHandler();
    const std::string name = PathToUtf8(PathFromUtf8(logFile).filename());
    const SavedLog& log = saver.Save(bytes, saveOptions.folder, name);
    if (log.result == SaveResult::Cancelled) {
        std::fputs("kvd2730-cli convert: cancelled\n", stderr);
        return kExitFailure;
    }
    // A save that claims success but wrote nothing is still a failure: there would be nothing to
    // copy.
    if (!log.Succeeded() || log.written.empty()) {
        std::fprintf(stderr, "%s: failed: %s\n", logFile.c_str(), log.conversionError.c_str());
        return kExitItemFailed;
    }
    if (!log.warning.empty())
        std::fprintf(stderr, "%s: warning: %s\n", logFile.c_str(), log.warning.c_str());
    // Only the first written file goes to standard output.
    if (!CopyToStandardOutput(log.written.front(), error)) {
        std::fprintf(stderr, "kvd2730-cli: %s\n", error.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

int RunConvert(const ParsedOptions& global, const ParsedOptions& options) {
    if (options.positionals.empty()) {
        std::fputs("kvd2730-cli convert: no log file given\n", stderr);
        return kExitUsage;
    }
    std::string error;
    // Each option error is a usage error, found before any log is read.
    const std::optional<OutputFormats> formats = ParseFormats(options.Value("format"), error);
    if (!formats) {
        std::fprintf(stderr, "kvd2730-cli convert: %s\n", error.c_str());
        return kExitUsage;
    }
    const std::optional<TimeZone> zone = ParseZoneOptions(options, error);
    if (!zone) {
        std::fprintf(stderr, "kvd2730-cli convert: %s\n", error.c_str());
        return kExitUsage;
    }
    const std::optional<bool> nameByStart = ParseNameByStart(options.Value("name"), error);
    if (!nameByStart) {
        std::fprintf(stderr, "kvd2730-cli convert: %s\n", error.c_str());
        return kExitUsage;
    }
    // CheckStandardOutputRun gives non-empty text when the number of logs and the formats don't
    // fit one document; on a fit only the first log is converted.
    if (OutputIsStandardOutput(options)) {
        if (const std::string mistake =
                CheckStandardOutputRun(options.positionals.size(), *formats);
            !mistake.empty()) {
            std::fprintf(stderr, "kvd2730-cli convert: %s\n", mistake.c_str());
            return kExitUsage;
        }
        PrepareStandardOutput();
        return ConvertToStandardOutput(global, options.positionals.front(), *formats, *nameByStart,
                                       *zone);
    }
    // Without -o, files go into the current folder.
    const std::string folder = options.Value("output").value_or(".");
    // The folder is checked before any log is read, so a bad folder fails the whole run with
    // kExitFailure.
    if (const auto problem = SaveFolderProblem(folder, kLangIdEnglishUs)) {
        std::fprintf(stderr, "kvd2730-cli convert: %s\n", problem->c_str());
        return kExitFailure;
    }
    const auto icons = ChooseIconReachability(global.Has("offline"));
    SaveOptions saveOptions;
    saveOptions.folder = folder;
    saveOptions.formats = *formats;
    saveOptions.nameByStart = *nameByStart;
    saveOptions.locale = {*zone, ReadUserDefaultLangId()};
    saveOptions.keepUnconvertible = false;  // the log is the user's own file, still there
    saveOptions.icons = icons.get();
    ProgressDisplay progress(stderr);
    // progress is declared before saver, so it outlives every callback through progressContext.
    saveOptions.progress = ProgressDisplay::ReportConversion;
    saveOptions.progressContext = &progress;
    saveOptions.cancel = &InterruptRequest();
    LogSaver saver(saveOptions);
    InstallInterruptHandler();
    OutputFolder output(folder);
    int exitCode = kExitOk;
    for (const std::string& logFile : options.positionals) {
        std::vector<uint8_t> bytes;
        // The folder is not made for a log that cannot be read; the run goes on with the next.
        if (!ReadLogFile(PathFromUtf8(logFile), bytes, error)) {
            std::fprintf(stderr, "%s: failed: %s\n", logFile.c_str(), error.c_str());
            exitCode = kExitItemFailed;
            continue;
        }
        // Made only after a successful read, so a run in which every read fails creates nothing.
        if (!output.Make(error)) {
            std::fprintf(stderr, "kvd2730-cli convert: %s\n", error.c_str());
            return kExitFailure;
        }
        const std::string name = PathToUtf8(PathFromUtf8(logFile).filename());
        const SavedLog& log = saver.Save(bytes, folder, name);
        progress.EndConversion();
        // Marked before the cancel check: files already written by a cancelled log keep their
        // folder.
        if (!log.written.empty()) output.Used();
        if (log.result == SaveResult::Cancelled) {
            std::fputs("kvd2730-cli convert: cancelled\n", stderr);
            return kExitFailure;
        }
        // Any result other than Converted is reported as a failed log, and the next one is tried.
        if (log.result != SaveResult::Converted) {
            std::fprintf(stderr, "%s: failed: %s\n", logFile.c_str(), log.conversionError.c_str());
            exitCode = kExitItemFailed;
            continue;
        }
        for (const auto& written : log.written)
            std::printf("%s -> %s\n", logFile.c_str(), PathToUtf8(written).c_str());
        // The other formats' files are written all the same; the log failed in these.
        for (const FormatFailure& failure : log.failedFormats) {
            std::fprintf(stderr, "%s: failed as %s: %s\n", logFile.c_str(), failure.format.c_str(),
                         failure.error.c_str());
            exitCode = kExitItemFailed;
        }
        // Written and counted as converted; the files say nothing of what they leave out.
        if (!log.warning.empty())
            std::fprintf(stderr, "%s: warning: %s\n", logFile.c_str(), log.warning.c_str());
    }
    // kExitOk only when every log and every format succeeded; warnings leave it unchanged.
    return exitCode;
}

}  // namespace kvd::cli
