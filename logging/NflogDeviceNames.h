#pragma once
// The names of the kernel's devices by index, as the NFLOG socket's
// namespace names them, for the packet messages of that socket.
//
// A name is asked once (SIOCGIFNAME on the socket given) and then kept for
// kMaxAge seconds of the activity loop's time (Zel::now()), so that a packet
// costs no system call for its out-device while a device renamed, or an
// index given to another device, is seen within that time. An index that
// names no device is asked again every time. Another socket (the NFLOG
// socket released and made again) forgets every name.
//
// Single-threaded: used on the activity loop's thread only.

#include <cstdint>
#include <string>

#include "zel/HashMap.h"

namespace Vantor {

class NflogDeviceNames {
 public:
  static constexpr double kMaxAge = 1.0;
  // At most this many names are kept; past it, all are asked again.
  static constexpr size_t kMaxNames = 65536;

  // Names asked on `nameSocket`, any socket in the namespace of the devices;
  // without one (-1), in the caller's namespace, a socket made per name.
  explicit NflogDeviceNames(int nameSocket = -1) : socket_(nameSocket) {}

  void socketIs(int nameSocket);
  // The name of the device of that index, "" when the index names none.
  std::string name(uint32_t ifIndex);

 private:
  struct Entry {
    std::string name;
    double askedAt;
  };
  std::string asked(uint32_t ifIndex) const;

  int socket_;
  Zel::HashMap<uint32_t, Entry> names_;
};

}  // namespace Vantor
