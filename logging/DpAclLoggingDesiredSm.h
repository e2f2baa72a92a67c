#pragma once
// The logging-desired tracker.
//
// Keeps each packet-access desired-interface directory in line with the
// interface bindings (`intfConfig`, "acl/intf/config/all"): an interface is
// listed in `desiredIngressIntfDir` while an ACL of any type is bound to it
// ingress, in `desiredEgressIntfDir` while one is bound to it egress. Only
// the binding counts: the ACL's rules, their log option and even whether an
// ACL of that name exists play no part; an empty ACL name is no binding. The
// platform's packet-access managers read the directories and give each
// listed interface a device, which the packet loggers then read.
//
// Watches the bindings through one watcher per ACL type (ZelIntfTypeConfig)
// and, under it, one per binding table (ZelAclIntf, by direction). What runs
// a check of one (direction, interface) (doCheckAclLoggingDesired, which
// writes that direction's directory once, listed or not):
//  - a binding of a table added, changed or removed: that interface;
//  - a type watcher's start (the start-up sweep, and a type that appears):
//    every interface of every table of the type, once per table;
//  - a type watcher's close (its type left the bindings, or the tracker is
//    destroyed): the same walk, each check against the bindings as they are
//    now, so an interface bound only under the departed type leaves.
// A table that appears under a known type is not walked; one that goes
// leaves its interfaces listed until something checks them again.
//
// Single-threaded: everything runs on the activity loop.

#include "acl/AclDirection.h"
#include "acl/AclIntf.h"
#include "acl/AclType.h"
#include "acl/IntfConfig.h"
#include "acl/IntfTypeConfig.h"
#include "mivo/IntfId.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"
#include "zel/Watcher.h"

namespace Zel {
struct WatcherAttrAccess;
}  // namespace Zel

namespace Interface {
class PamDesiredIntfDir;
}

namespace Vantor {

#define VANTOR_DPACLLOGGINGDESIREDSM_INPUTS(X)                                          \
  X(WATCHED, intfConfig, IntfConfig, Acl::IntfConfig)                                   \
  X(HANDLE, desiredIngressIntfDir, DesiredIngressIntfDir, Interface::PamDesiredIntfDir) \
  X(HANDLE, desiredEgressIntfDir, DesiredEgressIntfDir, Interface::PamDesiredIntfDir)

class DpAclLoggingDesiredSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(DpAclLoggingDesiredSm, "Vantor::DpAclLoggingDesiredSm",
                    VANTOR_DPACLLOGGINGDESIREDSM_INPUTS)
  class ZelIntfTypeConfig;

  ~DpAclLoggingDesiredSm() override;

  // Re-points the tracker at other bindings and reconciles its watchers.
  void intfConfigIs(const Zel::Ptr<Acl::IntfConfig>& config);

  // Lists or unlists one interface in one direction's directory.
  void doCheckAclLoggingDesired(Acl::AclDirection direction, const Mivo::IntfId& intfName);

  // The per-type watchers. A null argument raises the range exception.
  Zel::Ptr<ZelIntfTypeConfig> intfTypeConfig(Acl::AclType type) const;
  size_t intfTypeConfigSize() const { return intfTypeConfig_.size(); }
  void intfTypeConfigIs(const Zel::Ptr<Acl::IntfTypeConfig>& intfTypeConfig);
  Zel::Ptr<Acl::IntfTypeConfig> intfTypeConfigDel(Acl::AclType type);
  void intfTypeConfigDelAll();
  // The per-type watchers by name: each member the bindings it watches.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

 protected:
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  class ZelIntfConfig : public Zel::Watcher<Acl::IntfConfig, DpAclLoggingDesiredSm> {
   public:
    using Watcher::Watcher;
    void onConfig(const Acl::AclType& type) override;
    void onConfigzelImmediate() override {
      if (DpAclLoggingDesiredSm* sm = liveOwner()) sm->doSyncIntfTypeConfig();
    }

   protected:
    void onNotifierIs() override { owner()->doSyncIntfTypeConfig(); }
  };

  DpAclLoggingDesiredSm() = default;
  void handleInitialized() { doSyncIntfTypeConfig(); }
  // A watcher per type of the bindings, none for a type they lack.
  void doSyncIntfTypeConfig();

  Zel::HashMap<Acl::AclType, Zel::Ptr<ZelIntfTypeConfig>> intfTypeConfig_;
};

// The watcher of one ACL type's bindings: one watcher per binding table.
class DpAclLoggingDesiredSm::ZelIntfTypeConfig
    : public Zel::Watcher<Acl::IntfTypeConfig, DpAclLoggingDesiredSm> {
 public:
  class ZelAclIntf;
  static constexpr const char* zelTypeName = "Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig";
  // Its fields by name, for the type registry (DpAclLoggingDesiredSmAttrs.cpp).
  static const std::vector<Zel::WatcherAttrAccess>& zelAttrAccess();

  ZelIntfTypeConfig(const Zel::Ptr<Acl::IntfTypeConfig>& config, DpAclLoggingDesiredSm* sm);
  ~ZelIntfTypeConfig() override;

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  Zel::Ptr<ZelAclIntf> aclIntf(Acl::AclDirection direction) const;
  size_t aclIntfSize() const { return aclIntf_.size(); }
  void aclIntfIs(const Zel::Ptr<Acl::AclIntf>& aclIntf);
  Zel::Ptr<Acl::AclIntf> aclIntfDel(Acl::AclDirection direction);
  void aclIntfDelAll();

  void onIntf(const Acl::AclDirection& direction) override;
  void onIntfzelImmediate() override { doSyncAclIntf(); }
  void hasNotificationActiveIs(bool active) override;
  // A change of the mark closes the watcher (its checks).
  void zelDoZombieReactors(bool mark) override;

  // Checks every interface of every table of the watched type.
  void handleInitialized();
  void doClose();

 protected:
  void onNotifierIs() override { doSyncAclIntf(); }

 private:
  void doSyncAclIntf();
  void doCheckAll();

  Zel::HashMap<Acl::AclDirection, Zel::Ptr<ZelAclIntf>> aclIntf_;
  bool initialized_ = false;
};

// The watcher of one binding table: a changed binding checks its interface.
class DpAclLoggingDesiredSm::ZelIntfTypeConfig::ZelAclIntf
    : public Zel::Watcher<Acl::AclIntf, ZelIntfTypeConfig> {
 public:
  using Watcher::Watcher;
  void onIntf(const Mivo::IntfId& intf) override;
};

// The exported factory: the same as DpAclLoggingDesiredSmIs.
Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir);

}  // namespace Vantor
