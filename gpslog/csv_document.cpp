/*
 * Writes a log as CSV. WriteCsvDocument makes one pass over the fixes and builds each row from the
 * zone's local time and a few fixed formats appended to a UTF-8 sink. WriteCsv hands that to
 * ConvertLogToDocument, which owns the file, progress and cancel. The path goes unused, since a
 * CSV carries no name.
 */
#include "gpslog/csv_document.h"

#include "common/text_sink.h"
#include "gpslog/document_file.h"
#include "gpslog/iso_local_time.h"
#include "gpslog/print_format.h"

namespace kvd {
namespace {

// Typical bytes of one row: the time with its offset, the position, speed, course and flags.
constexpr uint64_t kCsvBytesPerFix = 70;

bool WriteCsv(const GpsLogImage& log, const std::filesystem::path& /*path*/, ByteSink& sink,
              std::string& error) {
    TextSink out(sink, TextEncoding::Utf8);
    WriteCsvDocument(log, out);
    return out.Finish(error);
}

}  // namespace

void WriteCsvDocument(const GpsLogImage& log, TextSink& out) {
    // The commas sit inside the formats, so the pieces join with no separators of their own:
    // time,lat,lon, then speed, course, then ",1,mark" and CR LF.
    const PrintFormat position(",%.6f,%.6f,");
    const PrintFormat speed("%.2f,");
    const PrintFormat course("%.1f");
    const PrintFormat flags(",%d,%d\r\n");
    IsoLocalTimeWriter time(log.Zone());
    out.Append(kCsvHeader);
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        time.WriteTo(out, fix.time);
        position.WriteTo(out, {fix.latitude, fix.longitude});
        // After the position's trailing comma this gives ",,0,0": empty kmh and course, valid 0,
        // mark 0, so the row still has seven columns.
        if (fix.valid == 0) {
            out.Append(",,0,0\r\n");
            return;
        }
        speed.WriteTo(out, {fix.speed});
        // A course past 360 is the device's "no value": left empty rather than guessed.
        if (HasCourse(fix)) course.WriteTo(out, {fix.direction});
        // The leading comma comes after the course, so a row without a course keeps its empty
        // column. Valid is written as 1 because only fixes with a position get here.
        flags.WriteTo(out, {1, fix.mark});
    });
}

std::filesystem::path CsvPathFor(const std::string& folder, const std::string& fileName) {
    return DocumentPathFor(folder, fileName, ".csv");
}

FileConversion ConvertLogToCsvFile(std::span<const uint8_t> data, const std::string& folder,
                                   const std::string& fileName, const ConversionWatch& watch,
                                   const ExistingFileDecision& sameAsExisting,
                                   const DocumentLocale& locale) {
    return ConvertLogToDocument(data, folder, fileName, {".csv", kCsvBytesPerFix, WriteCsv}, watch,
                                sameAsExisting, locale);
}

}  // namespace kvd
