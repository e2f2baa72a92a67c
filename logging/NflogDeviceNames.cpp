#include "logging/NflogDeviceNames.h"

#include <net/if.h>
#include <sys/ioctl.h>

#include <cstring>

#include "zel/Time.h"

namespace Vantor {

void NflogDeviceNames::socketIs(int nameSocket) {
  if (nameSocket == socket_) return;
  socket_ = nameSocket;
  names_.clear();
}

std::string NflogDeviceNames::name(uint32_t ifIndex) {
  if (ifIndex == 0) return std::string();
  const double now = Zel::now();
  if (const Entry* kept = names_.lookup(ifIndex)) {
    // Time going back (a clock set by hand) counts as old.
    if (now >= kept->askedAt && now - kept->askedAt < kMaxAge) return kept->name;
  }
  std::string name = asked(ifIndex);
  if (name.empty()) {
    names_.erase(ifIndex);
    return name;
  }
  if (names_.size() >= kMaxNames) names_.clear();
  names_.insert_or_assign(ifIndex, Entry{name, now});
  return name;
}

// On the given socket one ioctl; without one, if_indextoname opens a socket
// for every name, which costs ten times as much.
std::string NflogDeviceNames::asked(uint32_t ifIndex) const {
  if (socket_ >= 0) {
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    request.ifr_ifindex = static_cast<int>(ifIndex);
    if (ioctl(socket_, SIOCGIFNAME, &request) != 0) return std::string();
    return std::string(request.ifr_name, strnlen(request.ifr_name, sizeof(request.ifr_name)));
  }
  char name[IF_NAMESIZE] = {};
  if (if_indextoname(ifIndex, name) == nullptr) return std::string();
  return std::string(name, strnlen(name, sizeof(name)));
}

}  // namespace Vantor
