// Questions on the terminal before a step that cannot be undone (deleting logs, replacing the
// device's data). Only a person at a terminal can answer; a script has to say --yes.
#pragma once

#include <string>

namespace kvd::cli {

// Whether standard input and standard error are both a terminal.
bool OnTerminal();

// Writes the question and " [y/N] " to standard error and reads the answer from standard
// input; only y or yes goes on.
bool AskYesNo(const std::string& question);

}  // namespace kvd::cli
