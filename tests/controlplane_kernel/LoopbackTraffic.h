#pragma once
// Kernel-test helpers: a counted user chain on a namespace's loopback input,
// and UDP datagrams sent over that loopback.

#include <string>

#include "support/NetnsHarness.h"

namespace VantorTest {

inline constexpr const char* kCountedChain = "VT-COUNTED";

// Loads a filter table whose INPUT jumps from lo to kCountedChain, holding
// in this order: ICMP accept, UDP port 9 accept, UDP port 7 accept, TCP accept.
void loadCountedChain(const TestNetns& ns, IpFamily family);
// Sends `count` empty datagrams to the loopback address's port.
void sendUdp(const TestNetns& ns, IpFamily family, int port, int count);

}  // namespace VantorTest
