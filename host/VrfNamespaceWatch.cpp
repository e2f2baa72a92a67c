/*
 * Compares the namespace each listed VRF names with the identity recorded in seen_, and restarts,
 * stops or starts the VRF to match. check() collects a Change from checkVrf() for each VRF, then
 * sets the states, forgets VRFs no longer listed and reports once through devicesChanged_.
 * takenDown_ carries over from one check to the next which VRFs are down because of this watch, so
 * that one the state file wants down is not brought up.
 */
#include "VrfNamespaceWatch.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "zel/ActivityFacility.h"
#include "zel/Time.h"

namespace VantorHost {

VrfNamespaceWatch::VrfNamespaceWatch(const Zel::Ptr<Zorbel::EntityManager>& store,
                                     const StateFile::StatePaths& paths,
                                     std::shared_ptr<VrfNamespaceLocks> locks,
                                     std::function<void()> devicesChanged)
    : store_(store),
      vrfStatusPath_(paths.vrfStatusLocal),
      locks_(std::move(locks)),
      devicesChanged_(std::move(devicesChanged)) {
  // devicesChanged_ may run in here, before the constructor returns, so the callback must be
  // usable by then.
  check();
  Zel::Ptr<ZelClock> w = Zel::make<ZelClock>(Zel::ActivityFacility::clock(), this);
  w->timeMinIs(Zel::now() + kCheckInterval);
  clock_ = w;
}

VrfNamespaceWatch::~VrfNamespaceWatch() { clock_ = nullptr; }

void VrfNamespaceWatch::ZelClock::onTime() {
  VrfNamespaceWatch* watch = liveOwner();
  if (!watch) return;
  // Set before the check, so the interval runs from the start of one check and not from its end.
  timeMinIs(Zel::now() + kCheckInterval);
  watch->check();
}

void VrfNamespaceWatch::reloaded() {
  // The states are now the file's. A leftover entry would make a VRF the file sets down look like
  // one to bring up again.
  takenDown_.clear();
  check();
}

VrfNamespaceWatch::Change VrfNamespaceWatch::checkVrf(const std::string& vrf, const std::string& ns,
                                                      bool up) {
  const std::string shownVrf = Mivo::NetnsPath::printable(vrf);
  const std::string shownNs = Mivo::NetnsPath::printable(ns);
  Mivo::UniqueFd fd(Mivo::NetnsPath::open(ns));
  const std::optional<Mivo::NamespaceIdentity> id =
      fd.valid() ? Mivo::NetnsPath::identity(fd.get()) : std::nullopt;
  // Called on every check, also for a namespace held already, which just closes the new
  // descriptor. The text is empty without an identity too, hence both tests below.
  const std::string refusal = id ? locks_->hold(vrf, std::move(fd), *id) : std::string();
  if (!id || !refusal.empty()) {
    // Nothing of this host may keep the namespace alive, nor write there.
    locks_->release(vrf);
    // Erasing the record makes the "is gone" line appear once: the next check finds nothing to
    // erase.
    const bool wasThere = seen_.erase(vrf) > 0;
    // A VRF this watch keeps down is still one the state file wants up.
    if (!up && !takenDown_.contains(vrf)) return Change::none;
    // For an up VRF whose namespace vanishes, the first check returns down; the next sees it not
    // up but in takenDown_, and returns none.
    takenDown_.insert(vrf);
    if (!id && wasThere) {
      std::fprintf(stderr,
                   "vantor-host: VRF %s: network namespace %s is gone; the VRF is down, its "
                   "sockets there closed, until it is there again\n",
                   shownVrf.c_str(), shownNs.c_str());
    } else if (id && refusalSaid_.insert(vrf).second) {
      std::fprintf(stderr, "vantor-host: VRF %s: %s; the VRF is down until that one lets it go\n",
                   shownVrf.c_str(), refusal.c_str());
    }
    return up ? Change::down : Change::none;
  }
  refusalSaid_.erase(vrf);
  // Done after the new namespace is held: the old one stays open until here, so the two cannot
  // share an identity.
  locks_->releaseAllBut(vrf, *id);
  // emplace() leaves an existing record as it is, so the old identity can be compared before the
  // next lines overwrite it.
  auto [it, first] = seen_.emplace(vrf, *id);
  const bool another = !first && it->second != *id;
  it->second = *id;
  // The erase comes first in the test so that the entry goes even when the VRF is up already; that
  // case falls through to the comparison result below.
  if (takenDown_.erase(vrf) && !up) {
    std::fprintf(
        stderr, "vantor-host: VRF %s: network namespace %s is there; the VRF starts afresh in it\n",
        shownVrf.c_str(), shownNs.c_str());
    return Change::up;
  }
  if (!another || !up) return Change::none;
  std::fprintf(stderr,
               "vantor-host: VRF %s: network namespace %s is another one now (device and "
               "inode changed); the VRF starts afresh in it\n",
               shownVrf.c_str(), shownNs.c_str());
  return Change::downUp;
}

void VrfNamespaceWatch::check() {
  auto all = Zel::ptr_cast<Ip::AllVrfStatusLocal>(store_->getEntity(vrfStatusPath_));
  std::set<std::string> listed;
  // Applied after the walk, so that no state is set while vrfMap() is being iterated.
  std::vector<std::pair<Zel::Ptr<Ip::VrfStatusLocal>, Change>> changes;
  if (all) {
    for (const auto& [name, status] : all->vrfMap()) {
      const std::string vrf = name.stringValue();
      const std::string ns = status->networkNamespace().stringValue();
      // The host's own namespace is the default VRF's; a name that is no
      // file name is refused where it is applied.
      if (Mivo::NetnsPath::isOwn(ns) || !Mivo::NetnsPath::isPlainName(ns)) continue;
      listed.insert(vrf);
      const Change change = checkVrf(vrf, ns, status->state() == Ip::VrfState::up);
      if (change != Change::none) changes.emplace_back(status, change);
    }
  }
  // Down drops what was made for the old namespace, up makes it anew.
  for (const auto& [status, change] : changes) {
    // downUp passes both tests in this order, down just the first and up just the second.
    if (change != Change::up) status->stateIs(Ip::VrfState::down);
    if (change != Change::down) status->stateIs(Ip::VrfState::up);
  }
  // Without a VRF status `listed` is empty, so all records and locks go.
  const auto unlisted = [&](auto& set) {
    for (auto it = set.begin(); it != set.end();) {
      it = listed.contains(*it) ? std::next(it) : set.erase(it);
    }
  };
  for (auto it = seen_.begin(); it != seen_.end();) {
    it = listed.contains(it->first) ? std::next(it) : seen_.erase(it);
  }
  unlisted(takenDown_);
  unlisted(refusalSaid_);
  // vrfs() returns a copy, so release() can change the map behind it during the loop.
  for (const std::string& vrf : locks_->vrfs()) {
    if (!listed.contains(vrf)) locks_->release(vrf);
  }
  if (!changes.empty() && devicesChanged_) devicesChanged_();
}

}  // namespace VantorHost
