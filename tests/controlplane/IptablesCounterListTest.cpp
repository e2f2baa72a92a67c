// The exported table walk is reachable by its C names in the loaded library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "controlplane/IptablesCounterList.h"

namespace {

// Resolves the eight C entry points by name at run time and compares them with the addresses
// linked into the test, then passes null and empty handles to the free functions.
TEST(IptablesCounterList, ExportedUnderTheirCNames) {
  const struct {
    const char* name;
    void* address;
  } symbols[] = {
      {"aipt_init", reinterpret_cast<void*>(&aipt_init)},
      {"aipt_read_counters", reinterpret_cast<void*>(&aipt_read_counters)},
      {"aipt_free", reinterpret_cast<void*>(&aipt_free)},
      {"aipt_free_counters", reinterpret_cast<void*>(&aipt_free_counters)},
      {"aip6t_init", reinterpret_cast<void*>(&aip6t_init)},
      {"aip6t_read_counters", reinterpret_cast<void*>(&aip6t_read_counters)},
      {"aip6t_free", reinterpret_cast<void*>(&aip6t_free)},
      {"aip6t_free_counters", reinterpret_cast<void*>(&aip6t_free_counters)},
  };
  for (const auto& s : symbols) {
    SCOPED_TRACE(s.name);
    // dlsym returns null for a name it cannot find, so a mangled or unexported function fails the
    // comparison.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, s.name), s.address);
  }
}

TEST(IptablesCounterList, FreeingNothingIsAllowed) {
  aipt_free_counters(nullptr);
  aip6t_free_counters(nullptr);
  // Value-initialized so that entries starts null; otherwise aipt_free would be handed an
  // indeterminate pointer.
  aipt_handle handle{};
  aipt_free(&handle);
  EXPECT_EQ(handle.entries, nullptr);
  aipt_free(nullptr);
  // The handle has already been through aipt_free, so this also covers a repeated free.
  aip6t_free(&handle);
  EXPECT_EQ(handle.entries, nullptr);
  aip6t_free(nullptr);
}

}  // namespace
