/*
 * Turns a log's bytes into a GPX file: ConvertLogToDocument opens the log, reports progress, obeys
 * the cancel request and commits the file, and it calls WriteGpx only to write the document as
 * UTF-8 text.
 */
#include "common/path_text.h"
#include "common/text_sink.h"
#include "gpslog/document_file.h"
#include "gpslog/gpx_document.h"

namespace kvd {
namespace {

// Typical UTF-8 bytes of one fix in the document: its track point with the extension.
constexpr uint64_t kGpxBytesPerFix = 240;

bool WriteGpx(const GpsLogImage& log, const std::filesystem::path& path, ByteSink& sink,
              std::string& error) {
    TextSink out(sink, TextEncoding::Utf8);
    // The document is named after the output file's stem, so "trip.gpx" names it "trip".
    WriteGpxDocument(log, PathToUtf8(path.stem()), out);
    return out.Finish(error);
}

}  // namespace

std::filesystem::path GpxPathFor(const std::string& folder, const std::string& fileName) {
    return DocumentPathFor(folder, fileName, ".gpx");
}

FileConversion ConvertLogToGpxFile(std::span<const uint8_t> data, const std::string& folder,
                                   const std::string& fileName, const ConversionWatch& watch,
                                   const ExistingFileDecision& sameAsExisting,
                                   const DocumentLocale& locale) {
    // The 240 bytes per fix feed only the progress estimate: 1000 fixes expect about 240 000 bytes
    // plus the header allowance.
    return ConvertLogToDocument(data, folder, fileName, {".gpx", kGpxBytesPerFix, WriteGpx}, watch,
                                sameAsExisting, locale);
}

}  // namespace kvd
