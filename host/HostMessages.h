#pragma once
// What vantor-host tells on standard error about applying its state file.
//
// At start a refused file is one line "vantor-host: <file>: <path>: <problem>"
// (and the exit status 2). A reload (SIGHUP) may happen long after start, so
// its lines begin like the log lines, with the local time: one line naming
// the file reloaded, or one line telling why it was not applied. Warnings of
// an applied file are "vantor-host: warning: <file>: <path>: <problem>",
// at start and on every reload. Paths and the file's values are escaped
// (StateFile::messageText), so each message is one line.

#include <string>
#include <vector>

#include "statefile/StateFileWarning.h"

namespace VantorHost {

void printStateFileWarnings(const std::vector<StateFile::Warning>& warnings);
// `problem` is the whole message ("<file>: <path>: <problem>").
void printApplyFailure(const std::string& problem, bool reload);
void printReloaded(const std::string& stateFile);

}  // namespace VantorHost
