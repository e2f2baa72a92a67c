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
  TableWalkResult walked;
  if (!readIptablesTable(sockfd, layout, info, entries, error_)) {
    walked.error = TableWalkError::malformed;  // not walked; error_ holds the cause
  } else {
    walked = walkIptablesTable(info, entries, layout);
    if (walked.error == TableWalkError::malformed) error_ = EBADMSG;
    if (walked.error == TableWalkError::emptyTable) error_ = ENODATA;
  }
  if (error_ != 0) {
    ACL_TRACE(3, "Failed to get counters: " << std::strerror(error_));
    return false;
  }
  for (ChainCounter& node : walked.counters) {
    auto it = counters_.find(node.chainName);
    if (it == counters_.end()) {
      if (traceEach) ACL_TRACE(9, "name = " << node.chainName);
      it = counters_.emplace(std::move(node.chainName), std::vector<uint64_t>()).first;
    }
    it->second.push_back(node.packets);
    if (traceEach) ACL_TRACE(9, "counter = " << node.packets);
  }
  return true;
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
