#include "controlplane/IptablesTableWalk.h"

// The C library's socket headers go first: the kernel headers defer to them.
// clang-format off
#include <netinet/in.h>
#include <sys/socket.h>
#include <linux/netfilter_ipv4/ip_tables.h>
#include <linux/netfilter_ipv6/ip6_tables.h>
// clang-format on

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

namespace Vantor {

namespace {

constexpr char kTableName[] = "filter";
constexpr size_t kNameLen = 32;   // table names in both requests
constexpr size_t kInfoSize = 84;  // the information answer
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
static_assert(offsetof(ip6t_get_entries, entrytable) == kEntriesHeader);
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
std::string errorChainName(std::span<const uint8_t> entry, size_t targetAt) {
  const size_t nameAt = targetAt + kTargetHeader;
  const size_t room = entry.size() > nameAt ? entry.size() - nameAt : 0;
  const char* name = reinterpret_cast<const char*>(entry.data() + nameAt);
  return std::string(name, strnlen(name, room < kChainNameMax ? room : kChainNameMax));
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

TableWalkResult walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                  const IptablesEntryLayout& layout) {
  TableWalkResult result;
  if (info.size == 0) {
    result.error = TableWalkError::emptyTable;
    return result;
  }
  if (entries.size() < info.size) {
    result.error = TableWalkError::malformed;
    return result;
  }
  const std::span<const uint8_t> table = entries.first(info.size);
  std::string chain;
  size_t offset = 0;
  for (;;) {
    size_t targetAt = 0;
    const std::span<const uint8_t> entry = entryAt(table, offset, layout, targetAt);
    if (entry.empty()) {
      result.error = TableWalkError::malformed;
      result.counters.clear();
      return result;
    }
    // A table whose first entry is its last holds no rule at all.
    if (offset == 0 && entry.size() == table.size()) {
      result.error = TableWalkError::emptyTable;
      return result;
    }
    bool counted = false;
    if (isErrorTarget(entry, targetAt)) {
      chain = errorChainName(entry, targetAt);
    } else {
      bool hooked = false;
      for (size_t h = 0; h < IptablesTableInfo::kHooks && !hooked; ++h) {
        if (!(info.validHooks & (1u << h)) || info.hookEntry[h] != offset) continue;
        hooked = true;
        static const char* const kHookChains[] = {"", "INPUT", "FORWARD", "OUTPUT", ""};
        chain = kHookChains[h];
        counted = !chain.empty();
      }
      if (!hooked) counted = !chain.empty();
    }
    if (counted) result.counters.push_back({chain, loadAt<uint64_t>(entry, layout.packetCountAt)});
    offset += entry.size();
    if (offset >= table.size()) break;
    // The table's closing entry ends exactly at its end and is not visited.
    if (table.size() - offset >= layout.entrySize &&
        loadAt<uint16_t>(table, offset + layout.nextOffsetAt) == table.size() - offset) {
      break;
    }
  }
  return result;
}

bool readIptablesTable(int sockfd, const IptablesEntryLayout& layout, IptablesTableInfo& info,
                       std::vector<uint8_t>& entries, int& error) {
  for (;;) {
    uint8_t answer[kInfoSize] = {};
    std::memcpy(answer, kTableName, sizeof(kTableName));
    socklen_t len = sizeof(answer);
    if (::getsockopt(sockfd, layout.level, layout.getInfo, answer, &len) != 0) {
      error = errno;
      return false;
    }
    const std::optional<IptablesTableInfo> parsed =
        parseIptablesTableInfo(std::span<const uint8_t>(answer, len));
    if (!parsed) {
      error = EBADMSG;
      return false;
    }
    info = *parsed;
    std::vector<uint8_t> buffer;
    try {
      buffer.assign(kEntriesHeader + size_t{info.size}, 0);
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
      return false;
    }
    std::memcpy(buffer.data(), kTableName, sizeof(kTableName));
    std::memcpy(buffer.data() + kNameLen, &info.size, sizeof(info.size));
    len = static_cast<socklen_t>(buffer.size());
    if (::getsockopt(sockfd, layout.level, layout.getEntries, buffer.data(), &len) == 0) {
      entries.assign(buffer.begin() + kEntriesHeader, buffer.end());
      return true;
    }
    const int saved = errno;
    if (saved != EAGAIN) {
      error = saved;
      return false;
    }
  }
}

}  // namespace Vantor
