#pragma once
// The packet counters of a VRF's IPv4 "filter" table, by chain and position.
//
// updateCounters loads the whole table through the caller's raw socket (which
// it never closes) and keeps, per chain name, the chain's counts in kernel
// order: index 0 is the chain's first rule, the last element the policy
// entry (built-in chains) or the closing entry (user chains). A failed load
// leaves no counts at all, never the previous ones.
//
// Owned by its counter poller; Ip6tablesReader reads the IPv6 table.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "controlplane/IptablesTableWalk.h"

namespace Vantor {

class IptablesReader {
 public:
  using CounterMap = std::map<std::string, std::vector<uint64_t>, std::less<>>;

  IptablesReader() = default;
  virtual ~IptablesReader();
  IptablesReader(const IptablesReader&) = delete;
  IptablesReader& operator=(const IptablesReader&) = delete;

  // Replaces the counts by a fresh read; false (traced, counts empty, error()
  // set) when the table could not be read or was malformed.
  virtual bool updateCounters(int sockfd);
  // The count at that position of the chain; 0 (traced) when there is none.
  virtual uint64_t readCounter(std::string_view chainName, uint32_t index) const;

  // The errno value of the last failed load (EBADMSG: malformed table,
  // ENODATA: a table without rules); 0 after a successful one.
  int error() const { return error_; }
  const CounterMap& counters() const { return counters_; }

 protected:
  // The load of one family; `traceEach` traces every chain and count.
  bool load(int sockfd, const IptablesEntryLayout& layout, bool traceEach);
  // Adds walked counts, in order, to the chains' arrays.
  void store(std::vector<ChainCounter> walked, bool traceEach);
  void clear() {
    counters_.clear();
    error_ = 0;
  }
  void errorIs(int error) { error_ = error; }

 private:
  CounterMap counters_;
  int error_ = 0;
};

}  // namespace Vantor
