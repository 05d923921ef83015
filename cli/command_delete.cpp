// kvd2730-cli delete: deletes logs on the device.
#include <cstdio>
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/terminal_question.h"
#include "gpslog/message_catalogue.h"

namespace kvd::cli {
namespace {

constexpr OptionSpec kDeleteOptions[] = {
    {"yes", 'y', "", "delete without asking (needed when no terminal can ask)"},
    {"help", 'h', "", "show this help"},
};

// The question names each log as the device lists it now: a slot number alone is easy to
// get wrong, and what is deleted cannot be had back.
std::string DeleteQuestion(const std::set<int>& slots, const std::vector<RowEntry>& rows) {
    std::string list;
    for (const int slot : slots) {
        list += (list.empty() ? "" : ", ") + std::string("slot ") + std::to_string(slot);
        const RowEntry* row = static_cast<std::size_t>(slot) < rows.size()
                                  ? &rows[static_cast<std::size_t>(slot)]
                                  : nullptr;
        if (row == nullptr || row->invalid) {
            list += " (empty)";
        } else {
            list += " " + row->name;
            if (row->size >= 0) list += " (" + std::to_string(row->size) + " bytes)";
        }
    }
    return "delete " + list + " from the device?";
}

}  // namespace

std::span<const OptionSpec> DeleteOptions() { return kDeleteOptions; }

int RunDelete(const ParsedOptions& global, const ParsedOptions& options) {
    std::vector<int> slots;
    std::string error;
    if (!ParseSlots(options.positionals, slots, error) || slots.empty()) {
        std::fprintf(stderr, "kvd2730-cli delete: %s\n",
                     error.empty() ? "name the slots to delete" : error.c_str());
        return kExitUsage;
    }
    const std::set<int> unique(slots.begin(), slots.end());
    const bool ask = !options.Has("yes");
    if (ask && !OnTerminal()) {
        std::fputs("kvd2730-cli delete: no terminal to ask on: add --yes to delete\n", stderr);
        return kExitUsage;
    }
    // Ctrl-C at the question ends the program as it always does; after it, it stops the delete.
    if (!ask) InstallInterruptHandler();
    DeviceSession session;
    if (!session.Open(global)) return kExitFailure;
    if (ask) {
        std::vector<RowEntry> rows;
        if (const OperationReport listed = FetchLogList(session.Settings(), rows);
            !listed.Succeeded())
            return session.ReportFailure(listed, "delete");
        if (!AskYesNo(DeleteQuestion(unique, rows))) {
            std::fputs("nothing deleted\n", stderr);
            return kExitOk;
        }
        InstallInterruptHandler();
    }
    const OperationReport report = DeleteSelectedFiles(session.Settings(), slots);
    // Slots go in ascending order and the first failure stops the rest: the ones before it
    // are gone, whatever happened after.
    DeleteProgress progress = SplitDeleteProgress(report, slots);
    for (const int slot : progress.deleted) std::fprintf(stderr, "deleted slot %d\n", slot);
    if (report.Succeeded()) return kExitOk;
    const int exitCode = session.ReportFailure(report, "delete");
    progress.deleted.clear();  // said above, one line each
    for (const std::string& line : DescribeDeleteProgress(progress, {}, kLangIdEnglishUs))
        std::fprintf(stderr, "kvd2730-cli: delete: %s\n", line.c_str());
    // A slot the device refused (an empty one, as a rule) was given in error; the device did
    // not fail.
    return report.outcome.failure == CallFailure::Refused && !report.Cancelled() ? kExitItemFailed
                                                                                 : exitCode;
}

}  // namespace kvd::cli
