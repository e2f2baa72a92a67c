/*
 * Puts C linkage over the shared table read and walk. Both families go through the same two
 * helpers and differ only in the entry layout passed in. The init path hands the table buffer to
 * the caller's handle; the counter path uses such a handle as a temporary, walks it into a
 * malloc'd list and frees it before returning.
 */
#include "controlplane/IptablesCounterList.h"

#include <linux/netfilter_ipv6/ip6_tables.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "controlplane/IptablesTableWalk.h"

namespace {

using Vantor::IptablesEntryLayout;

// The raw info answer is copied whole into handle->info, so the sizes must agree for both
// families.
static_assert(sizeof(ipt_getinfo) == Vantor::kTableInfoSize);
static_assert(sizeof(ip6t_getinfo) == sizeof(ipt_getinfo));
// readCounters finds the first entry with the IPv4 offset even for an IPv6 table.
static_assert(offsetof(ipt_get_entries, entrytable) == offsetof(ip6t_get_entries, entrytable));

int tableInit(int sockfd, aipt_handle* handle, const IptablesEntryLayout& layout) {
  if (!handle) {
    errno = EINVAL;
    return -1;
  }
  // Cleared before the read, so aipt_free is harmless on a handle whose init failed.
  handle->entries = nullptr;
  Vantor::IptablesTableInfo info;
  Vantor::TableBuffer buffer;
  std::span<const uint8_t> entries;
  int error = 0;
  if (!Vantor::readIptablesTable(sockfd, layout, info, buffer, entries, error, &::getsockopt,
                                 reinterpret_cast<uint8_t*>(&handle->info))) {
    errno = error;
    return -1;
  }
  // Ownership passes to the handle; the buffer came from malloc, which matches the free in
  // aipt_free.
  handle->entries = buffer.release();
  return 0;
}

// Appends a node per counted entry; stops the walk when a node cannot be had.
class ListSink : public Vantor::TableCountSink {
 public:
  // Frees the partial list when the walk fails; after release() there is nothing left to free.
  ~ListSink() { aipt_free_counters(head_); }
  bool count(std::string_view chainName, uint64_t packets) override {
    auto* node = static_cast<aipt_counters*>(std::malloc(sizeof(aipt_counters)));
    if (!node) {
      outOfMemory_ = true;
      return false;
    }
    // The walk cuts chain names to fit with their zero.
    const size_t n = std::min(chainName.size(), sizeof(node->chain) - 1);
    std::memcpy(node->chain, chainName.data(), n);
    // For "INPUT" this writes 27 zeros after the 5 letters, so no uninitialised bytes reach the
    // caller.
    std::memset(node->chain + n, 0, sizeof(node->chain) - n);
    node->pkts = packets;
    node->next = nullptr;
    *tail_ = node;
    // Pointing at the last link appends without a scan and keeps kernel order.
    tail_ = &node->next;
    return true;
  }
  bool outOfMemory() const { return outOfMemory_; }
  aipt_counters* release() {
    aipt_counters* head = head_;
    head_ = nullptr;
    tail_ = &head_;
    return head;
  }

 private:
  aipt_counters* head_ = nullptr;
  aipt_counters** tail_ = &head_;
  bool outOfMemory_ = false;
};

aipt_counters* readCounters(int sockfd, const IptablesEntryLayout& layout) {
  aipt_handle handle;
  if (tableInit(sockfd, &handle, layout) != 0) return nullptr;
  const auto* answer = static_cast<const uint8_t*>(handle.entries);
  Vantor::IptablesTableInfo info;
  info.validHooks = handle.info.valid_hooks;
  for (size_t h = 0; h < Vantor::IptablesTableInfo::kHooks; ++h) {
    info.hookEntry[h] = handle.info.hook_entry[h];
  }
  info.size = handle.info.size;
  const std::span<const uint8_t> entries(answer + offsetof(ipt_get_entries, entrytable), info.size);
  ListSink list;
  const Vantor::TableWalkError walked = Vantor::walkIptablesTable(info, entries, layout, list);
  // The nodes hold copies of the chain names, so the table can go before the list is used. Freeing
  // it here also keeps that call from touching the errno set below.
  aipt_free(&handle);
  if (walked == Vantor::TableWalkError::none) return list.release();
  // Memory is checked first because the walk reports a refused count as malformed, which would
  // otherwise become EBADMSG.
  errno = list.outOfMemory()                             ? ENOMEM
          : walked == Vantor::TableWalkError::emptyTable ? ENODATA
                                                         : EBADMSG;
  return nullptr;
}

}  // namespace

extern "C" {

int aipt_init(int sockfd, aipt_handle* handle) {
  return tableInit(sockfd, handle, Vantor::kIpv4EntryLayout);
}

aipt_counters* aipt_read_counters(int sockfd) {
  return readCounters(sockfd, Vantor::kIpv4EntryLayout);
}

void aipt_free(aipt_handle* handle) {
  if (!handle) return;
  std::free(handle->entries);
  handle->entries = nullptr;
}

void aipt_free_counters(aipt_counters* head) {
  while (head) {
    // The link is read before its node is freed.
    aipt_counters* next = head->next;
    std::free(head);
    head = next;
  }
}

int aip6t_init(int sockfd, aipt_handle* handle) {
  return tableInit(sockfd, handle, Vantor::kIpv6EntryLayout);
}

aipt_counters* aip6t_read_counters(int sockfd) {
  return readCounters(sockfd, Vantor::kIpv6EntryLayout);
}

void aip6t_free(aipt_handle* handle) { aipt_free(handle); }

void aip6t_free_counters(aipt_counters* head) { aipt_free_counters(head); }

}  // extern "C"
