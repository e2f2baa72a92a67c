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

bool IptablesReader::load(int sockfd, const IptablesEntryLayout& layout, bool traceEach) {
  counters_.clear();
  error_ = 0;
  IptablesTableInfo info;
  std::vector<uint8_t> entries;
  if (readIptablesTable(sockfd, layout, info, entries, error_)) {
    TableWalkResult walked = walkIptablesTable(info, entries, layout);
    if (walked.error == TableWalkError::none) {
      store(std::move(walked.counters), traceEach);
      return true;
    }
    error_ = walked.error == TableWalkError::malformed ? EBADMSG : ENODATA;
  }
  ACL_TRACE(3, "Failed to get counters: " << std::strerror(error_));
  return false;
}

void IptablesReader::store(std::vector<ChainCounter> walked, bool traceEach) {
  for (ChainCounter& node : walked) {
    auto it = counters_.find(node.chainName);
    if (it == counters_.end()) {
      if (traceEach) ACL_TRACE(9, "name = " << node.chainName);
      it = counters_.emplace(std::move(node.chainName), std::vector<uint64_t>()).first;
    }
    it->second.push_back(node.packets);
    if (traceEach) ACL_TRACE(9, "counter = " << node.packets);
  }
}

uint64_t IptablesReader::readCounter(std::string_view chainName, uint32_t index) const {
  const auto it = counters_.find(chainName);
  if (it == counters_.end()) {
    ACL_TRACE(3, "invalid chain name " << chainName);
    return 0;
  }
  if (index >= it->second.size()) {
    ACL_TRACE(3, "invalid counter index " << index);
    return 0;
  }
  return it->second[index];
}

}  // namespace Vantor
