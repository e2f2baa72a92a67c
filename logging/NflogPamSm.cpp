// The packet logger's NFLOG socket: made closed by the start-up sweep of
// every logger, opened while `netlinkFdEnabled` is set (the egress logger
// only), each packet message matched against the logger's configuration.

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "logging/DpAclLoggingPamSm.h"
#include "logging/NflogDeviceNames.h"
#include "logging/NflogMessage.h"
#include "logging/NflogSocket.h"

namespace Vantor {

void DpAclLoggingPamSm::netlinkFdIs() {
  if (nflogSocket_) return;
  // The device names live with the socket's handler, asked again when the
  // socket is another.
  nflogSocket_ = std::make_unique<NflogSocket>(
      [this, names = NflogDeviceNames()](const nlmsghdr* nlh) mutable {
        names.socketIs(nflogSocket_->netlinkFd()->descriptor());
        parseNflogMsg(nlh, config(), intfConfig(), names);
      });
}

bool DpAclLoggingPamSm::netlinkFdEnabled() const {
  return nflogSocket_ && nflogSocket_->netlinkFdEnabled();
}

void DpAclLoggingPamSm::netlinkFdEnabledIs(bool enabled) {
  if (nflogSocket_) nflogSocket_->netlinkFdEnabledIs(enabled);
}

Zel::Ptr<Zel::FileDescriptor> DpAclLoggingPamSm::netlinkFd() const {
  return nflogSocket_ ? nflogSocket_->netlinkFd() : Zel::Ptr<Zel::FileDescriptor>();
}

}  // namespace Vantor
