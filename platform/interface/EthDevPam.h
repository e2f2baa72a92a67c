#pragma once
// The Ethernet kind of packet-access device.
//
// Carries the 16-bit kind value its manager gave it (the manager's numeric
// setting; packet loggers tell ingress from egress devices by it) and its
// receive descriptor object (rxFd), which it holds for its whole life and
// which is never null. The device follows that descriptor: every readable
// pass of it raises the device's readableCount by one, so switching the
// descriptor's read notifications off (notifyOnReadableIs(false)) pauses the
// device's watchers until they are switched on again. The concrete device
// sets the descriptor number (descriptorIs) when it opens its socket and
// closes the socket itself.

#include <cstdint>

#include "interface/Pam.h"
#include "zel/FileDescriptor.h"

namespace Mivo {

#define MIVO_ETH_DEV_PAM_ATTRS(X) X(KEY, kind, Kind, uint16_t)

class EthDevPam : public Pam {
  ZEL_MODEL_CLASS(EthDevPam, Mivo::Pam, "Mivo::EthDevPam", MIVO_ETH_DEV_PAM_ATTRS)
  ~EthDevPam() override;

  const Zel::Ptr<Zel::FileDescriptor>& rxFd() const { return rxFd_; }

 protected:
  // A null rxFd raises the null-argument range exception.
  EthDevPam(const IntfId& intfId, const Zel::String8& deviceName, uint16_t kind,
            const Zel::Ptr<Zel::FileDescriptor>& rxFd);

 private:
  class ZelRxFd;
  Zel::Ptr<Zel::FileDescriptor> rxFd_;
  Zel::Ptr<ZelRxFd> zelRxFd_;
};

}  // namespace Mivo
