#include "controlplane/IptablesTableWalk.h"

// The C library's socket headers go first: the kernel headers defer to them.
// clang-format off
#include <netinet/in.h>
#include <sys/socket.h>
#include <linux/netfilter_ipv4/ip_tables.h>
#include <linux/netfilter_ipv6/ip6_tables.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Vantor {

namespace {

constexpr char kTableName[] = "filter";
constexpr size_t kNameLen = 32;  // table names in both requests
constexpr size_t kInfoSize = kTableInfoSize;
// The entries follow the name and size at the alignment of a rule entry: 40
// bytes on 64-bit hosts, not 36; the kernel refuses any other request length.
constexpr size_t kEntriesHeader = offsetof(ipt_get_entries, entrytable);
constexpr size_t kTargetHeader = 32;      // the target header of an entry
constexpr size_t kTargetNameAt = 2;       // inside the target header
constexpr size_t kChainNameMax = 31;      // a chain name is kept in 32 bytes
constexpr char kErrorTarget[] = "ERROR";  // compared with its terminating zero

// The fields the walk reads sit where the kernel's own structures put them.
static_assert(sizeof(ipt_getinfo) == kInfoSize);
static_assert(sizeof(ip6t_getinfo) == kInfoSize);
static_assert(offsetof(ipt_get_entries, entrytable) == kEntriesHeader);
static_assert(offsetof(ip6t_get_entries, entrytable) == kEntriesHeader);
static_assert(sizeof(xt_entry_target) == kTargetHeader);

template <class T>
T loadAt(std::span<const uint8_t> bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));  // entries need not be aligned for T
  return value;
}

// The chain name an "ERROR" target carries, cut at its zero or at the end of
// the entry, whichever comes first.
std::string_view errorChainName(std::span<const uint8_t> entry, size_t targetAt) {
  const size_t nameAt = targetAt + kTargetHeader;
  const size_t room = entry.size() > nameAt ? entry.size() - nameAt : 0;
  const char* name = reinterpret_cast<const char*>(entry.data() + nameAt);
  return std::string_view(name, strnlen(name, room < kChainNameMax ? room : kChainNameMax));
}

bool isErrorTarget(std::span<const uint8_t> entry, size_t targetAt) {
  return std::memcmp(entry.data() + targetAt + kTargetNameAt, kErrorTarget, sizeof(kErrorTarget)) ==
         0;
}

// The entry at `offset`, when its fixed part, its target header and its end
// lie inside the table; empty otherwise.
std::span<const uint8_t> entryAt(std::span<const uint8_t> table, size_t offset,
                                 const IptablesEntryLayout& layout, size_t& targetAt) {
  if (offset > table.size() || table.size() - offset < layout.entrySize) return {};
  const size_t target = loadAt<uint16_t>(table, offset + layout.targetOffsetAt);
  const size_t next = loadAt<uint16_t>(table, offset + layout.nextOffsetAt);
  if (target < layout.entrySize || next < target + kTargetHeader) return {};
  if (next > table.size() - offset) return {};
  targetAt = target;
  return table.subspan(offset, next);
}

}  // namespace

const IptablesEntryLayout kIpv4EntryLayout = {
    SOL_IP,
    IPT_SO_GET_INFO,
    IPT_SO_GET_ENTRIES,
    sizeof(ipt_entry),
    offsetof(ipt_entry, target_offset),
    offsetof(ipt_entry, next_offset),
    offsetof(ipt_entry, counters) + offsetof(xt_counters, pcnt)};
const IptablesEntryLayout kIpv6EntryLayout = {
    SOL_IPV6,
    IP6T_SO_GET_INFO,
    IP6T_SO_GET_ENTRIES,
    sizeof(ip6t_entry),
    offsetof(ip6t_entry, target_offset),
    offsetof(ip6t_entry, next_offset),
    offsetof(ip6t_entry, counters) + offsetof(xt_counters, pcnt)};

std::optional<IptablesTableInfo> parseIptablesTableInfo(std::span<const uint8_t> answer) {
  if (answer.size() < kInfoSize) return std::nullopt;
  IptablesTableInfo info;
  info.validHooks = loadAt<uint32_t>(answer, kNameLen);
  for (size_t h = 0; h < IptablesTableInfo::kHooks; ++h) {
    info.hookEntry[h] = loadAt<uint32_t>(answer, kNameLen + 4 + 4 * h);
  }
  info.size = loadAt<uint32_t>(answer, kInfoSize - 4);
  return info;
}

