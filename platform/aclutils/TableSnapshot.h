#pragma once
// What one family's packet-filter tables in a network namespace hold, so
// that a run of the restore tool that failed without saying where can be
// told to have changed nothing.
//
// A snapshot holds, per table, the kernel's answers to the table information
// and entries requests (IPT_SO_GET_INFO and IPT_SO_GET_ENTRIES, or their IPv6
// twins), with every entry's counters cleared: packets go on counting while
// the tool runs, and the rules are what matters. Two snapshots of tables
// whose rules did not change are equal byte for byte; a table the kernel
// does not hold is recorded as absent. The entries answer comes from the
// kernel and is walked within its bounds: an entry that would reach past it
// makes the snapshot fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AclUtils {

// The tables a restore text has sections for ("*filter" gives "filter"), in
// the order they first appear, each once.
std::vector<std::string> tablesOfText(std::string_view text);

// The snapshot of `tables` of the family (IptablesManager::kIpv4 or kIpv6)
// in the namespace of the open namespace file `namespaceFd` (-1: the
// process's own), which `namespaceName` names in traces; nullopt when a
// table could not be read.
std::optional<std::string> tableSnapshot(int aclType, int namespaceFd,
                                         const std::string& namespaceName,
                                         const std::vector<std::string>& tables);

}  // namespace AclUtils
