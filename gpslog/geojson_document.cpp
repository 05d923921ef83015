/*
 * Writes a log as a GeoJSON FeatureCollection holding one Feature. The trip facts are computed
 * first: they give the properties and, through their segment count, whether the geometry is null,
 * a LineString or a MultiLineString. A second pass through TrackSegmenter writes the coordinates.
 * AppendJsonString escapes the name, and WriteGeoJson hands the whole document to
 * ConvertLogToDocument.
 */
#include "gpslog/geojson_document.h"

#include "common/path_text.h"
#include "common/text_sink.h"
#include "gpslog/document_file.h"
#include "gpslog/print_format.h"
#include "gpslog/trip_facts.h"

namespace kvd {
namespace {

// Typical bytes of one position: "[139.767125,35.681236],\n".
constexpr uint64_t kGeoJsonBytesPerFix = 25;

// The trip's facts as the feature's properties, each a JSON member after a comma.
void WriteTripProperties(const GpsLogImage& log, TextSink& out, const TripFacts& facts) {
    // Start and end are JSON strings holding ISO local times in the log's zone.
    out.Append(",\"start\":\"");
    out.Append(IsoLocalTimeText(facts.start, log.Zone()));
    out.Append("\",\"end\":\"");
    out.Append(IsoLocalTimeText(facts.end, log.Zone()));
    out.Append("\"");
    PrintFormat(
        ",\"duration_s\":%d,\"distance_m\":%.1f,\"moving_s\":%d,\"average_kmh\":%.2f,"
        "\"top_kmh\":%.2f,\"fixes\":%d,\"valid_fixes\":%d,\"segments\":%d,\"gaps\":%d")
        .WriteTo(out, {facts.DurationSeconds(), facts.distanceMetres, facts.movingSeconds,
                       facts.AverageSpeedKmh(), facts.topSpeedKmh,
                       static_cast<int64_t>(facts.fixes), static_cast<int64_t>(facts.validFixes),
                       static_cast<int64_t>(facts.segments), static_cast<int64_t>(facts.Gaps())});
}

// The positions of every segment, each segment a JSON array of positions; with one segment,
// that array alone (a LineString's coordinates).
void WriteSegments(const GpsLogImage& log, TextSink& out, bool severalSegments) {
    const PrintFormat position("[%.6f,%.6f]");
    TrackSegmenter segmenter(log.Interval());
    // Counts the positions written in the current segment. A LineString needs at least two
    // positions, so closeSegment repeats the only one of a single-fix segment.
    uint64_t inSegment = 0;
    double lastLongitude = 0.0;
    double lastLatitude = 0.0;
    const auto closeSegment = [&] {
        // For example, a lone fix closes as "[\n[139.767125,35.681236],\n[139.767125,35.681236]]".
        if (inSegment == 1) {
            out.Append(",\n");
            position.WriteTo(out, {lastLongitude, lastLatitude});
        }
        out.Append("]");
    };
    // With several segments, an outer array holds one inner array per segment.
    if (severalSegments) out.Append("[");
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        // None skips the fix and writes nothing. First opens the first array. NewSegment closes
        // the previous array and opens the next one after a comma. Same only adds the separator.
        switch (segmenter.Next(fix)) {
            case TrackSegmenter::Step::None:
                return;
            case TrackSegmenter::Step::First:
                out.Append("[\n");
                inSegment = 0;
                break;
            case TrackSegmenter::Step::NewSegment:
                closeSegment();
                out.Append(",\n[\n");
                inSegment = 0;
                break;
            case TrackSegmenter::Step::Same:
                out.Append(",\n");
                break;
        }
        // Longitude comes first, as GeoJSON positions require.
        position.WriteTo(out, {fix.longitude, fix.latitude});
        lastLongitude = fix.longitude;
        lastLatitude = fix.latitude;
        ++inSegment;
    });
    // Closes the last segment that is still open; the function is called only after the facts
    // counted at least one segment.
    closeSegment();
    if (severalSegments) out.Append("]");
}

bool WriteGeoJson(const GpsLogImage& log, const std::filesystem::path& path, ByteSink& sink,
                  std::string& error) {
    // UTF-8, the encoding GeoJSON requires.
    TextSink out(sink, TextEncoding::Utf8);
    WriteGeoJsonDocument(log, PathToUtf8(path.stem()), out);
    return out.Finish(error);
}

}  // namespace

// Copies plain bytes in runs and escapes only the quote, the backslash and control bytes below
// 0x20. Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as it is.
void AppendJsonString(TextSink& out, std::string_view text) {
    out.Append("\"");
    std::size_t plain = 0;  // start of the run not yet written
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c != '"' && c != '\\' && c >= 0x20) continue;
        // Flushes the plain run before the byte that needs escaping; plain then moves past that
        // byte.
        out.Append(text.substr(plain, k - plain));
        plain = k + 1;
        switch (c) {
            case '"':
                out.Append("\\\"");
                break;
            case '\\':
                out.Append("\\\\");
                break;
            case '\n':
                out.Append("\\n");
                break;
            case '\r':
                out.Append("\\r");
                break;
            case '\t':
                out.Append("\\t");
                break;
            default:
                // Below 0x20 the hexadecimal digits are decimal ones but for the last.
                out.Append(c < 0x10 ? "\\u000" : "\\u001");
                out.Append(static_cast<char32_t>("0123456789abcdef"[c & 0xF]));
        }
    }
    // Writes the run after the last escaped byte, or the whole text if nothing needed escaping.
    out.Append(text.substr(plain));
    out.Append("\"");
}

void WriteGeoJsonDocument(const GpsLogImage& log, std::string_view name, TextSink& out) {
    // Computed before writing anything, because the properties come first and the segment count
    // decides the geometry's type.
    const TripFacts facts = ComputeTripFacts(log);
    out.Append("{\"type\":\"FeatureCollection\",\"features\":[\n{\"type\":\"Feature\",");
    out.Append("\"properties\":{\"name\":");
    AppendJsonString(out, name);
    WriteTripProperties(log, out, facts);
    out.Append("},\n\"geometry\":");
    // With no segment, the geometry is null, which GeoJSON allows for a feature without a
    // location.
    if (facts.segments == 0) {
        out.Append("null}\n]}\n");
        return;
    }
    const bool several = facts.segments > 1;
    out.Append(several ? "{\"type\":\"MultiLineString\",\"coordinates\":"
                       : "{\"type\":\"LineString\",\"coordinates\":");
    WriteSegments(log, out, several);
    // Closes the geometry, the feature, the features array and the collection.
    out.Append("}}\n]}\n");
}

std::filesystem::path GeoJsonPathFor(const std::string& folder, const std::string& fileName) {
    return DocumentPathFor(folder, fileName, ".geojson");
}

FileConversion ConvertLogToGeoJsonFile(std::span<const uint8_t> data, const std::string& folder,
                                       const std::string& fileName, const ConversionWatch& watch,
                                       const ExistingFileDecision& sameAsExisting,
                                       const DocumentLocale& locale) {
    // The 25 bytes per fix serve only the progress estimate.
    return ConvertLogToDocument(data, folder, fileName,
                                {".geojson", kGeoJsonBytesPerFix, WriteGeoJson}, watch,
                                sameAsExisting, locale);
}

}  // namespace kvd
