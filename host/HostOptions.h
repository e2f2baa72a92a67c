#pragma once
// The command line of vantor-host.

#include <optional>
#include <string>

namespace VantorHost {

struct HostOptions {
  std::string stateFile;
  bool dryRun = false;
  // Without it, applying for real refuses to start in the machine's own
  // network namespace.
  bool applyInInitialNamespace = false;
  std::optional<double> runFor;  // seconds; none: until a signal
  std::string statusOut;
  std::string agentName = "Acl";
  std::string library;
  bool help = false;
};

// Parses argv; on a bad option returns none and sets `error`.
std::optional<HostOptions> parseHostOptions(int argc, char** argv, std::string* error);
const char* hostUsage();

}  // namespace VantorHost
