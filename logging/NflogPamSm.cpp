// The packet logger's NFLOG socket: made closed by the start-up sweep of
// every logger, opened while `netlinkFdEnabled` is set (the egress logger
// only), each packet message matched against the logger's configuration.

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "logging/DpAclLoggingPamSm.h"
#include "logging/NflogDeviceNames.h"
#include "logging/NflogEgressBindings.h"
#include "logging/NflogMessage.h"
#include "logging/NflogSocket.h"

namespace Vantor {

void DpAclLoggingPamSm::netlinkFdIs() { netlinkFdIs(Zel::Name("netlink")); }

Zel::Ptr<Zel::FileDescriptor> DpAclLoggingPamSm::netlinkFdIs(const Zel::Name& name) {
  if (!nflogSocket_) {
    nflogSocket_ = std::make_unique<NflogSocket>(
        // The device names live with the socket's handler, asked again when
        // the socket is another; so do the bindings by device.
        [this, names = NflogDeviceNames(),
         bindings = NflogEgressBindings()](const nlmsghdr* nlh) mutable {
          names.socketIs(nflogSocket_->netlinkFd()->descriptor());
          parseNflogMsg(nlh, config(), intfConfig(), names, bindings);
        },
        name);
  }
  return nflogSocket_->netlinkFd();
}

void DpAclLoggingPamSm::handleNetlinkSocket() {
  if (nflogSocket_) nflogSocket_->handleNetlinkSocket();
}

void DpAclLoggingPamSm::createNetlinkSocket() {
  if (nflogSocket_) nflogSocket_->createNetlinkSocket();
}

void DpAclLoggingPamSm::deleteNetlinkSocket() {
  if (nflogSocket_) nflogSocket_->deleteNetlinkSocket();
}

void DpAclLoggingPamSm::handleNetlinkFdReadable() {
  if (nflogSocket_) nflogSocket_->handleNetlinkFdReadable();
}

void* DpAclLoggingPamSm::netlinkSocketPtr() const {
  return nflogSocket_ ? nflogSocket_->netlinkSocketPtr() : nullptr;
}

void DpAclLoggingPamSm::netlinkSocketPtrIs(void* socket) {
  if (nflogSocket_) nflogSocket_->netlinkSocketPtrIs(static_cast<mnl_socket*>(socket));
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
