#pragma once
// A packet-access device: the platform's way to hand the packets of one
// interface's kernel device to a reader.
//
// Each device is made for one interface and its kernel device name. Its
// watchers learn that packets are waiting through `readableCount`, which
// grows by one for every activity-loop pass that finds the device readable
// (level-triggered: again on every pass while packets stay unread);
// rxPkt() then takes the next packet off the device, or gives none when no
// packet could be read (nothing waiting, or a receive error, which the device
// traces). Receiving changes no attribute of the device, so readers holding
// the device read-only may receive from it.
//
// The concrete kinds (EthDevPam) open and close whatever the kernel needs.

#include <cstdint>

#include "mivo/IntfId.h"
#include "zel/Model.h"
#include "zel/String8.h"

namespace Mivo {

class Pkt;

#define MIVO_PAM_ATTRS(X)                      \
  X(KEY, intfId, IntfId, Mivo::IntfId)         \
  X(KEY, deviceName, DeviceName, Zel::String8) \
  X(SCALAR, readableCount, ReadableCount, uint64_t)

class Pam : public Zel::Notifier {
  ZEL_MODEL_CLASS(Pam, Zel::Notifier, "Mivo::Pam", MIVO_PAM_ATTRS)
  ~Pam() override;

  virtual Zel::Ptr<Pkt> rxPkt() const = 0;

 protected:
  Pam(const IntfId& intfId, const Zel::String8& deviceName);
};

}  // namespace Mivo
