/*
 * Builds each message as one string that ends in a line feed, then hands it to a single write and
 * flush on standard error.
 */
#include "HostMessages.h"

#include <cstdio>

#include "zel/LogSink.h"

namespace VantorHost {

namespace {

// One write per line keeps lines of several processes apart.
void printLine(const std::string& line) {
  // The length comes from size(), so a NUL byte in the text would not cut the line short.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void printStateFileWarnings(const std::vector<StateFile::Warning>& warnings) {
  for (const StateFile::Warning& w : warnings) {
    printLine("vantor-host: warning: " + w.text() + "\n");
  }
}

void printApplyFailure(const std::string& problem, bool reload) {
  if (!reload) {
    printLine("vantor-host: " + problem + "\n");
    return;
  }
  printLine(Zel::logLinePrefix() + "reload: " + problem +
            " (not applied; the running state is kept)\n");
}

void printReloaded(const std::string& stateFile) {
  printLine(Zel::logLinePrefix() + "reloaded " + stateFile + "\n");
}

}  // namespace VantorHost
