/*
 * Converts raw log files already on the PC into the save folder and builds the result box. Target
 * reads the folder and formats from the start folder's settings, and FolderProblem checks the
 * folder and creates it. Run reads and saves each file through one shared LogSaver. Describe sums
 * Run's results up into a box text, detail lines and whether the folder is worth opening.
 */
#include "presenters/convert_files.h"

#include "common/path_text.h"
#include "presenters/desktop_texts.h"
#include "presenters/progress_run.h"
#include "transfer/default_paths.h"
#include "transfer/log_file.h"
#include "transfer/outcome_text.h"
#include "transfer/save_folder.h"

namespace kvd {

ConvertFiles::ConvertFiles(DesktopContext context) : context_(std::move(context)) {}

ConvertTarget ConvertFiles::Target() const {
    return {ReadSaveFolder(context_.startFolder), ReadSaveFormats(context_.startFolder)};
}

std::optional<std::string> ConvertFiles::FolderProblem(const ConvertTarget& target) const {
    // A folder that is unusable as named is reported before any attempt to create it; otherwise
    // the problem MakeSaveFolder returns, if any, is passed on.
    if (auto problem = SaveFolderProblem(target.folder, context_.language)) return problem;
    return MakeSaveFolder(target.folder, context_.language);
}

std::vector<ConvertedFile> ConvertFiles::Run(const std::vector<std::string>& files,
                                             const ConvertTarget& target,
                                             const CancelRequest& cancel, ProgressRun* run) const {
    const Phrase say(context_.language);
    // As the command line converts: the user's own raw log is still there, so one that cannot
    // be converted is not copied beside the converted files.
    SaveOptions options;
    options.folder = target.folder;
    options.formats = target.formats;
    options.locale.language = context_.language;
    options.keepUnconvertible = false;
    options.icons = context_.icons.get();
    options.cancel = &cancel;
    LogSaver saver(options);
    std::vector<ConvertedFile> results;
    const int count = static_cast<int>(files.size());
    // Cancel is checked before each file; the saver also gets it through the options.
    for (int index = 0; index < count && !cancel.IsRequested(); ++index) {
        ConvertedFile result;
        result.source = files[static_cast<std::size_t>(index)];
        const std::filesystem::path path = PathFromUtf8(result.source);
        const std::string name = PathToUtf8(path.filename());
        if (run != nullptr) {
            // For the second of five files, this adds " (2 / 5)".
            const std::string of =
                " (" + std::to_string(index + 1) + " / " + std::to_string(count) + ")";
            run->Notice(say("Converting " + name + of, name + " を変換しています" + of));
        }
        std::vector<uint8_t> bytes;
        // An unreadable file keeps a default log and its readError, yet still gets an entry, so
        // every file chosen before a cancel is reported.
        if (ReadLogFile(path, bytes, result.readError, context_.language))
            result.log = saver.Save(bytes, target.folder, name);
        results.push_back(std::move(result));
    }
    return results;
}

ConvertFiles::Box ConvertFiles::Describe(const std::vector<ConvertedFile>& results) const {
    const Phrase say(context_.language);
    std::vector<std::string> lines;
    std::vector<std::string> written;
    // Starts false when there are no results, so an empty run reads as nothing converted.
    bool allConverted = !results.empty();
    for (const ConvertedFile& file : results) {
        for (const auto& path : file.log.written)
            written.push_back("    " + PathToUtf8(path.filename()));
        if (!file.Succeeded()) allConverted = false;
        // Each file gives at most one outcome line, chosen in this order, plus any warning after
        // it.
        if (!file.readError.empty()) {
            lines.push_back(say.With(
                say(file.source + " could not be read", file.source + " を読み込めませんでした"),
                file.readError));
        } else if (file.log.result == SaveResult::NotSaved) {
            lines.push_back(say.With(say(file.source + " could not be converted",
                                         file.source + " を変換できませんでした"),
                                     file.log.conversionError));
        } else if (const std::string what = DescribeSavedLog(file.log, context_.language);
                   !what.empty()) {
            lines.push_back(what);
        }
        if (const std::string warning = DescribeLogWarning(file.log, context_.language);
            !warning.empty())
            lines.push_back(warning);
    }
    // The names of the written files come after all failure and outcome lines, under one heading.
    if (!written.empty()) {
        lines.emplace_back(Say(kTextFilesWritten, context_.language));
        lines.insert(lines.end(), written.begin(), written.end());
    }
    Box box;
    // All files succeeding gives Ok, and none written gives Nothing; any other mix, such as one of
    // three failing, gives Error.
    box.text = std::string(Say(allConverted      ? kTextConvertOk
                               : written.empty() ? kTextConvertNothing
                                                 : kTextConvertError,
                               context_.language));
    for (const std::string& line : lines) box.detail += (box.detail.empty() ? "" : "\n") + line;
    box.offerFolder = !written.empty();
    return box;
}

}  // namespace kvd
