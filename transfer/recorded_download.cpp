#include "transfer/recorded_download.h"

#include <algorithm>
#include <span>

#include "common/path_text.h"

namespace kvd {

int32_t RecordedDownload::Complete(void* context, const uint8_t* data, int32_t size,
                                   const char* folder, const char* fileName) {
    auto& download = *static_cast<RecordedDownload*>(context);
    if (download.onArrived) download.onArrived();
    const int32_t result = LogSaver::Complete(download.saver, data, size, folder, fileName);
    if (download.record == nullptr || download.saver->Logs().empty()) return result;
    // A log saved in some formats only is noted in those: the others are still to be saved.
    const SavedLog& log = download.saver->Logs().back();
    if (log.result != SaveResult::Converted) return result;
    // Which files came from this log, so that a later conversion of it knows them.
    std::vector<SavedFile> files;
    for (std::size_t k = 0; k < log.written.size() && k < log.writtenHashes.size(); ++k) {
        SavedFile file{PathToUtf8(log.written[k].filename()), log.writtenHashes[k]};
        // As the folder shows it now, so that a later look can tell it is still there as written.
        StampSavedFile(log.written[k].parent_path(), file);
        files.push_back(std::move(file));
    }
    const std::span<const uint8_t> bytes(data, static_cast<std::size_t>(std::max(size, 0)));
    // What the list shows of the log from now on without downloading it again; read in the
    // zone its documents were written in.
    std::string error;
    const std::optional<TripSummary> trip =
        SummarizeTrip(bytes, download.saver->Options().locale.zone, error);
    error.clear();
    if (!download.record->Add(fileName, bytes, error, log.savedAs, files,
                              trip ? &*trip : nullptr)) {
        if (download.onRecordError) download.onRecordError(error);
        download.recordErrors.push_back(error);
    }
    return result;
}

}  // namespace kvd
