// A failure in words the user understands: what happened, never how the protocol spells it.
//
//   const OperationReport report = DeleteSelectedFiles(settings, slots);
//   if (!report.Succeeded())
//       show(DescribeFailure(report, settings.port, language));
//   // e.g. "the device refused to delete slot 3 (status 2)"
//
// Sentences start in lower case and carry no final full stop (English), so that callers can
// put them after "delete: " or into a message box's details as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/log_saver.h"
#include "transfer/transfer_operations.h"

namespace kvd {

// Japanese for 0x0411, English otherwise. `port` names the port in the sentences about
// opening it (a Windows device path by its COM name). A failed slot command names the slot and its
// log; one the device refused is told with the status its reply carried, or as an empty slot where
// the list showed it so. With `withCommand` the command line and the device's reply are added in
// parentheses (for a verbose mode).
std::string DescribeFailure(const OperationReport& report, const std::string& port, uint16_t langId,
                            bool withCommand = false);

// A transfer that broke off and is asked for once more: the failure, then that it is.
std::string DescribeRetry(const OperationReport& failed, const std::string& port, uint16_t langId);

// A slot of a get that did not end saved: refused (empty, or a log the device would not
// send) or not received in two tries. Empty for a saved slot.
std::string DescribeSlotResult(const SlotResult& result, const std::string& port, uint16_t langId,
                               bool withCommand = false);

// One line each for the slots a delete that stopped had already deleted, the one it cannot
// tell, and those it never tried; logs named by `rows` where it holds them.
std::vector<std::string> DescribeDeleteProgress(const DeleteProgress& progress,
                                                const std::vector<RowEntry>& rows, uint16_t langId);

// What became of a log that was not simply converted: saved in some formats only, kept raw,
// not saved, cancelled. Empty for a log whose files were all written.
std::string DescribeSavedLog(const SavedLog& log, uint16_t langId);

// What the converted files of a log leave out, with the log's name; empty when nothing.
std::string DescribeLogWarning(const SavedLog& log, uint16_t langId);

}  // namespace kvd
