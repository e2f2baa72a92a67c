#include "VrfNamespaceWatch.h"

#include <cstdio>
#include <set>
#include <vector>

#include "ip/AllVrfStatusLocal.h"
#include "zel/ActivityFacility.h"
#include "zel/Time.h"

namespace VantorHost {

VrfNamespaceWatch::VrfNamespaceWatch(const Zel::Ptr<Zorbel::EntityManager>& store,
                                     const StateFile::StatePaths& paths)
    : store_(store), vrfStatusPath_(paths.vrfStatusLocal) {
  check();
  Zel::Ptr<ZelClock> w = Zel::make<ZelClock>(Zel::ActivityFacility::clock(), this);
  w->timeMinIs(Zel::now() + kCheckInterval);
  clock_ = w;
}

VrfNamespaceWatch::~VrfNamespaceWatch() { clock_ = nullptr; }

void VrfNamespaceWatch::ZelClock::onTime() {
  VrfNamespaceWatch* watch = liveOwner();
  if (!watch) return;
  timeMinIs(Zel::now() + kCheckInterval);
  watch->check();
}

void VrfNamespaceWatch::check() {
  auto all = Zel::ptr_cast<Ip::AllVrfStatusLocal>(store_->getEntity(vrfStatusPath_));
  std::set<std::string> listed;
  std::vector<Zel::Ptr<Ip::VrfStatusLocal>> changed;
  if (all) {
    for (const auto& [name, status] : all->vrfMap()) {
      const std::string vrf = name.stringValue();
      const std::string ns = status->networkNamespace().stringValue();
      // The host's own namespace is the default VRF's; a name that is no
      // file name is refused where it is applied.
      if (Mivo::NetnsPath::isOwn(ns) || !Mivo::NetnsPath::isPlainName(ns)) continue;
      listed.insert(vrf);
      const std::optional<Mivo::NamespaceIdentity> identity = Mivo::NetnsPath::identity(ns);
      if (!identity) continue;
      auto [it, first] = seen_.emplace(vrf, *identity);
      if (first || it->second == *identity) continue;
      it->second = *identity;
      if (status->state() != Ip::VrfState::up) continue;
      std::fprintf(stderr,
                   "vantor-host: VRF %s: network namespace %s is another one now (device and "
                   "inode changed); the VRF starts afresh in it\n",
                   Mivo::NetnsPath::printable(vrf).c_str(), Mivo::NetnsPath::printable(ns).c_str());
      changed.push_back(status);
    }
  }
  // Down drops what was made for the old namespace, up makes it anew.
  for (const Zel::Ptr<Ip::VrfStatusLocal>& status : changed) {
    status->stateIs(Ip::VrfState::down);
    status->stateIs(Ip::VrfState::up);
  }
  for (auto it = seen_.begin(); it != seen_.end();) {
    it = listed.count(it->first) ? std::next(it) : seen_.erase(it);
  }
}

}  // namespace VantorHost
