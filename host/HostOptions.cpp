#include "HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace VantorHost {

const char* hostUsage() {
  return "usage: vantor-host --state FILE [--dry-run] [--apply-in-initial-namespace]\n"
         "                   [--run-for SECONDS] [--status-out FILE] [--name AGENT]\n"
         "                   [--library PATH]\n"
         "  --state FILE       seed the state database from a JSON state file\n"
         "                     (required; see docs/state-file.md)\n"
         "  --dry-run          print every restore text instead of applying it\n"
         "  --apply-in-initial-namespace\n"
         "                     apply even in the machine's own network namespace,\n"
         "                     replacing its iptables and ip6tables rule sets; without\n"
         "                     it, apply only under 'ip netns exec NAMESPACE'\n"
         "  --run-for SECONDS  stop that long after start-up has completed\n"
         "  --status-out FILE  write the agent's status entities as JSON when it\n"
         "                     stops and on SIGUSR1 (written whole, then renamed)\n"
         "  --name AGENT       the agent's name in the state database (Acl)\n"
         "  --library PATH     the agent library (the build's libvantor.so)\n"
         "signals:\n"
         "  SIGHUP             re-read the state file and apply the difference; a file\n"
         "                     that cannot be applied is reported and the running\n"
         "                     state is kept\n"
         "  SIGUSR1            write the status file (--status-out)\n"
         "  SIGTERM, SIGINT    write the status file and stop (the rules stay in the\n"
         "                     kernel)\n"
         "exit status:\n"
         "  0                  stopped cleanly\n"
         "  1                  the status file could not be written at stop\n"
         "  2                  not started: a bad option, a state file that cannot be\n"
         "                     applied, an unusable --status-out, the machine's own\n"
         "                     namespace without --apply-in-initial-namespace, or the\n"
         "                     agent library cannot be loaded\n"
         "environment:\n"
         "  VANTOR_TRACE       text traces on standard error, e.g. Acl/0-9\n"
         "                     (facilities Acl, Interface, StateFile, Zel, Zorbel, *)\n"
         "  VANTOR_TRACE_FILE  append the text traces to this file instead\n"
         "  VANTOR_PLUGIN_DIR  load the ACL plug-ins of its folder AclPlugin\n"
         "  TELLMARK_DISABLE   set (to any value): no ring-buffer trace file\n"
         "  TELLMARKDIR        the folder of the ring-buffer trace file; unset, the\n"
         "                     file goes to /run/tellmark (root) or /tmp/tellmark-<uid>\n";
}

std::optional<HostOptions> parseHostOptions(int argc, char** argv, std::string* error) {
  HostOptions o;
  o.library = VANTOR_LIBRARY_PATH;
  auto value = [&](int& i, const char* opt) -> const char* {
    if (i + 1 >= argc) {
      *error = std::string(opt) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--apply-in-initial-namespace") {
      o.applyInInitialNamespace = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--state" || a == "--status-out" || a == "--name" || a == "--library") {
      const char* v = value(i, a.c_str());
      if (!v) return std::nullopt;
      if (a == "--state") o.stateFile = v;
      if (a == "--status-out") o.statusOut = v;
      if (a == "--name") o.agentName = v;
      if (a == "--library") o.library = v;
    } else if (a == "--run-for") {
      const char* v = value(i, a.c_str());
      if (!v) return std::nullopt;
      char* end = nullptr;
      errno = 0;
      const double s = std::strtod(v, &end);
      if (errno || end == v || *end || !std::isfinite(s) || s < 0) {
        *error = std::string("--run-for takes a number of seconds, not '") + v + "'";
        return std::nullopt;
      }
      o.runFor = s;
    } else {
      *error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  if (o.stateFile.empty() && !o.help) {
    *error = "--state FILE is required";
    return std::nullopt;
  }
  if (o.agentName.empty()) {
    *error = "--name must not be empty";
    return std::nullopt;
  }
  return o;
}

}  // namespace VantorHost
