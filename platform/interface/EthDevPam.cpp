#include "interface/EthDevPam.h"

#include "zel/Exception.h"
#include "zel/TypeRegistry.h"

namespace Mivo {

// Turns the descriptor's readable passes into the device's readableCount.
// The back pointer is plain: the device owns this watcher and clears it
// before it goes, so a delivery already under way finds no device.
class EthDevPam::ZelRxFd : public Zel::FileDescriptor::NotifieeConst {
 public:
  explicit ZelRxFd(EthDevPam* device) : device_(device) {}
  void deviceIs(EthDevPam* device) { device_ = device; }
  void onReadableCount() override {
    if (device_) device_->readableCountIs(device_->readableCount() + 1);
  }

 private:
  EthDevPam* device_;
};

EthDevPam::EthDevPam(const IntfId& intfId, const Zel::String8& deviceName, uint16_t kind,
                     const Zel::Ptr<Zel::FileDescriptor>& rxFd)
    : Pam(intfId, deviceName), rxFd_(rxFd) {
  if (!rxFd_) Zel::throwNullArgument("rxFd", "Mivo::EthDevPam::rxFd");
  kind_ = kind;
  zelRxFd_ = Zel::make<ZelRxFd>(this);
  zelRxFd_->notifierIs(rxFd_);
}

EthDevPam::~EthDevPam() {
  zelRxFd_->deviceIs(nullptr);
  zelRxFd_->notifierIs(nullptr);
}

}  // namespace Mivo

ZEL_REGISTER_TYPE(Mivo::EthDevPam);
