#pragma once
// The walk of a kernel packet-filter table answer: from the table information
// and the entries buffer that getsockopt returned, the packet count of every
// counted entry with the chain it belongs to, in kernel order.
//
// Both inputs come from the kernel and are checked before use: every entry's
// next and target offsets must keep the entry, its target header and (for a
// chain head) the chain name inside the table; a table that breaks that is
// refused whole, never read past its end.

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Why a walk gave no list.
enum class TableWalkError { none, emptyTable, malformed };

// Receives the counted entries of a walk, in kernel order. `chainName` views
// the walked table (or a constant): the same view for every entry of one
// stretch of a chain, valid as long as the table's bytes are. A false answer
// stops the walk as malformed.
class TableCountSink {
 public:
  virtual bool count(std::string_view chainName, uint64_t packets) = 0;

 protected:
  ~TableCountSink() = default;
};

// The counted entries of the table, in kernel order: the rules and the policy
// entry of INPUT, FORWARD and OUTPUT, the rules and the closing entry of each
// user chain (chain heads, entries of other hooks and the table's closing
// entry are not counted). A table of at most one entry is `emptyTable`;
// `entries` shorter than info.size, or any entry out of bounds, `malformed`
// (the sink may then have had some of the entries).
TableWalkError walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                 const IptablesEntryLayout& layout, TableCountSink& sink);

struct ChainCounter {
  std::string chainName;
  uint64_t packets = 0;
};

struct TableWalkResult {
  TableWalkError error = TableWalkError::none;
  std::vector<ChainCounter> counters;
};

// The same walk, into a list (empty unless the walk succeeded).
TableWalkResult walkIptablesTable(const IptablesTableInfo& info, std::span<const uint8_t> entries,
                                  const IptablesEntryLayout& layout);

// Parses the 84-byte table information answer; nullopt when it is shorter.
std::optional<IptablesTableInfo> parseIptablesTableInfo(std::span<const uint8_t> answer);

// The socket request the table read uses (getsockopt, or a test's stand-in).
using TableRequest = int (*)(int sockfd, int level, int option, void* value, socklen_t* length);

// Where the table read puts the entries answer: kept from one read to the
// next, so that a table of the same size needs no new memory; grown when the
// table grew and never zero-filled (the kernel writes every byte the walk
// reads). Holds the request header, then the entries. The memory comes from
// malloc, so that release() can hand it to a C caller who frees it.
class TableBuffer {
 public:
  // At least `bytes` of room, the contents undefined; false when the memory
  // could not be had.
  bool reserve(size_t bytes);
  uint8_t* data() { return data_.get(); }
  size_t capacity() const { return capacity_; }
  // Gives the memory up (to be freed with free()); the buffer is then empty.
  uint8_t* release() {
    capacity_ = 0;
    return data_.release();
  }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> data_;
  size_t capacity_ = 0;
};

// How often the read starts again when the table changes between its two
// requests.
inline constexpr int kTableReadAttempts = 8;

// The size of the table information answer (the same for both families).
inline constexpr size_t kTableInfoSize = 84;

// Reads the whole "filter" table through the socket: the information request,
// then the entries request sized from it, into `buffer`; `entries` views the
// answer's entries there. When `infoAnswer` is given, the information answer
// of the read that succeeded is copied there (kTableInfoSize bytes). The entries request failing
// with EAGAIN (the table changed in between) starts the read again, at most kTableReadAttempts
// times in all; then it fails with EAGAIN. False with `error` set to the errno of the failed
// request (ENOMEM when the buffer could not be had). Never closes the socket.
bool readIptablesTable(int sockfd, const IptablesEntryLayout& layout, IptablesTableInfo& info,
                       TableBuffer& buffer, std::span<const uint8_t>& entries, int& error,
                       TableRequest request = &::getsockopt, uint8_t* infoAnswer = nullptr);

}  // namespace Vantor
