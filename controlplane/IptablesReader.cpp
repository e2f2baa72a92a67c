#include "controlplane/IptablesReader.h"

#include <cerrno>
#include <cstring>

#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
}

namespace Vantor {

IptablesReader::~IptablesReader() = default;

bool IptablesReader::updateCounters(int sockfd) { return load(sockfd, kIpv4EntryLayout, true); }

void IptablesReader::clear() {
  counts_.clear();
  chains_.clear();
  storedNames_.clear();
  current_ = {};
  currentStretch_ = nullptr;
  error_ = 0;
}

bool IptablesReader::count(std::string_view chainName, uint64_t packets) {
  // The walk hands the same view for every entry of one stretch of a chain:
  // only a new stretch needs a lookup.
  if (!currentStretch_ || chainName.data() != current_.data() ||
      chainName.size() != current_.size()) {
    auto [it, fresh] =
        chains_.try_emplace(chainName, Stretch{static_cast<uint32_t>(counts_.size()), 0});
    // A chain met again after another one: its counts would not be one
    // stretch, and the kernel never answers so.
    if (!fresh && (it->second.begin + it->second.size != counts_.size())) return false;
    if (fresh && traceEach_) ACL_TRACE(9, "name = " << chainName);
    current_ = chainName;
    currentStretch_ = &it->second;
  }
  counts_.push_back(packets);
  ++currentStretch_->size;
  if (traceEach_) ACL_TRACE(9, "counter = " << packets);
  return true;
}

bool IptablesReader::load(int sockfd, const IptablesEntryLayout& layout, bool traceEach) {
  clear();
  traceEach_ = traceEach;
  IptablesTableInfo info;
  std::span<const uint8_t> entries;
  if (readIptablesTable(sockfd, layout, info, buffer_, entries, error_, request_)) {
    // A chain's entries come one after the other; a rule entry is at least
    // the fixed part and a target header, so this bounds the counts.
    counts_.reserve(info.size / (layout.entrySize + 32) + 1);
    const TableWalkError walked = walkIptablesTable(info, entries, layout, *this);
    if (walked == TableWalkError::none) return true;
    const int error = walked == TableWalkError::malformed ? EBADMSG : ENODATA;
    clear();
    error_ = error;
  } else if (error_ == EAGAIN) {
    ACL_TRACE(3,
              "The table changed during each of " << kTableReadAttempts << " attempts to read it");
  }
  ACL_TRACE(3, "Failed to get counters: " << std::strerror(error_));
  return false;
}

void IptablesReader::store(const std::vector<ChainCounter>& walked, bool traceEach) {
  traceEach_ = traceEach;
  for (const ChainCounter& node : walked) {
    // Stored names outlive the views of chains_ (a deque never moves them).
    if (current_ != node.chainName) {
      auto it = chains_.find(node.chainName);
      current_ = it != chains_.end() ? it->first : storedNames_.emplace_back(node.chainName);
      currentStretch_ = nullptr;
    }
    if (!count(current_, node.packets)) break;
  }
}

uint64_t IptablesReader::readCounter(std::string_view chainName, uint32_t index) const {
  const auto it = chains_.find(chainName);
  if (it == chains_.end()) {
    ACL_TRACE(3, "invalid chain name " << chainName);
    return 0;
  }
  if (index >= it->second.size) {
    ACL_TRACE(3, "invalid counter index " << index);
    return 0;
  }
  return counts_[it->second.begin + index];
}

std::span<const uint64_t> IptablesReader::chainCounts(std::string_view chainName) const {
  const auto it = chains_.find(chainName);
  if (it == chains_.end()) return {};
  return std::span<const uint64_t>(counts_).subspan(it->second.begin, it->second.size);
}

}  // namespace Vantor
