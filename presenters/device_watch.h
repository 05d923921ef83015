// The start dialog's two short exchanges with the device it found: the identification that
// makes its buttons usable, and the once-a-second check that it is still there. Each waits
// at most 100 ms per byte; they run on the dialog's exchange thread, and `cancel` (null: none)
// ends one early.
#pragma once

#include <cstdint>
#include <string>

#include "common/cancel_request.h"

namespace kvd {

inline constexpr int32_t kWatchTimeoutMs = 100;

// "SetMode 1\n", then "GetGpsDataVersion\n", which must bring a reply text back.
bool IdentifyDevice(const std::string& portName, const CancelRequest* cancel = nullptr);

// "Echo KVD-2730\n".
bool CheckConnection(const std::string& portName, const CancelRequest* cancel = nullptr);

}  // namespace kvd
