#include <exception>
#include <span>
#include <thread>
#include <utility>

#include "gpslog/kml_block_pipe.h"
#include "gpslog/kml_document.h"
#include "gpslog/local_time.h"
#include "gpslog/message_catalogue.h"
#include "gpslog/print_format.h"
#include "gpslog/xml_text.h"

namespace kvd {
namespace {

// The fix placemark as parsed (the blank runs between its elements are not kept), its
// elements in the KML 2.2 schema's order. The detail is filled in straight after it, then
// the point and the end.
constexpr std::string_view kFixPlacemark =
    "<Placemark><name>%s</name><visibility>%d</visibility>"
    "<LookAt><longitude>%.6f</longitude><latitude>%.6f</latitude><altitude>%d</altitude>"
    "<heading>%d</heading><tilt>0.0009915095047460121</tilt><range>232.0314620165034</range>"
    "</LookAt>"
    "<TimeSpan><begin>%04d-%02d-%02dT%02d:%02d:%02d%s</begin>"
    "<end>%04d-%02d-%02dT%02d:%02d:%02d%s</end></TimeSpan>"
    "%s<ExtendedData>";
constexpr std::string_view kFixPlacemarkClose =
    "</ExtendedData><Point><coordinates>%.6f,%.6f,%d</coordinates></Point></Placemark>";

constexpr double kHeadingShownFromSpeed = 10.0;

std::string_view StyleReference(const GpsFix& fix) {
    if (fix.mark != 0) return "<styleUrl>#blue_dot</styleUrl>";
    if (fix.valid != 0) return "<styleUrl>#ylw_pushpin</styleUrl>";
    return "<styleUrl>#blue_pushpin</styleUrl>";  // a position repeated for an invalid block
}

// Begin and end may lie on either side of a change of clocks, so each carries its own suffix.
struct KmlTime {
    CalendarFields fields;
    char suffixBuffer[8] = {};
    std::size_t suffixLength = 0;

    std::string_view Suffix() const { return {suffixBuffer, suffixLength}; }
};

// Each fix's end is the next fix's begin, so one remembered answer halves the work; the
// suffix is written again only when the offset changes.
class LocalCalendarCache {
  public:
    explicit LocalCalendarCache(const TimeZone& zone) : cursor_(zone) {}

    const KmlTime& At(int64_t time) {
        if (!valid_ || time != time_) {
            const LocalTime local = cursor_.At(time);
            entry_.fields = local.fields;
            if (entry_.suffixLength == 0 || local.utcOffsetSeconds != offset_) {
                entry_.suffixLength =
                    ZoneSuffix(local.utcOffsetSeconds, entry_.suffixBuffer).size();
                offset_ = local.utcOffsetSeconds;
            }
            time_ = time;
            valid_ = true;
        }
        return entry_;
    }

