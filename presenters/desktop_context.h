// What the desktop program's presenters are handed instead of reading the process: the
// user's language and the folder the program was started in. A front end's main reads both
// once at start-up; tests make their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "gpslog/gpslog.h"
#include "gpslog/icon_reachability.h"
#include "gpslog/message_catalogue.h"

namespace kvd {

struct DesktopContext {
    uint16_t language = kLangIdEnglishUs;  // of every text the windows show
    // Where the program started: the settings file of an earlier version is looked for here,
    // and the choosers start here when nothing else is known.
    std::filesystem::path startFolder;
    // The icon servers' check, asked once for the program's run and shared by every get; none:
    // the bundled icons, no network.
    std::shared_ptr<IconReachability> icons;
    // The zone the windows show local times in: the PC's own unless a test pins one.
    TimeZone zone = {};

    // The user's language and the current folder of this process, now, and the icon check the
    // settings ask for.
    static DesktopContext OfThisProcess();
};

}  // namespace kvd
