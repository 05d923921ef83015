/*
 * Parses COM port names and converts between the form users type and the device path.
 * ComPortNumber strips an optional device prefix and a trailing colon, then needs "COM" in any
 * case followed by digits. WindowsPortPath and ShownPortName both build on it, so the same names
 * are accepted in each direction.
 */
#include "devicelink/port_name.h"

namespace kvd {
namespace {

constexpr int32_t kHighestComPort = 0xFFFF;

char PortLetterUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsPortSlash(char c) { return c == '\\' || c == '/'; }

// "\\.\" (or with forward slashes) before the name.
std::string_view WithoutDevicePrefix(std::string_view name) {
    if (name.size() >= 4 && IsPortSlash(name[0]) && IsPortSlash(name[1]) && name[2] == '.' &&
        IsPortSlash(name[3]))
        name.remove_prefix(4);
    return name;
}

}  // namespace

std::optional<int32_t> ComPortNumber(std::string_view name) {
    name = WithoutDevicePrefix(name);
    if (name.ends_with(':')) name.remove_suffix(1);
    // A length of at least 4 guarantees one digit, so digits.front() below always has a character
    // to read.
    if (name.size() < 4 || PortLetterUpper(name[0]) != 'C' || PortLetterUpper(name[1]) != 'O' ||
        PortLetterUpper(name[2]) != 'M')
        return std::nullopt;
    const std::string_view digits = name.substr(3);
    // Five digits cap the value at 99999, within int32. The zero check rejects "COM0" and "COM05".
    if (digits.size() > 5 || digits.front() == '0') return std::nullopt;
    int32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // "COM70000" passes the digit limit but exceeds 65535 here.
    if (number > kHighestComPort) return std::nullopt;
    return number;
}

std::string WindowsPortPath(std::string_view name) {
    const std::optional<int32_t> number = ComPortNumber(name);
    return number ? "\\\\.\\COM" + std::to_string(*number) : std::string(name);
}

std::string ShownPortName(std::string_view path) {
    // Only the backslash prefix is shortened: "\\.\COM12" becomes "COM12", while "//./COM3" is
    // shown as given even though ComPortNumber would accept it.
    if (!path.starts_with("\\\\.\\")) return std::string(path);
    const std::optional<int32_t> number = ComPortNumber(path);
    return number ? "COM" + std::to_string(*number) : std::string(path);
}

}  // namespace kvd
