#pragma once
// The table walk with C linkage, exported from the library for callers that
// want a VRF's filter-table counters without the reader classes.
//
// aipt_init reads the whole "filter" table through the caller's raw socket
// into a handle: the table information and a freshly allocated entries
// buffer (the request header, then the entries) that aipt_free releases.
// aipt_read_counters reads the table and walks it into a singly linked list
// of counter nodes, one per counted entry in kernel order: the rules and
// policy entry of INPUT, FORWARD and OUTPUT, the rules and closing entry of
// each user chain (chain heads, the other hooks' entries and the table's
// closing entry are not counted). aipt_free_counters releases a list.
// The aip6t_ forms do the same with the IPv6 requests; the handle and the
// list are the same types, so aip6t_free and aipt_free release either.
//
// The socket is the caller's: nothing here closes it. Failures set errno:
// the failed request's, ENOMEM when memory could not be had, ENODATA for a
// table of at most one entry, EBADMSG for an answer that does not hold
// together (an entry outside the table), EAGAIN when the table changed
// during each attempt to read it.
//
// The walk is the one the reader classes use (IptablesTableWalk.h); only the
// list is built here.

// The C library's socket headers go first: the kernel headers defer to them.
// clang-format off
#include <netinet/in.h>
#include <sys/socket.h>
#include <linux/netfilter_ipv4/ip_tables.h>
// clang-format on
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The table handle, in the caller's storage.
struct aipt_handle {
  struct ipt_getinfo info;  // the same layout for IPv6
  // An ipt_get_entries (IPv4) or ip6t_get_entries (IPv6): name, size, then
  // the entries. Null when the handle holds no table.
  void* entries;
};

// One counted entry: its chain (zero-terminated) and its packet count.
struct aipt_counters {
  char chain[32];
  uint64_t pkts;
  struct aipt_counters* next;  // null at the end of the list
};

// 0 when the handle holds the table; -1 (errno set) otherwise.
__attribute__((visibility("default"))) int aipt_init(int sockfd, struct aipt_handle* handle);
// The head of a new list, or null (errno set).
__attribute__((visibility("default"))) struct aipt_counters* aipt_read_counters(int sockfd);
// Frees the handle's entries buffer and clears its pointer.
__attribute__((visibility("default"))) void aipt_free(struct aipt_handle* handle);
// Frees every node of the list; null is allowed.
__attribute__((visibility("default"))) void aipt_free_counters(struct aipt_counters* head);

__attribute__((visibility("default"))) int aip6t_init(int sockfd, struct aipt_handle* handle);
__attribute__((visibility("default"))) struct aipt_counters* aip6t_read_counters(int sockfd);
__attribute__((visibility("default"))) void aip6t_free(struct aipt_handle* handle);
__attribute__((visibility("default"))) void aip6t_free_counters(struct aipt_counters* head);

#ifdef __cplusplus
}
#endif
