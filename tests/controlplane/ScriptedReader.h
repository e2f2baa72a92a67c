#pragma once
// A counter reader whose counts a test sets, for poller tests without the
// kernel. An empty count map is a failed load (EPERM).

#include <cerrno>
#include <utility>
#include <vector>

#include "controlplane/IptablesReader.h"

namespace VantorTest {

// Answers from counts the test sets; counts the loads.
class ScriptedReader : public Vantor::IptablesReader {
 public:
  ScriptedReader(CounterMap* counts, int* loads) : counts_(counts), loads_(loads) {}
  bool updateCounters(int) override {
    ++*loads_;
    clear();
    if (counts_->empty()) {
      errorIs(EPERM);
      return false;
    }
    std::vector<Vantor::ChainCounter> walked;
    for (const auto& [chain, values] : *counts_) {
      for (uint64_t v : values) walked.push_back({chain, v});
    }
    store(walked, false);
    return true;
  }

 private:
  CounterMap* counts_;
  int* loads_;
};

}  // namespace VantorTest
