/*
 * Holds the table of commands that main looks up by name, and builds the help text from that
 * table. The program's usage lists each command's name and summary in one aligned column, then the
 * global options and the exit statuses. A command's usage shows its own options, then the global
 * ones it does not define itself, both in one column. Commands() returns a span over a
 * function-local static array, so the pointer FindCommand returns stays valid for the whole run.
 * ParseSlots and CheckOutputOption are checks shared by main and the command runners.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>

#include "common/file_names.h"

namespace kvd::cli {
// The array is built once, on the first call, and its order is the order in which the program's
// usage lists the commands.
std::span<const Command> Commands() {
    // New commands go here, with their own command_<name>.cpp.
    static const std::array kCommands = {
        Command{"ports", "", "candidate ports, and which one answers as the device", PortsOptions(),
                RunPorts},
        Command{"list", "", "the device's 10 log slots: index, name, size", ListOptions(), RunList},
        Command{"get", "(SLOT... | --all)",
                "download logs and convert each to DIR/NAME.kml or the --format files",
                GetOptions(), RunGet},
        Command{"delete", "SLOT...", "delete logs on the device", DeleteOptions(), RunDelete},
        Command{"update-gps", "FILE", "upload a GPS point-data file (stored as gps.FPT)",
                UpdateOptions(), RunUpdateGps},
        Command{"update-voice", "FILE", "upload a voice-synthesis file (stored as voice.mem)",
                UpdateOptions(), RunUpdateVoice},
        Command{"convert", "LOGFILE...", "convert raw GPS log files into KML or the --format files",
                ConvertOptions(), RunConvert},
        Command{"info", "LOGFILE...",
                "what raw GPS log files hold: start, end, duration, distance, speeds",
                InfoOptions(), RunInfo},
    };
    return kCommands;
}

// This is a linear search by exact name. It returns nullptr for an unknown name, which main
// reports as a usage error.
const Command* FindCommand(std::string_view name) {
    const auto commands = Commands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

// Each argument must be exactly one digit, so "10", "-1" and "" all fail. The first bad argument
// stops the parse and leaves slots holding the ones already accepted. Repeats are kept as given:
// "3 3" gives {3, 3}.
bool ParseSlots(const std::vector<std::string>& arguments, std::vector<int>& slots,
                std::string& error) {
    for (const std::string& argument : arguments) {
        if (argument.size() != 1 || argument[0] < '0' || argument[0] > '9') {
            error = "'" + argument + "' is not a slot number (0 to 9)";
            return false;
        }
        // Digit characters are consecutive, so '7' - '0' gives 7.
        slots.push_back(argument[0] - '0');
    }
    return true;
}

std::string CheckOutputOption(const ParsedOptions& options) {
    const auto folder = options.Value("output");
    // Leaving out --output is not a mistake, and an empty string means there is nothing to report.
    if (!folder) return {};
    // An empty path would quietly stand for the current folder in one place and fail in another.
    if (folder->empty()) return "--output needs the path of a folder";
    // Otherwise the answer is whatever UnusableName returns for the folder, empty or not.
    return UnusableName(*folder);
}

std::string DescribeExitCodes() {
    return "    0  done\n"
           "    1  the device or the system failed; the work was not done\n"
           "    2  wrong options or arguments; nothing was done\n"
           "    3  some of the files or logs given failed; the others were done\n"
           "  130  stopped by Ctrl-C, whatever was done before it (SIGTERM 143, SIGHUP 129)\n";
}

std::string ProgramUsage() {
    std::size_t column = 0;
    // The widest name sets the column. Here that is "update-voice" at 12 characters, so every name
    // is padded to 14 and all summaries start at the same place.
    for (const Command& command : Commands()) column = std::max(column, command.name.size());
    std::string text =
        "Usage: kvd2730-cli [OPTIONS] COMMAND [ARGS] [OPTIONS]\n\n"
        "Works with the KVD-2730 GPS logger and its log files.\n"
        "Slots are numbered from 0, as the device numbers them.\n\nCommands:\n";
    for (const Command& command : Commands()) {
        std::string name(command.name);
        // Because column is the maximum, resize only pads with spaces and never cuts a name short.
        name.resize(column + 2, ' ');
        text += "  " + name + std::string(command.summary) + "\n";
    }
    text += "\nOptions, before or after the command:\n" + DescribeOptions(GlobalOptions());
    text += "\nExit status:\n" + DescribeExitCodes();
    text += "\nRun 'kvd2730-cli COMMAND --help' for a command's options.\n";
    return text;
}

std::string CommandUsage(const Command& command) {
    std::string usage = "Usage: kvd2730-cli " + std::string(command.name);
    if (!command.arguments.empty()) usage += " " + std::string(command.arguments);
    usage += " [OPTIONS]\n\n" + std::string(command.summary) + "\n\n";
    // The global options it does not define itself, in one column with its own.
    const std::vector<OptionSpec> all = WithGlobalOptions(command.options);
    // WithGlobalOptions keeps the command's own options first, in their order, and appends the
    // globals they lack. Everything past the count of own options is therefore a global.
    const std::span<const OptionSpec> globals = std::span(all).subspan(command.options.size());
    const std::size_t column = HelpColumn(all);
    usage += "Options:\n" + DescribeOptions(command.options, column);
    usage += "\nGlobal options:\n" + DescribeOptions(globals, column);
    return usage;
}

}  // namespace kvd::cli
