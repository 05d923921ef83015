// "Convert files…": raw logs already on the PC (kept by `--keep-raw`, or by a get that could not
// convert them) written in the chosen formats into the save folder, through the same reader
// and saver as the command line's convert. Every file is said: what it became, or why not;
// one that fails never stops the others, and no file appears half-written.
//
//   ConvertFiles convert(context);
//   const ConvertTarget target = convert.Target();            // the save folder and formats
//   const auto results = convert.Run(files, target, cancel, &run);  // on a worker
//   const ConvertFiles::Box box = convert.Describe(results, target);
#pragma once

#include <string>
#include <vector>

#include "common/cancel_request.h"
#include "gpslog/message_catalogue.h"
#include "presenters/desktop_context.h"
#include "transfer/log_saver.h"

namespace kvd {

class ProgressRun;

inline constexpr MessagePair kTextConvertCommand{"ファイルを変換…", "Convert files…"};
inline constexpr MessagePair kTextConvertFilter{"GPSログ (*.LOG) |*.LOG||",
                                                "GPS log (*.LOG) |*.LOG||"};
inline constexpr MessagePair kTextConverting{"ファイルを変換しています…", "Converting files…"};
inline constexpr MessagePair kTextConvertOk{"ファイルを変換しました", "The files were converted"};
inline constexpr MessagePair kTextConvertError{"変換できなかったファイルがあります",
                                               "Some files could not be converted"};
inline constexpr MessagePair kTextConvertNothing{"ファイルを変換できませんでした",
                                                 "The files could not be converted"};

// Where the files go: the save folder and the formats the transfer window saves in.
struct ConvertTarget {
    std::string folder;  // UTF-8
    OutputFormats formats;
};

// What became of one file chosen.
struct ConvertedFile {
    std::string source;     // the file as chosen, UTF-8
    std::string readError;  // why it could not be read; then log says nothing
    SavedLog log;

    bool Succeeded() const { return readError.empty() && log.Succeeded(); }
};

class ConvertFiles {
  public:
    explicit ConvertFiles(DesktopContext context);

    // The save folder and formats as the settings hold them now.
    ConvertTarget Target() const;
    // Why nothing can be converted into the target's folder (made when missing); none when
    // all is well. Asked before the files are read.
    std::optional<std::string> FolderProblem(const ConvertTarget& target) const;

    // On a worker: each file read and saved in turn; the cancel request stops before the next
    // file and leaves no file of the one under way. `run`, when given, says which file it is on.
    std::vector<ConvertedFile> Run(const std::vector<std::string>& files,
                                   const ConvertTarget& target, const CancelRequest& cancel,
                                   ProgressRun* run = nullptr) const;

    // The result box: its text, the lines under it (each failure with its cause, then the
    // files written), and whether there is a folder worth opening.
    struct Box {
        std::string text;
        std::string detail;
        bool offerFolder = false;
    };
    Box Describe(const std::vector<ConvertedFile>& results) const;

  private:
    DesktopContext context_;
};

}  // namespace kvd
