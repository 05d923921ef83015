// Instants written as ISO 8601 local times of a zone with that instant's offset,
// "2015-06-01T09:00:00+09:00", as the formats that carry a time per fix write them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpslog/local_time.h"

namespace kvd {

class TextSink;

// For many instants close together, as a log's fixes are: the zone and the calendar are asked
// again only where they may change (LocalTimeCursor).
class IsoLocalTimeWriter {
  public:
    explicit IsoLocalTimeWriter(const TimeZone& zone) : cursor_(zone) {}

    void WriteTo(TextSink& out, int64_t time);

  private:
    LocalTimeCursor cursor_;
    int32_t offset_ = 0;
    char suffix_[8] = {};
    std::size_t suffixLength_ = 0;  // 0: no suffix worked out yet
};

}  // namespace kvd