TableWalkError walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                 const IptablesEntryLayout& layout, TableCountSink& sink) {
  if (info.size == 0) return TableWalkError::emptyTable;
  if (entries.size() < info.size) return TableWalkError::malformed;
  static constexpr std::string_view kHookChains[] = {"", "INPUT", "FORWARD", "OUTPUT", ""};
  const std::span<const uint8_t> table = entries.first(info.size);
  std::string_view chain;
  size_t offset = 0;
  for (;;) {
    size_t targetAt = 0;
    const std::span<const uint8_t> entry = entryAt(table, offset, layout, targetAt);
    if (entry.empty()) return TableWalkError::malformed;
    // A table whose first entry is its last holds no rule at all.
    if (offset == 0 && entry.size() == table.size()) return TableWalkError::emptyTable;
    bool counted = false;
    if (isErrorTarget(entry, targetAt)) {
      chain = errorChainName(entry, targetAt);
    } else {
      bool hooked = false;
      for (size_t h = 0; h < IptablesTableInfo::kHooks && !hooked; ++h) {
        if (!(info.validHooks & (1u << h)) || info.hookEntry[h] != offset) continue;
        hooked = true;
        chain = kHookChains[h];
        counted = !chain.empty();
      }
      if (!hooked) counted = !chain.empty();
    }
    if (counted && !sink.count(chain, loadAt<uint64_t>(entry, layout.packetCountAt))) {
      return TableWalkError::malformed;
    }
    offset += entry.size();
    if (offset >= table.size()) break;
    // The table's closing entry ends exactly at its end and is not visited.
    if (table.size() - offset >= layout.entrySize &&
        loadAt<uint16_t>(table, offset + layout.nextOffsetAt) == table.size() - offset) {
      break;
    }
  }
  return TableWalkError::none;
}

TableWalkResult walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                  const IptablesEntryLayout& layout) {
  struct Collect : TableCountSink {
    std::vector<ChainCounter>* out;
    bool count(std::string_view chainName, uint64_t packets) override {
      out->push_back({std::string(chainName), packets});
      return true;
    }
  };
  TableWalkResult result;
  Collect collect;
  collect.out = &result.counters;
  result.error = walkIptablesTable(info, entries, layout, collect);
  if (result.error != TableWalkError::none) result.counters.clear();
  return result;
}

void TableBuffer::Free::operator()(uint8_t* p) const { std::free(p); }

bool TableBuffer::reserve(size_t bytes) {
  if (bytes <= capacity_ && data_) return true;
  data_.reset();
  capacity_ = 0;
  // Not zero-filled: a large table is not cleared only to be overwritten by
  // the kernel.
  data_.reset(static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
  if (!data_) return false;
  capacity_ = bytes;
  return true;
}

bool readIptablesTable(int sockfd, const IptablesEntryLayout& layout, IptablesTableInfo& info,
                       TableBuffer& buffer, std::span<const uint8_t>& entries, int& error,
                       TableRequest request, uint8_t* infoAnswer) {
  entries = {};
  for (int attempt = 0; attempt < kTableReadAttempts; ++attempt) {
    uint8_t answer[kInfoSize] = {};
    std::memcpy(answer, kTableName, sizeof(kTableName));
    socklen_t len = sizeof(answer);
    if (request(sockfd, layout.level, layout.getInfo, answer, &len) != 0) {
      error = errno;
      return false;
    }
    const std::optional<IptablesTableInfo> parsed =
        parseIptablesTableInfo(std::span<const uint8_t>(answer, std::min<size_t>(len, kInfoSize)));
    if (!parsed) {
      error = EBADMSG;
      return false;
    }
    info = *parsed;
    const size_t total = kEntriesHeader + size_t{info.size};
    if (!buffer.reserve(total)) {
      error = ENOMEM;
      return false;
    }
    uint8_t* head = buffer.data();
    std::memset(head, 0, kEntriesHeader);
    std::memcpy(head, kTableName, sizeof(kTableName));
    std::memcpy(head + kNameLen, &info.size, sizeof(info.size));
    len = static_cast<socklen_t>(total);
    if (request(sockfd, layout.level, layout.getEntries, head, &len) == 0) {
      entries = std::span<const uint8_t>(head + kEntriesHeader, info.size);
      if (infoAnswer) std::memcpy(infoAnswer, answer, kInfoSize);
      return true;
    }
    const int saved = errno;
    if (saved != EAGAIN) {
      error = saved;
      return false;
    }
  }
  error = EAGAIN;
  return false;
}

}  // namespace Vantor
