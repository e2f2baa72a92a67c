#pragma once
// Gating for tests that talk to the real kernel.
//
// A kernel test needs root (network namespaces, iptables). Without root it
// skips with a reason, unless VANTOR_REQUIRE_KERNEL=1 is set (CI sets it), in
// which case the missing privilege is a failure.

#include <gtest/gtest.h>

#include <string>

namespace VantorTest {

// Empty when the kernel is usable; otherwise why not.
std::string kernelUnavailableReason();

bool kernelRequired();

}  // namespace VantorTest

#define VANTOR_KERNEL_TEST_OR_SKIP()                                                      \
  do {                                                                                    \
    const std::string vantorReason_ = ::VantorTest::kernelUnavailableReason();            \
    if (!vantorReason_.empty()) {                                                         \
      if (::VantorTest::kernelRequired()) {                                               \
        FAIL() << "kernel test required (VANTOR_REQUIRE_KERNEL=1) but " << vantorReason_; \
      }                                                                                   \
      GTEST_SKIP() << vantorReason_;                                                      \
    }                                                                                     \
  } while (0)
