/*
 * Decides whether kernel tests can run, checking for root first and then for the legacy restore
 * tool in either of two folders.
 */
#include "support/KernelTest.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace VantorTest {

std::string kernelUnavailableReason() {
  if (geteuid() != 0) {
    return "not root: kernel tests need network namespaces and iptables";
  }
  if (access("/usr/sbin/iptables-legacy-restore", X_OK) != 0 &&
      access("/sbin/iptables-legacy-restore", X_OK) != 0) {
    return "iptables-legacy-restore is not installed";
  }
  return {};
}

bool kernelRequired() {
  const char* v = std::getenv("VANTOR_REQUIRE_KERNEL");
  // Only the exact value "1" counts; "true" or "01" does not.
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace VantorTest
