/*
 * Runs the base reader's load with the IPv6 layout, per-entry tracing off.
 */
#include "controlplane/Ip6tablesReader.h"

namespace Vantor {

bool Ip6tablesReader::updateCounters(int sockfd) { return load(sockfd, kIpv6EntryLayout, false); }

}  // namespace Vantor
