#pragma once
// The walk of a kernel packet-filter table answer: from the table information
// and the entries buffer that getsockopt returned, the packet count of every
// counted entry with the chain it belongs to, in kernel order.
//
// Both inputs come from the kernel and are checked before use: every entry's
// next and target offsets must keep the entry, its target header and (for a
// chain head) the chain name inside the table; a table that breaks that is
// refused whole, never read past its end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vantor {

// Where one family keeps the fields of its rule entry (the fixed part before
// the matches), and which getsockopt level and requests read its tables.
struct IptablesEntryLayout {
  int level;
  int getInfo;
  int getEntries;
  size_t entrySize;       // the fixed part: the smallest target offset
  size_t targetOffsetAt;  // U16
  size_t nextOffsetAt;    // U16
  size_t packetCountAt;   // U64
};

extern const IptablesEntryLayout kIpv4EntryLayout;
extern const IptablesEntryLayout kIpv6EntryLayout;

// What the walk uses of the table information answer.
struct IptablesTableInfo {
  static constexpr size_t kHooks = 5;
  uint32_t validHooks = 0;
  std::array<uint32_t, kHooks> hookEntry{};
  uint32_t size = 0;  // bytes of entries
};

struct ChainCounter {
  std::string chainName;
  uint64_t packets = 0;
};

// Why a walk gave no list.
enum class TableWalkError { none, emptyTable, malformed };

struct TableWalkResult {
  TableWalkError error = TableWalkError::none;
  std::vector<ChainCounter> counters;
};

// The counted entries of the table, in kernel order: the rules and the policy
// entry of INPUT, FORWARD and OUTPUT, the rules and the closing entry of each
// user chain (chain heads, entries of other hooks and the table's closing
// entry are not counted). A table of at most one entry is `emptyTable`;
// `entries` shorter than info.size, or any entry out of bounds, `malformed`.
TableWalkResult walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                  const IptablesEntryLayout& layout);

// Parses the 84-byte table information answer; nullopt when it is shorter.
std::optional<IptablesTableInfo> parseIptablesTableInfo(std::span<const uint8_t> answer);

// Reads the whole "filter" table through the socket: the information request,
// then the entries request sized from it, again from the start while the
// entries request fails with EAGAIN (the table changed in between). False with
// `error` set to the errno of the failed request (ENOMEM when the buffer could
// not be had). Never closes the socket.
bool readIptablesTable(int sockfd, const IptablesEntryLayout& layout, IptablesTableInfo& info,
                       std::vector<uint8_t>& entries, int& error);

}  // namespace Vantor
