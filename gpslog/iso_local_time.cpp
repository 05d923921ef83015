/*
 * Writes each instant as its local date and time through one fixed format, then appends a zone
 * suffix kept in suffix_ from call to call.
 */
#include "gpslog/iso_local_time.h"

#include "common/text_sink.h"
#include "gpslog/print_format.h"

namespace kvd {

void IsoLocalTimeWriter::WriteTo(TextSink& out, int64_t time) {
    static const PrintFormat kFields("%04d-%02d-%02dT%02d:%02d:%02d");
    const LocalTime local = cursor_.At(time);
    // A zero length marks the first call, when offset_ still holds only its default.
    if (suffixLength_ == 0 || local.utcOffsetSeconds != offset_) {
        suffixLength_ = ZoneSuffix(local.utcOffsetSeconds, suffix_).size();
        offset_ = local.utcOffsetSeconds;
    }
    const CalendarFields& f = local.fields;
    kFields.WriteTo(out, {f.year, f.month, f.day, f.hour, f.minute, f.second});
    out.Append(std::string_view(suffix_, suffixLength_));
}

}  // namespace kvd