  private:
    LocalTimeCursor cursor_;
    bool valid_ = false;
    int64_t time_ = 0;
    int32_t offset_ = 0;
    KmlTime entry_;
};

}  // namespace

int32_t FixVisibility(int32_t mark, uint64_t index, int32_t interval) {
    if (mark != 0) {
        return 1;  // KML's visibility is a boolean
    }
    if (interval <= 0 || interval > 60) {
        return 1;
    }
    const auto period = static_cast<uint64_t>(60 / interval);
    return index % period == 0 ? 1 : 0;
}

void FillTrackCoordinates(const GpsLogImage& log, KmlStream& out) {
    const PrintFormat line("%lf,%lf,%d\n");
    log.ForEachFix([&](const GpsFix& fix, uint64_t) {
        line.WriteTo(out.Out(), {fix.longitude, fix.latitude, fix.altitude});
    });
}

namespace {

// Logs from this length on are formatted on a second thread: for them, writing the file (the
// kernel's copy, the content hash) takes as long as formatting, and the two then overlap.
constexpr uint64_t kFixesWorthASecondThread = 16'384;
// The formatting thread's text buffer, small enough to stay in the cache until copied on.
constexpr std::size_t kFormattingBufferBytes = 64 * 1024;

// Every fix placemark of log into text, in fix order; the rest is skipped once stop() says so.
template <typename Stop>
void WriteFixPlacemarks(const GpsLogImage& log, TextSink& text, Stop&& stop) {
    const PrintFormat placemark(kFixPlacemark);
    const PrintFormat placemarkClose(kFixPlacemarkClose);
    const PrintFormat dateTime(MessageText(MsgDateTimeFormat, log.Language()));
    const PrintFormat detailWithHeading(MessageText(MsgKmlPointDetailWithHeading, log.Language()));
    const PrintFormat detailPlain(MessageText(MsgKmlPointDetail, log.Language()));
    LocalCalendarCache calendar(log.Zone());
    std::string nameText;
    std::string name;

    log.ForEachFix([&](const GpsFix& fix, uint64_t index) {
        if (stop()) return;
        const KmlTime beginTime = calendar.At(fix.time);
        const KmlTime& endTime = calendar.At(log.SpanEnd(fix.time));
        const CalendarFields& begin = beginTime.fields;
        const CalendarFields& end = endTime.fields;

        nameText.clear();
        dateTime.AppendTo(
            nameText, {begin.year, begin.month, begin.day, begin.hour, begin.minute, begin.second});
        name.clear();
        AppendEscapedText(name, nameText);

        // Toward zero; a direction that is no compass angle leaves the view facing north.
        const int64_t heading = HasCourse(fix) ? static_cast<int64_t>(fix.direction) : 0;
        placemark.WriteTo(text, {std::string_view(name),
                                 FixVisibility(fix.mark, index, log.Interval()),
                                 fix.longitude,
                                 fix.latitude,
                                 fix.altitude,
                                 heading,
                                 begin.year,
                                 begin.month,
                                 begin.day,
                                 begin.hour,
                                 begin.minute,
                                 begin.second,
                                 beginTime.Suffix(),
                                 end.year,
                                 end.month,
                                 end.day,
                                 end.hour,
                                 end.minute,
                                 end.second,
                                 endTime.Suffix(),
                                 StyleReference(fix)});
        if (fix.speed >= kHeadingShownFromSpeed) {
            detailWithHeading.WriteTo(
                text, {fix.speed, fix.direction, begin.year, begin.month, begin.day, begin.hour,
                       begin.minute, begin.second, fix.latitude, fix.longitude});
        } else {
            detailPlain.WriteTo(text, {fix.speed, begin.year, begin.month, begin.day, begin.hour,
                                       begin.minute, begin.second, fix.latitude, fix.longitude});
        }
        placemarkClose.WriteTo(text, {fix.longitude, fix.latitude, fix.altitude});
    });
}

// The formatting thread, stopped and joined however the writing ends.
class FormattingThread {
  public:
    FormattingThread(const GpsLogImage& log, KmlBlockPipe& pipe)
        : pipe_(pipe), thread_([this, &log] { Run(log); }) {}
    FormattingThread(const FormattingThread&) = delete;
    FormattingThread& operator=(const FormattingThread&) = delete;
    ~FormattingThread() {
        if (!thread_.joinable()) return;
        pipe_.Stop();
        thread_.join();
    }

    // Waits for the thread; what it threw is thrown here.
    void Join() {
        if (!thread_.joinable()) return;
        pipe_.Stop();  // a thread still formatting has no reader left
        thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

  private:
    void Run(const GpsLogImage& log) {
        try {
            TextSink text(pipe_, TextEncoding::Utf16Le, kFormattingBufferBytes);
            WriteFixPlacemarks(log, text, [this] { return pipe_.Stopped(); });
            std::string ignored;  // a stop is the writer's decision, and it knows its cause
            text.Finish(ignored);
        } catch (...) {
            failure_ = std::current_exception();
        }
        pipe_.Close();
    }

    KmlBlockPipe& pipe_;
    std::exception_ptr failure_;
    std::thread thread_;
};

void AppendFixPlacemarksAlongside(const GpsLogImage& log, KmlStream& out) {
    KmlBlockPipe pipe;
    FormattingThread formatting(log, pipe);
    for (std::span<const uint8_t> block = pipe.Take(); !block.empty(); block = pipe.Take()) {
        out.Encoded(block);
        pipe.Release();
        if (out.Failed()) break;
    }
    formatting.Join();
}

}  // namespace

void AppendFixPlacemarks(const GpsLogImage& log, KmlStream& out) {
    if (log.FixCount() >= kFixesWorthASecondThread) {
        AppendFixPlacemarksAlongside(log, out);
        return;
    }
    WriteFixPlacemarks(log, out.Out(), [] { return false; });
}

}  // namespace kvd
