#include "gpslog/kml_track_document.h"

#include "common/path_text.h"
#include "common/text_sink.h"
#include "gpslog/document_file.h"
#include "gpslog/iso_local_time.h"
#include "gpslog/message_catalogue.h"
#include "gpslog/print_format.h"
#include "gpslog/xml_text.h"

namespace kvd {
namespace {

constexpr char kExtension[] = ".track.kml";

// Typical bytes of one fix: its when, its coord and its two array values.
constexpr uint64_t kKmlTrackBytesPerFix = 140;

// Elements in the order the KML 2.2 schema and its extension give them: the Document's name,
// its Schema, then its features; a Placemark's name, time, style, then its geometry.
constexpr std::string_view kOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
    "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document><name>";
// The arrays' names are the Schema's field names; the displayName is what a viewer shows.
constexpr std::string_view kSchemaOpen =
    "</name>\n<Schema id=\"fix\"><gx:SimpleArrayField name=\"speed\" type=\"float\"><displayName>";
constexpr std::string_view kSchemaMiddle =
    "</displayName></gx:SimpleArrayField><gx:SimpleArrayField name=\"course\" "
    "type=\"float\"><displayName>";
constexpr std::string_view kSchemaClose = "</displayName></gx:SimpleArrayField></Schema>\n";
constexpr std::string_view kGxTrackStyle =
    "</name><Style><LineStyle><color>ff0045ff</color><width>4</width></LineStyle></Style>";
constexpr std::string_view kGxTrackOpen = "<gx:Track>\n";
constexpr std::string_view kArraysOpen =
    "<ExtendedData><SchemaData schemaUrl=\"#fix\"><gx:SimpleArrayData name=\"speed\">\n";
constexpr std::string_view kArraysMiddle =
    "</gx:SimpleArrayData><gx:SimpleArrayData name=\"course\">\n";
constexpr std::string_view kGxTrackClose =
    "</gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track>";
constexpr std::string_view kTrackDocumentClose = "</Document></kml>\n";

constexpr MessagePair kSpeedName{"速度 (km/h)", "Speed (km/h)"};
constexpr MessagePair kCourseName{"進行方向 (度)", "Course (degrees)"};

bool HasPosition(const GpsFix& fix) { return fix.valid != 0; }

void WriteTrack(const GpsLogImage& log, TextSink& out) {
    IsoLocalTimeWriter time(log.Zone());
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (!HasPosition(fix)) return;
        out.Append("<when>");
        time.WriteTo(out, fix.time);
        out.Append("</when>\n");
    });
    const PrintFormat coord("<gx:coord>%.6f %.6f %d</gx:coord>\n");
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (HasPosition(fix)) coord.WriteTo(out, {fix.longitude, fix.latitude, fix.altitude});
    });
    // Every array has a value per coord, so a course the device did not know is an empty one.
    const PrintFormat speed("<gx:value>%.2f</gx:value>\n");
    const PrintFormat course("<gx:value>%.1f</gx:value>\n");
    out.Append(kArraysOpen);
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (HasPosition(fix)) speed.WriteTo(out, {fix.speed});
    });
    out.Append(kArraysMiddle);
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (!HasPosition(fix)) return;
        if (HasCourse(fix)) {
            course.WriteTo(out, {fix.direction});
        } else {
            out.Append("<gx:value></gx:value>\n");
        }
    });
}

// A placemark at each marked fix, named by its local time as the other documents name it. A
// fix without a position repeats the mark before it, and is left out.
void WriteMarks(const GpsLogImage& log, TextSink& out) {
    const PrintFormat localName(MessageText(MsgDateTimeFormat, log.Language()));
    const PrintFormat point(
        "</when></TimeStamp><Point><coordinates>%.6f,%.6f,%d</coordinates>"
        "</Point></Placemark>\n");
    IsoLocalTimeWriter time(log.Zone());
    LocalTimeCursor calendar(log.Zone());
    std::string nameText;
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        if (!HasPosition(fix) || fix.mark == 0) return;
        const CalendarFields f = calendar.At(fix.time).fields;
        nameText.clear();
        localName.AppendTo(nameText, {f.year, f.month, f.day, f.hour, f.minute, f.second});
        out.Append("<Placemark><name>");
        AppendEscapedText(out, nameText);
        out.Append("</name><TimeStamp><when>");
        time.WriteTo(out, fix.time);
        point.WriteTo(out, {fix.longitude, fix.latitude, fix.altitude});
    });
}

bool AnyPosition(const GpsLogImage& log) {
    bool any = false;
    log.ForEachFix([&](const GpsFix& fix, uint64_t) { any = any || HasPosition(fix); });
    return any;
}

bool WriteKmlTrack(const GpsLogImage& log, const std::filesystem::path& path, ByteSink& sink,
                   std::string& error) {
    // Named as the log: "trip.LOG" for trip.LOG.track.kml.
    std::string name = PathToUtf8(path.filename());
    name.resize(name.size() - std::string_view(kExtension).size());
    TextSink out(sink, TextEncoding::Utf8);
    WriteKmlTrackDocument(log, name, out);
    return out.Finish(error);
}

}  // namespace

void WriteKmlTrackDocument(const GpsLogImage& log, std::string_view name, TextSink& out) {
    out.Append(kOpen);
    AppendEscapedText(out, name);
    out.Append(kSchemaOpen);
    AppendEscapedText(out, Say(kSpeedName, log.Language()));
    out.Append(kSchemaMiddle);
    AppendEscapedText(out, Say(kCourseName, log.Language()));
    out.Append(kSchemaClose);
    out.Append("<Placemark><name>");
    AppendEscapedText(out, name);
    out.Append(kGxTrackStyle);
    // A track without a point is no geometry a reader takes: a log without a position gets a
    // placemark without one, as the classic KML does.
    if (AnyPosition(log)) {
        out.Append(kGxTrackOpen);
        WriteTrack(log, out);
        out.Append(kGxTrackClose);
    }
    out.Append("</Placemark>\n");
    WriteMarks(log, out);
    out.Append(kTrackDocumentClose);
}

std::filesystem::path KmlTrackPathFor(const std::string& folder, const std::string& fileName) {
    return DocumentPathFor(folder, fileName, kExtension);
}

FileConversion ConvertLogToKmlTrackFile(std::span<const uint8_t> data, const std::string& folder,
                                        const std::string& fileName, const ConversionWatch& watch,
                                        const ExistingFileDecision& sameAsExisting,
                                        const DocumentLocale& locale) {
    return ConvertLogToDocument(data, folder, fileName,
                                {kExtension, kKmlTrackBytesPerFix, WriteKmlTrack}, watch,
                                sameAsExisting, locale);
}

}  // namespace kvd
