// kvd2730-cli update-gps / update-voice: uploads a data file to the device.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/progress_display.h"
#include "cli/terminal_question.h"
#include "gpslog/message_catalogue.h"

namespace kvd::cli {
namespace {

// Option table shared by update-gps and update-voice.
constexpr OptionSpec kUpdateOptions[] = {
    {"yes", 'y', "", "upload without asking (needed when no terminal can ask)"},
    {"help", 'h', "", "show this help"},
};

// NoTerminal is kept apart from Refused, because RunUpdate treats it as a usage error, not a no.
enum class Consent { Given, Refused, NoTerminal };

// The upload replaces what the device holds: a person says yes to it, twice for a file whose
// extension is not the one the device keeps that data under.
Consent AskConsent(const UploadFacts& facts, const ParsedOptions& options, const char* action) {
    // With --yes no question is asked; an unusual extension only adds a note on standard error.
    if (options.Has("yes")) {
        if (!facts.usualExtension)
            std::fprintf(stderr, "kvd2730-cli %s: note: %s does not end in %s\n", action,
                         facts.path.c_str(), std::string(UploadExtension(facts.kind)).c_str());
        return Consent::Given;
    }
    // With no terminal to ask on, the upload cannot get consent.
    if (!OnTerminal()) return Consent::NoTerminal;
    if (!AskYesNo(UploadQuestion(facts, kLangIdEnglishUs))) return Consent::Refused;
    // The extension question is asked only after a yes to the first one.
    if (!facts.usualExtension && !AskYesNo(UnusualExtensionQuestion(facts, kLangIdEnglishUs)))
        return Consent::Refused;
    return Consent::Given;
}

int RunUpdate(const ParsedOptions& global, const ParsedOptions& options, UploadKind kind,
              const char* action) {
    // Exactly one file is needed: none, or two or more, is a usage error.
    if (options.positionals.size() != 1) {
        std::fprintf(stderr, "kvd2730-cli %s: name one file to upload\n", action);
        return kExitUsage;
    }
    const std::string& path = options.positionals.front();
    // A file the device cannot use is refused before the device is told to expect one.
    UploadFacts facts;
    // DescribeUpload fills facts, which AskConsent uses, before any question is asked or the
    // device is opened.
    if (const OperationReport checked = DescribeUpload(kind, path, facts); !checked.Succeeded()) {
        std::fprintf(stderr, "kvd2730-cli %s: %s: %s\n", action, path.c_str(),
                     DescribeFailure(checked, {}, kLangIdEnglishUs).c_str());
        return kExitUsage;
    }
    switch (AskConsent(facts, options, action)) {
        case Consent::Given:
            break;
        case Consent::Refused:
            std::fputs("nothing sent\n", stderr);
            // A "no" is not an error: the run exits with kExitOk and nothing sent.
            return kExitOk;
        case Consent::NoTerminal:
            std::fprintf(stderr, "kvd2730-cli %s: no terminal to ask on: add --yes to upload\n",
                         action);
            return kExitUsage;
    }
    InstallInterruptHandler();
    DeviceSession session;
    if (!session.Open(global)) return kExitFailure;
    ProgressDisplay progress(stderr);
    // The progress callback and its context go on the session's settings, so progress must stay
    // alive until SendUpdateFile returns, as it does here.
    session.Settings().progress = ProgressDisplay::Report;
    session.Settings().progressContext = &progress;
    const OperationReport report = SendUpdateFile(session.Settings(), UploadCommand(kind), path);
    progress.Finish(report.Succeeded());
    if (!report.Succeeded()) return session.ReportFailure(report, action);
    std::printf("uploaded %s\n", path.c_str());
    return kExitOk;
}

}  // namespace

std::span<const OptionSpec> UpdateOptions() { return kUpdateOptions; }

int RunUpdateGps(const ParsedOptions& global, const ParsedOptions& options) {
    // The action name is both the subcommand's name in messages and the label passed to
    // ReportFailure.
    return RunUpdate(global, options, UploadKind::GpsPointData, "update-gps");
}

int RunUpdateVoice(const ParsedOptions& global, const ParsedOptions& options) {
    return RunUpdate(global, options, UploadKind::VoiceData, "update-voice");
}

}  // namespace kvd::cli
