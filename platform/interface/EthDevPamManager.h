#pragma once
// The packet-access manager of one direction.
//
// Keeps the collection (pamCollection) holding one packet-access device for
// every interface that the desired directory (desiredIntfDir) lists with true
// and whose kernel device name the device-name directory (deviceIntfStatusDir)
// knows; an interface that stops being desired, leaves the device-name
// directory or loses its device name loses its device. A device whose
// interface's kernel device is renamed is made anew under the new name.
//
// Devices come from a factory, given the interface, its kernel device name
// and the manager's settings: the one set on the manager (deviceFactoryIs),
// else the process's default factory (defaultDeviceFactoryIs) at the moment
// the manager was made. A factory that gives none leaves the interface
// without a device (traced); a manager without factory makes none.
//
// Settings: `kind`, the 16-bit kind value every device carries (readers tell
// the manager's devices by it); `sockRcvBuf`, the receive buffer in bytes
// that a device asks of its socket (0: the kernel's default); `nonBlocking`,
// whether the devices' sockets are non-blocking, so that a read on a spurious
// readiness cannot stall the loop. Changing a setting, or the factory, makes
// every device anew with the new settings, in place (one replacement per
// interface).

#include <cstdint>
#include <functional>

#include "interface/DeviceIntfStatusDir.h"
#include "interface/EthDevPamCollection.h"
#include "interface/PamDesiredIntfDir.h"
#include "zel/Model.h"

namespace Interface {

#define INTERFACE_ETH_DEV_PAM_MANAGER_ATTRS(X) \
  X(CUSTOM, kind, Kind, uint16_t)              \
  X(CUSTOM, sockRcvBuf, SockRcvBuf, uint32_t)  \
  X(CUSTOM, nonBlocking, NonBlocking, bool)

class EthDevPamManager : public Zel::Notifier {
  ZEL_MODEL_CLASS(EthDevPamManager, Zel::Notifier, "Interface::EthDevPamManager",
                  INTERFACE_ETH_DEV_PAM_MANAGER_ATTRS)

  struct Settings {
    uint16_t kind = 0;
    uint32_t sockRcvBuf = 0;
    bool nonBlocking = false;
  };
  using DeviceFactory = std::function<Zel::Ptr<Mivo::Pam>(
      const Mivo::IntfId& intfId, const Zel::String8& deviceName, const Settings& settings)>;

  // Any input may be null: without a desired directory or device-name
  // directory no interface gets a device; without a collection nothing is
  // kept.
  static Zel::Ptr<EthDevPamManager> EthDevPamManagerIs(
      const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
      const Zel::Ptr<EthDevPamCollection>& pamCollection,
      const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir,
      const DeviceFactory& deviceFactory = DeviceFactory());
  // The creator a model owner's generated member uses.
  static Zel::Ptr<EthDevPamManager> zelCreate(
      const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
      const Zel::Ptr<EthDevPamCollection>& pamCollection,
      const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir) {
    return EthDevPamManagerIs(desiredIntfDir, pamCollection, deviceIntfStatusDir);
  }
  // Are these the very inputs the manager was made from?
  bool zelSameInputs(const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
                     const Zel::Ptr<EthDevPamCollection>& pamCollection,
                     const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir) const;
  ~EthDevPamManager() override;

  const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir() const { return desiredIntfDir_; }
  const Zel::Ptr<EthDevPamCollection>& pamCollection() const { return pamCollection_; }
  const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir() const {
    return deviceIntfStatusDir_;
  }

  void kindIs(uint16_t kind);
  void sockRcvBufIs(uint32_t bytes);
  void nonBlockingIs(bool on);
  Settings settings() const { return Settings{kind(), sockRcvBuf(), nonBlocking()}; }

  const DeviceFactory& deviceFactory() const { return deviceFactory_; }
  void deviceFactoryIs(const DeviceFactory& factory);

  // The factory managers made from now on start with (none at first).
  static const DeviceFactory& defaultDeviceFactory();
  static void defaultDeviceFactoryIs(const DeviceFactory& factory);

  // Switches the manager's reactions to its directories off or on; switched
  // on again, it brings the collection up to date at once.
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on);

 private:
  class ZelDesiredIntfDir;
  class ZelDeviceIntfStatusDir;

  EthDevPamManager(const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
                   const Zel::Ptr<EthDevPamCollection>& pamCollection,
                   const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir,
                   const DeviceFactory& deviceFactory);

  // Brings one interface's device up to date; `remake` replaces a device
  // that is still right (after a change of settings or factory).
  void doUpdate(const Mivo::IntfId& intfId, bool remake = false);
  void doUpdateAll(bool remake = false);
  Zel::String8 wantedDeviceName(const Mivo::IntfId& intfId) const;

  Zel::PtrConst<PamDesiredIntfDir> desiredIntfDir_;
  Zel::Ptr<EthDevPamCollection> pamCollection_;
  Zel::PtrConst<DeviceIntfStatusDir> deviceIntfStatusDir_;
  DeviceFactory deviceFactory_;
  Zel::Ptr<ZelDesiredIntfDir> zelDesiredIntfDir_;
  Zel::Ptr<ZelDeviceIntfStatusDir> zelDeviceIntfStatusDir_;
  bool notificationActive_ = true;
};

}  // namespace Interface
