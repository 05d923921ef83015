/*
 * This is the program's entry point. It parses the global options up to the command name and looks
 * the command up. It then parses the rest with the command's options plus the globals, merges the
 * globals given after the name, validates both sets and hands them to the command's runner. Help
 * and version are answered before the validation, so an invalid --timeout does not block them.
 * After the run, it flushes standard output and turns a failed write or a caught signal into the
 * exit status.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/program_arguments.h"
#include "common/system_text.h"
#include "gpslog/message_catalogue.h"

#ifndef KVD_VERSION
#define KVD_VERSION "unknown"
#endif

namespace kvd::cli {
namespace {

// Prints the mistake, a blank line and the usage text on standard error, and returns 2.
int UsageError(const std::string& where, const std::string& error, const std::string& usage) {
    std::fprintf(stderr, "%s: %s\n\n%s", where.c_str(), error.c_str(), usage.c_str());
    return kExitUsage;
}

int Run(const std::vector<std::string>& args) {
    std::string error;
    // StopAtPositional ends the global options at the first positional. The command name and
    // everything after it therefore land in positionals for the second parse.
    auto global = ParseOptions(args, GlobalOptions(), ParseMode::StopAtPositional, error);
    if (!global) return UsageError("kvd2730-cli", error, ProgramUsage());
    if (global->Has("version")) {
        std::printf("kvd2730-cli %s\n", KVD_VERSION);
        return kExitOk;
    }
    if (global->positionals.empty()) {
        const bool asked = global->Has("help");
        // With no command, the usage goes to standard output with status 0 if help was asked for.
        // Otherwise the same text goes to standard error as a usage error.
        std::fputs(ProgramUsage().c_str(), asked ? stdout : stderr);
        return asked ? kExitOk : kExitUsage;
    }
    const std::string& name = global->positionals.front();
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        return UsageError("kvd2730-cli", "unknown command '" + name + "'", ProgramUsage());
    }
    const std::string where = "kvd2730-cli " + name;
    const std::vector<std::string> rest(global->positionals.begin() + 1, global->positionals.end());
    const std::vector<OptionSpec> specs = WithGlobalOptions(command->options);
    const auto options = ParseOptions(rest, specs, ParseMode::Everywhere, error);
    if (!options) return UsageError(where, error, CommandUsage(*command));
    // From here on, global holds the globals from both sides of the name, so --help or --version
    // given after the command is seen below.
    TakeGlobalOptions(*options, *global);
    if (global->Has("help")) {
        std::fputs(CommandUsage(*command).c_str(), stdout);
        return kExitOk;
    }
    if (global->Has("version")) {
        std::printf("kvd2730-cli %s\n", KVD_VERSION);
        return kExitOk;
    }
    // The output check runs only when the global options passed, so only the first mistake is
    // reported.
    if (error = CheckGlobalOptions(*global); error.empty()) error = CheckOutputOption(*options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), error.c_str());
        return kExitUsage;
    }
    return command->run(*global, *options);
}

int ClosedPipeExitCode() {
#ifdef SIGPIPE
    return kExitSignalBase + SIGPIPE;
#else
    return kExitFailure;
#endif
}

}  // namespace
}  // namespace kvd::cli

int main(int argc, char** argv) {
    using namespace kvd::cli;
    int exitCode = Run(ProgramArguments(argc, argv));
    // What the command printed is its result: losing it (a full disk) is a failure.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int cause = errno;
        // Unless the reader took what it wanted and went (`list | head -1`): that ends the
        // tool quietly, with the status of a tool its broken pipe's signal ends.
        if (cause == EPIPE) return exitCode == kExitOk ? ClosedPipeExitCode() : exitCode;
        std::fprintf(stderr, "kvd2730-cli: cannot write to standard output%s%s\n",
                     cause != 0 ? ": " : "", cause != 0 ? kvd::ErrnoText(cause).c_str() : "");
        if (exitCode == kExitOk) exitCode = kExitFailure;
    }
    // A run the user stopped says so, as a shell does, whatever it had done before.
    if (const int signalNumber = InterruptSignal(); signalNumber != 0)
        exitCode = kExitSignalBase + signalNumber;
    return exitCode;
}
