#pragma once
// The packet counters of a VRF's IPv4 "filter" table, by chain and position.
//
// updateCounters loads the whole table through the caller's raw socket (which
// it never closes) and keeps, per chain name, the chain's counts in kernel
// order: index 0 is the chain's first rule, the last element the policy
// entry (built-in chains) or the closing entry (user chains). A failed load
// leaves no counts at all, never the previous ones.
//
// A load costs one table read and one pass over it: the answer lands in a
// buffer the reader keeps for the next load (as large as the table), the
// counts of all chains in one array, each chain a stretch of it found by
// name in a hash table whose names view the buffer. A chain met twice in
// one table (which the kernel never answers) makes the table malformed.
//
// Owned by its counter poller; Ip6tablesReader reads the IPv6 table.

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controlplane/IptablesTableWalk.h"

namespace Vantor {

class IptablesReader : private TableCountSink {
 public:
  // Counts by chain, as tests hand them to a reader of their own.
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

  // The counts of one chain in kernel order; empty when the table has no
  // such chain.
  std::span<const uint64_t> chainCounts(std::string_view chainName) const;
  // The number of chains loaded.
  size_t chainCount() const { return chains_.size(); }

  // The errno value of the last failed load (EBADMSG: malformed table,
  // ENODATA: a table without rules, EAGAIN: the table changed during every
  // attempt to read it); 0 after a successful one.
  int error() const { return error_; }

 protected:
  // The load of one family; `traceEach` traces every chain and count.
  bool load(int sockfd, const IptablesEntryLayout& layout, bool traceEach);
  // Adds walked counts, in order, to the chains' arrays.
  void store(const std::vector<ChainCounter>& walked, bool traceEach);
  void clear();
  void errorIs(int error) { error_ = error; }
  // The request the loads use in place of getsockopt.
  void tableRequestIs(TableRequest request) { request_ = request; }

 private:
  struct Stretch {
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  bool count(std::string_view chainName, uint64_t packets) override;

  TableBuffer buffer_;
  std::vector<uint64_t> counts_;
  std::unordered_map<std::string_view, Stretch> chains_;
  // The chain being filled by the walk (a view of the buffer).
  std::string_view current_;
  Stretch* currentStretch_ = nullptr;
  bool traceEach_ = false;
  // Names stored by store(), which the views of chains_ then point into.
  std::deque<std::string> storedNames_;
  TableRequest request_ = &::getsockopt;
  int error_ = 0;
};

}  // namespace Vantor
