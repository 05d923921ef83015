// Port names as Windows users write them: every spelling of a COM port opens the same device
// path, and that path is shown back by its COM name.
#include "devicelink/port_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace kvd {
namespace {

TEST(PortName, EverySpellingOfAComPortOpensItsDevicePath) {
    struct Spelling {
        const char* typed;
        std::optional<int32_t> number;
        const char* opened;  // by WindowsPortPath
    };
    const Spelling cases[] = {
        {"COM10", 10, "\\\\.\\COM10"},  // above 9 only the device path opens
        {"com12", 12, "\\\\.\\COM12"},
        {"Com3", 3, "\\\\.\\COM3"},
        {"COM1", 1, "\\\\.\\COM1"},
        {"COM12:", 12, "\\\\.\\COM12"},
        {"\\\\.\\COM10", 10, "\\\\.\\COM10"},
        {"\\\\.\\com10", 10, "\\\\.\\COM10"},
        {"//./COM7", 7, "\\\\.\\COM7"},
        {"COM65535", 65535, "\\\\.\\COM65535"},
        // Not a COM port by itself: passed on as typed, so the open says what is wrong.
        {"COM65536", std::nullopt, "COM65536"},
        {"COM0", std::nullopt, "COM0"},
        {"COM012", std::nullopt, "COM012"},
        {"COM", std::nullopt, "COM"},
        {"COM1x", std::nullopt, "COM1x"},
        {"COM 5", std::nullopt, "COM 5"},
        {"USB Serial Device (COM12)", std::nullopt, "USB Serial Device (COM12)"},
        {"\\\\?\\COM5", std::nullopt, "\\\\?\\COM5"},
        {"\\\\.\\CNCA0", std::nullopt, "\\\\.\\CNCA0"},
        {"/dev/ttyACM0", std::nullopt, "/dev/ttyACM0"},
        {"", std::nullopt, ""},
    };
    for (const Spelling& c : cases) {
        EXPECT_EQ(ComPortNumber(c.typed), c.number) << c.typed;
        EXPECT_EQ(WindowsPortPath(c.typed), c.opened) << c.typed;
    }
}

TEST(PortName, DevicePathsAreShownByTheirComName) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\\\.\\COM12", "COM12"},        {"\\\\.\\COM5", "COM5"},          {"COM5", "COM5"},
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"}, {"/dev/ttyACM0", "/dev/ttyACM0"},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(ShownPortName(path), shown) << path;
}

TEST(PortName, ThisPlatformOpensWhatTheUserNamed) {
#ifdef _WIN32
    EXPECT_EQ(PortPathFromName("com12"), "\\\\.\\COM12");
#else
    EXPECT_EQ(PortPathFromName("com12"), "com12");
#endif
    EXPECT_EQ(PortPathFromName("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

}  // namespace
}  // namespace kvd
