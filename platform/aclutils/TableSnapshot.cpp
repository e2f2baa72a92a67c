/*
 * Reads packet-filter tables straight from the kernel and packs them into one string that can be
 * compared with a later one. tableSnapshot opens a raw socket in the wanted namespace and runs
 * appendTable for each table; that asks for the table's size, then for its entries, and clears the
 * counters before copying the bytes. The Ipv4 and Ipv6 structs supply the types and request
 * numbers, so both families share the same code. tablesOfText finds the table names in a restore
 * text. The first table that cannot be read voids the whole snapshot.
 */
#include "aclutils/TableSnapshot.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The kernel's table requests and entry layouts.
#include <linux/netfilter_ipv4/ip_tables.h>
#include <linux/netfilter_ipv6/ip6_tables.h>

#include "aclutils/IptablesManager.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "zel/Trace.h"

namespace AclUtils {

namespace {

constexpr const char* kSource = "AclUtils";
// How often a read starts again when the table changes between its requests.
constexpr int kReadAttempts = 8;

// Compile-time parameters for appendTable and clearCounters; the level, the requests and the
// layouts must all belong to the same family.
struct Ipv4 {
  using Info = ipt_getinfo;
  using Entries = ipt_get_entries;
  using Entry = ipt_entry;
  static constexpr int kLevel = IPPROTO_IP;
  static constexpr int kGetInfo = IPT_SO_GET_INFO;
  static constexpr int kGetEntries = IPT_SO_GET_ENTRIES;
};

struct Ipv6 {
  using Info = ip6t_getinfo;
  using Entries = ip6t_get_entries;
  using Entry = ip6t_entry;
  static constexpr int kLevel = IPPROTO_IPV6;
  static constexpr int kGetInfo = IP6T_SO_GET_INFO;
  static constexpr int kGetEntries = IP6T_SO_GET_ENTRIES;
};

// The entries follow the request header, as the kernel writes them.
static_assert(offsetof(ipt_get_entries, entrytable) == sizeof(ipt_get_entries));
// Lets appendTable use sizeof(Entries) as the length of the header when it sizes the request.
static_assert(offsetof(ip6t_get_entries, entrytable) == sizeof(ip6t_get_entries));

// Copies the value in the machine's own byte order and layout, so the result is meant for
// comparison on the same host, not for exchange. T must be a plain type without padding, or equal
// values could differ in their bytes.
template <typename T>
void appendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Clears the counters of every entry; false when an entry leaves the bounds.
template <typename F>
bool clearCounters(uint8_t* entries, size_t size) {
  using Entry = typename F::Entry;
  size_t at = 0;
  while (at < size) {
    // The loop condition keeps at below size, so the subtraction cannot wrap.
    if (size - at < sizeof(Entry)) return false;
    Entry entry;
    std::memcpy(&entry, entries + at, sizeof(entry));
    // The lower bound makes every step advance, since an offset of 0 would loop forever. The upper
    // bound keeps at from passing size: with size 400 and at 200, an offset of 200 ends the walk
    // and 201 fails it.
    if (entry.next_offset < sizeof(Entry) || entry.next_offset > size - at) return false;
    std::memset(entries + at + offsetof(Entry, counters), 0, sizeof(entry.counters));
    at += entry.next_offset;
  }
  return true;
}

// Appends one table's part of the snapshot; false when it cannot be read.
template <typename F>
bool appendTable(int sock, const std::string& table, std::string& out) {
  // Written before anything is read, so on failure out keeps a partial record that the caller must
  // discard.
  out += table;
  out += '\0';
  // Leaves room for the closing zero, which comes from the zero-filled request structures below.
  if (table.size() >= XT_TABLE_MAXNAMELEN) return false;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    // Each attempt asks for the information again, because a table that changed may have a new
    // size.
    typename F::Info info{};
    std::memcpy(info.name, table.data(), table.size());
    socklen_t length = sizeof(info);
    if (::getsockopt(sock, F::kLevel, F::kGetInfo, &info, &length) != 0) {
      // ENOENT is the kernel's answer for a table it does not hold; that is a valid state to
      // record, while other errors fail the read.
      if (errno != ENOENT) return false;
      out += "absent";
      return true;
    }
    if (length != sizeof(info)) return false;
    // Whole words, so that the request header and every entry are aligned.
    // The kernel takes exactly the header and the table's size.
    const size_t bytes = sizeof(typename F::Entries) + info.size;
    // Rounds up to whole 8-byte words: 41 bytes take (41 + 7) / 8 = 6 words. The byte count passed
    // to the kernel stays unrounded.
    std::vector<uint64_t> words((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* request = reinterpret_cast<typename F::Entries*>(words.data());
    std::memcpy(request->name, table.data(), table.size());
    request->size = info.size;
    length = static_cast<socklen_t>(bytes);
    if (::getsockopt(sock, F::kLevel, F::kGetEntries, request, &length) != 0) {
      // The table changed between the two requests.
      if (errno == EAGAIN) continue;
      return false;
    }
    if (length != bytes || request->size != info.size) return false;
    uint8_t* entries =
        reinterpret_cast<uint8_t*>(words.data()) + offsetof(typename F::Entries, entrytable);
    if (!clearCounters<F>(entries, info.size)) return false;
    // Hook offsets and underflows go in beside the entries, so a change in where the chains start
    // shows up as well.
    appendBytes(out, info.valid_hooks);
    appendBytes(out, info.hook_entry);
    appendBytes(out, info.underflow);
    appendBytes(out, info.num_entries);
    appendBytes(out, info.size);
    out.append(reinterpret_cast<const char*>(entries), info.size);
    return true;
  }
  // Every attempt met a table that had changed in between.
  return false;
}

}  // namespace

std::vector<std::string> tablesOfText(std::string_view text) {
  std::vector<std::string> tables;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a line feed end is npos, so the rest of the text is taken as the last line.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skips a lone "*", which names no table. The lines "*filter", "*nat", "*filter" give filter
    // and nat.
    if (line.size() < 2 || line.front() != '*') continue;
    const std::string table(line.substr(1));
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  }
  return tables;
}

std::optional<std::string> tableSnapshot(int aclType, int namespaceFd,
                                         const std::string& namespaceName,
                                         const std::vector<std::string>& tables) {
  // Any type other than kIpv6 is read as IPv4.
  const int domain = aclType == IptablesManager::kIpv6 ? AF_INET6 : AF_INET;
  // The kernel answers for the namespace the socket was created in, so one socket serves all the
  // tables.
  Mivo::UniqueFd sock(namespaceFd < 0
                          ? Mivo::socketAt(domain, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW, "")
                          : Mivo::socketIn(domain, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW,
                                           namespaceFd, namespaceName));
  if (!sock.valid()) return std::nullopt;
  std::string out;
  for (const std::string& table : tables) {
    const bool read = aclType == IptablesManager::kIpv6 ? appendTable<Ipv6>(sock.get(), table, out)
                                                        : appendTable<Ipv4>(sock.get(), table, out);
    if (!read) {
      ZEL_TRACE("Acl", 1, kSource,
                "tableSnapshot: cannot read table " << table << ": " << std::strerror(errno));
      return std::nullopt;
    }
  }
  // With no tables this is an empty string, which differs from the nullopt of a failed read.
  return out;
}

}  // namespace AclUtils
