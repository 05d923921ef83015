/*
 * Defines the options that may come before or after any command, and checks them. main parses
 * these options before the command name and copies across the ones given after it with
 * TakeGlobalOptions. It then calls CheckGlobalOptions before the command runs, and the command
 * reads the time-out through TimeoutMs.
 */
#include "cli/global_options.h"

#include <algorithm>
#include <cstdlib>

#include "devicelink/devicelink.h"

namespace kvd::cli {
namespace {

// This is the upper bound of --timeout: ten minutes, in milliseconds.
constexpr long kLongestTimeoutMs = 600000;

const std::string kTimeoutHelp =
    "longest wait for any byte from the device (default " + std::to_string(kDefaultTimeoutMs) + ")";

const OptionSpec kGlobalOptions[] = {
    {"port", 'p', "PATH", "the device's port, such as /dev/ttyACM0 or COM12 (default: find it)"},
    {"timeout", 0, "MS", kTimeoutHelp},
    {"offline", 0, "", "do not check the icon servers; use the fallback icons"},
    {"simulate", 0, "", "work with a built-in virtual device instead of a real one"},
    {"verbose", 'v', "", "show the device's replies on standard error"},
    {"help", 'h', "", "show this help, or a command's help after its name"},
    {"version", 0, "", "show the program's version"},
};

std::optional<long> ParseTimeout(const std::string& text) {
    // Only digits are allowed, at most seven of them, so strtol sees no sign or space and cannot
    // overflow. "0600000" passes and parses as 600000, while "1e3" and "-5" are refused.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 7) {
        return std::nullopt;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Zero is refused here, as is anything above the bound, such as "9999999".
    if (value < 1 || value > kLongestTimeoutMs) return std::nullopt;
    return value;
}

}  // namespace

std::span<const OptionSpec> GlobalOptions() { return kGlobalOptions; }

std::vector<OptionSpec> WithGlobalOptions(std::span<const OptionSpec> own) {
    std::vector<OptionSpec> all(own.begin(), own.end());
    for (const OptionSpec& global : kGlobalOptions) {
        // If a command defines an option with the same long name, it shadows the global one, and
        // the global one is left out.
        const bool defined = std::any_of(own.begin(), own.end(), [&](const OptionSpec& o) {
            return o.longName == global.longName;
        });
        if (!defined) all.push_back(global);
    }
    return all;
}

// Only the global names are looked at. A value given after the command replaces one given before
// it, and a flag is added to those already set.
void TakeGlobalOptions(const ParsedOptions& afterCommand, ParsedOptions& global) {
    for (const OptionSpec& option : kGlobalOptions) {
        const std::string name(option.longName);
        if (afterCommand.flags.contains(name)) global.flags.insert(name);
        if (const auto value = afterCommand.Value(name)) global.values[name] = *value;
    }
}

std::string CheckGlobalOptions(const ParsedOptions& global) {
    if (const auto timeout = global.Value("timeout"); timeout && !ParseTimeout(*timeout)) {
        return "--timeout takes milliseconds from 1 to " + std::to_string(kLongestTimeoutMs) +
               " (not '" + *timeout + "')";
    }
    const auto port = global.Value("port");
    if (port && port->empty()) return "--port needs the path of a port";
    if (port && global.Has("simulate")) return "--simulate and --port cannot be used together";
    return {};
}

int32_t TimeoutMs(const ParsedOptions& global) {
    const auto timeout = global.Value("timeout");
    if (!timeout) return kDefaultTimeoutMs;
    // Text that ParseTimeout refuses falls back to the default here. On main's path,
    // CheckGlobalOptions has already turned such text into a usage error.
    return static_cast<int32_t>(ParseTimeout(*timeout).value_or(kDefaultTimeoutMs));
}

}  // namespace kvd::cli
