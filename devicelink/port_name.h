// Port names as people write them. Windows shows a serial port as "COM12"; its file calls open
// ports above 9 only by the device path "\\.\COM12", which also works for every lower number.
// One rule turns what the user typed (the CLI's --port, KVD2730_PORTS) into the path the serial
// code opens, and the path back into the name shown to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvd {

// The number of a COM port named by itself: "COM12", "com12", "COM12:" or the device path
// "\\.\COM12" (any case, either slash); 1 to 65535, no leading zero. None for anything else,
// including a friendly name such as "USB Serial Device (COM12)".
std::optional<int32_t> ComPortNumber(std::string_view name);

// The device path Windows opens for a port named as above ("\\.\COM12"); any other name as given.
std::string WindowsPortPath(std::string_view name);

// What the serial code of this platform opens for a port the user named: WindowsPortPath on
// Windows; elsewhere the name as given (a device path such as /dev/ttyACM0).
std::string PortPathFromName(std::string_view name);

// A port as the user knows it: "\\.\COM12" shown as "COM12"; any other path as it is.
std::string ShownPortName(std::string_view path);

}  // namespace kvd
