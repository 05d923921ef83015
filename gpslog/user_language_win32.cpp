/*
 * Reads the user's default Windows language identifier.
 */
#include <windows.h>

#include "gpslog/message_catalogue.h"

namespace kvd {

uint16_t ReadUserDefaultLangId() { return static_cast<uint16_t>(GetUserDefaultLangID()); }

}  // namespace kvd
