/*
 * Turns the argument vector into a HostOptions in one pass from left to right, then checks what
 * can only be judged once every option is read. The first problem ends the parse with an error
 * text and no options. The usage text is kept by hand beside the parser, so an option or default
 * changed in one has to be changed in the other.
 */
#include "HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace VantorHost {

// Adjacent literals join into one static string: the caller must not free it, and each piece needs
// its own "\n".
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
         "applying:\n"
         "  One host applies per network namespace: it takes the lock file of its\n"
         "  namespace in /run/vantor (/tmp/vantor-<uid> for other users), and a second\n"
         "  host there refuses to start, naming the first's process id. Dry runs take\n"
         "  no lock.\n"
         "  The default VRF's texts apply in the namespace the host runs in, every other\n"
         "  VRF's in /var/run/netns/<networkNamespace>. A state file is refused when a\n"
         "  VRF's networkNamespace is not a plain name (a path, '.', '..', a control\n"
         "  byte), is the host's own namespace or is another VRF's (one namespace under\n"
         "  two names included); a namespace that does not exist yet is one warning,\n"
         "  and its rules apply once it appears.\n"
         "  A text the kernel refuses is one line on standard error (VRF, family,\n"
         "  reason, the refused line); that VRF and family is rebuilt on a retry\n"
         "  timer of its own (0.5 s, doubling up to 30 s) until it applies, which is\n"
         "  one line too.\n"
         "  A state file's mistakes that the kernel rules leave out quietly (a binding\n"
         "  to an undefined interface, a rule they cannot hold, ...) are one warning\n"
         "  line each on standard error, at start and on SIGHUP.\n"
         "logging:\n"
         "  The ACL log lines (%ACL-6-IPACCESS, %ACL-6-IP6ACCESS, %ACL-6-MACACCESS) of\n"
         "  ingress ACLs and IPv4 egress denies go to standard error, with the local\n"
         "  time. Control-plane rules and IPv6 egress rules with log use the kernel's\n"
         "  LOG target (prefixes ACL:P:, ACL:D:, ACL:d/:): their lines go to the\n"
         "  kernel log, from a namespace only with net.netfilter.nf_log_all_netns=1.\n"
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
         "                     namespace without --apply-in-initial-namespace, another\n"
         "                     host holding the namespace's lock, or the agent library\n"
         "                     cannot be loaded\n"
         "environment:\n"
         "  VANTOR_TRACE       text traces on standard error, FACILITY/LEVELS[,...],\n"
         "                     e.g. Acl/0-9 or Acl/0,8-9 (facilities Acl, Interface,\n"
         "                     StateFile, Zel, Zorbel, *; levels 0-9)\n"
         "  VANTOR_TRACE_FILE  append the text traces to this file instead\n"
         "  VANTOR_PLUGIN_DIR  load the ACL plug-ins of its folder AclPlugin\n"
         "  TELLMARK_DISABLE   set (to any value): no ring-buffer trace file\n"
         "  TELLMARKDIR        the folder of the ring-buffer trace file; unset, the\n"
         "                     file goes to /run/tellmark (root) or /tmp/tellmark-<uid>\n";
}

// `error` is written without a null check, so the caller has to pass a real string. It is left
// untouched when the parse succeeds.
std::optional<HostOptions> parseHostOptions(int argc, char** argv, std::string* error) {
  HostOptions o;
  // Set before the loop, so that a --library option replaces it.
  o.library = VANTOR_LIBRARY_PATH;
  // Takes `i` by reference and moves it onto the value, so that the loop's own ++i then steps past
  // it. With argc 3 and "--state a.json", i goes from 1 to 2 here and the loop ends at 3.
  auto value = [&](int& i, const char* opt) -> const char* {
    // An option that is the last argument has nothing after it. Otherwise the next argument is the
    // value whatever it looks like, even one that begins with "--".
    if (i + 1 >= argc) {
      *error = std::string(opt) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  // Starts at 1 because argv[0] is the program's name. An option given twice keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--apply-in-initial-namespace") {
      o.applyInInitialNamespace = true;
    } else if (a == "--help" || a == "-h") {
      // Only sets the flag and parses on, so an unknown option after --help is still an error.
      o.help = true;
    } else if (a == "--state" || a == "--status-out" || a == "--name" || a == "--library") {
      const char* v = value(i, a.c_str());
      // `value` has already set the error text.
      if (!v) return std::nullopt;
      if (a == "--state") o.stateFile = v;
      if (a == "--status-out") o.statusOut = v;
      if (a == "--name") o.agentName = v;
      if (a == "--library") o.library = v;
    } else if (a == "--run-for") {
      const char* v = value(i, a.c_str());
      if (!v) return std::nullopt;
      char* end = nullptr;
      // strtod sets errno on a range error but does not clear it on success, so an older error
      // would otherwise refuse a good number.
      errno = 0;
      const double s = std::strtod(v, &end);
      // Each test catches a different input: errno "1e999" (overflow), end == v an empty text or
      // "abc" (no number read), *end "5s" (text left over), isfinite "inf" and "nan", which strtod
      // accepts, and the last one "-1". "0.5" and "0" pass.
      if (errno || end == v || *end || !std::isfinite(s) || s < 0) {
        *error = std::string("--run-for takes a number of seconds, not '") + v + "'";
        return std::nullopt;
      }
      // A given 0 is a set optional holding 0, distinct from none, which means no time limit.
      o.runFor = s;
    } else {
      *error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Help can be asked for without a state file. An empty value for --state counts as none given.
  if (o.stateFile.empty() && !o.help) {
    *error = "--state FILE is required";
    return std::nullopt;
  }
  // The default is not empty, so only an explicit empty --name gets here; --help does not lift
  // this check.
  if (o.agentName.empty()) {
    *error = "--name must not be empty";
    return std::nullopt;
  }
  return o;
}

}  // namespace VantorHost
