#include "logging/NflogWire.h"

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/Trace.h"

namespace {

constexpr const char* kTraceSource = "Vantor";

// Every request fits in 32 bytes.
constexpr size_t kRequestBytes = 32;

nlmsghdr* putConfigHeader(char* buffer, uint8_t family, uint16_t group) {
  // libmnl leaves an attribute's padding as it was: zeroed here, so that no
  // stale stack bytes go to the kernel.
  std::memset(buffer, 0, kRequestBytes);
  nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
  nlh->nlmsg_type = (NFNL_SUBSYS_ULOG << 8) | NFULNL_MSG_CONFIG;
  nlh->nlmsg_flags = NLM_F_REQUEST;
  auto* nfg = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(nfgenmsg)));
  nfg->nfgen_family = family;
  nfg->version = NFNETLINK_V0;
  nfg->res_id = htons(group);
  return nlh;
}

}  // namespace

nlmsghdr* nflogBuildCfgPfRequest(char* buffer, uint8_t command) {
  nlmsghdr* nlh = putConfigHeader(buffer, AF_INET, 0);
  const nfulnl_msg_config_cmd cmd = {command};
  mnl_attr_put(nlh, NFULA_CFG_CMD, sizeof(cmd), &cmd);
  return nlh;
}

nlmsghdr* nflogBuildCfgRequest(char* buffer, uint8_t command, uint16_t group) {
  nlmsghdr* nlh = putConfigHeader(buffer, AF_INET, group);
  const nfulnl_msg_config_cmd cmd = {command};
  mnl_attr_put(nlh, NFULA_CFG_CMD, sizeof(cmd), &cmd);
  return nlh;
}

nlmsghdr* nflogBuildCfgParams(char* buffer, uint8_t copyMode, uint32_t copyRange, uint16_t group) {
  nlmsghdr* nlh = putConfigHeader(buffer, AF_UNSPEC, group);
  nfulnl_msg_config_mode mode;
  std::memset(&mode, 0, sizeof(mode));
  mode.copy_range = htonl(copyRange);
  mode.copy_mode = copyMode;
  mnl_attr_put(nlh, NFULA_CFG_MODE, sizeof(mode), &mode);
  return nlh;
}

namespace Vantor {

int nflogRcvBufSize(const char* text) {
  if (text == nullptr) return kNflogDefaultRcvBufSize;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return kNflogDefaultRcvBufSize;
  if (value < 1 || value > kNflogDefaultRcvBufSize) return kNflogDefaultRcvBufSize;
  return static_cast<int>(value);
}

NflogWalkEnd nflogWalkBuffer(const void* buffer, size_t bytes, uint32_t portId,
                             const std::function<void(const nlmsghdr*)>& onPacket) {
  // The bounds are kept here in unsigned arithmetic: libmnl's walk compares
  // nlmsg_len as a signed int, so a forged length of 2 GiB or more would
  // pass as fitting and the next step would leave the buffer.
  const auto* base = static_cast<const char*>(buffer);
  size_t offset = 0;
  while (bytes - offset >= sizeof(nlmsghdr)) {
    const auto* nlh = reinterpret_cast<const nlmsghdr*>(base + offset);
    if (nlh->nlmsg_len < sizeof(nlmsghdr) || nlh->nlmsg_len > bytes - offset) break;
    const size_t step = MNL_ALIGN(nlh->nlmsg_len);
    if (!mnl_nlmsg_portid_ok(nlh, portId)) {
      errno = ESRCH;
      ACL_TRACE(0, "Error in port id: " << std::strerror(ESRCH));
      return NflogWalkEnd::foreignPort;
    }
    // Passes for every message: the requests carry sequence number 0.
    (void)mnl_nlmsg_seq_ok(nlh, 0);
    if (nlh->nlmsg_type == NLMSG_DONE) {
      ACL_TRACE(0, "End of multipart message");
      return NflogWalkEnd::done;
    }
    if (nlh->nlmsg_type == NLMSG_ERROR) {
      // The code is read only from a message that holds the whole error
      // header: a shorter one would have it lie past the message.
      if (nlh->nlmsg_len < mnl_nlmsg_size(sizeof(nlmsgerr))) {
        ACL_TRACE(0, "Truncated NLMSG_ERROR message of length " << nlh->nlmsg_len);
      } else {
        const auto* err = static_cast<const nlmsgerr*>(mnl_nlmsg_get_payload(nlh));
        // Negated in 64 bits: the kernel's codes are small, a forged INT_MIN
        // must not overflow.
        const int code = static_cast<int>(-static_cast<int64_t>(err->error));
        ACL_TRACE(0, "Error NLMSG_ERROR " << std::strerror(code));
      }
    } else if (nlh->nlmsg_type >= NLMSG_MIN_TYPE) {
      ACL_TRACE(9, "nlmsg_len " << nlh->nlmsg_len << " nlmsg_flags " << nlh->nlmsg_flags
                                << " nlmsg_seq " << nlh->nlmsg_seq << " nlmsg_pid "
                                << nlh->nlmsg_pid);
      onPacket(nlh);
    }
    // The last message's padding may lie past the bytes read.
    if (step >= bytes - offset) break;
    offset += step;
  }
  return NflogWalkEnd::exhausted;
}

}  // namespace Vantor
