#include "agent/Agent.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "acl/DefaultPluginLoader.h"
#include "aclutils/IntfDeviceName.h"
#include "agent/PhysicalHardwareProbe.h"
#include "agentbase/Cell.h"
#include "iptables/IntfDeviceName.h"
#include "iptables/LogHandles.h"
#include "model/Trace.h"
#include "tellmark/Tellmark.h"
#include "zel/ActivityManager.h"

namespace {
constexpr const char* kTraceSource = "Vantor";

constexpr unsigned long kFdLimit = 5120;
constexpr unsigned long kIfmarkRequest = 0x80;
constexpr size_t kIfmarkBufferBytes = 128;

// The mounts of doInit, in their order; doMountsComplete takes the entities
// from the same paths.
Zel::String8 statusDpPath() { return Zel::format("cell/%d/acl/status/dp", Cell::cellId()); }
Zel::String8 statusCpPath() { return Cell::path("acl/status/cp", 0); }
Zel::String8 intfStatusLocalPath() { return Cell::path("interface/status/local", 0); }
Zel::String8 vrfStatusLocalPath() { return Cell::path("ip/vrf/status/local", 0); }

template <class T>
Zel::Ptr<T> takeEntity(const Zel::Ptr<Zorbel::EntityManager>& group, const Zel::String8& path) {
  return Zel::ptr_cast<T>(group->getEntity(path));
}

}  // namespace

namespace Vantor {

Zel::Ptr<Agent> agentFactory(const Zel::Name& name) { return Zel::make<Agent>(name); }

Agent::Agent(const Zel::Name& name, AgentDevices devices)
    : AgentBase::CAgent(name), devices_(std::move(devices)) {}

Agent::~Agent() {
  // The created members go in declaration order, each with its Del, so every
  // removal is announced and every removed machine switched off. Nothing is
  // undone in the kernel.
  statusCpDel();
  ipAclTypeCpStatusDelAll();
  aclPluginRulesDel();
  deviceIntfStatusDirDel();
  intfStatusManagerDel();
  desiredIngressIntfDirDel();
  desiredEgressIntfDirDel();
  pamIngressCollectionDel();
  pamEgressCollectionDel();
  pamManIngressDel();
  pamManEgressDel();
  aclTypeIptablesDelAll();
  aclPluginFilterTableSmDelAll();
  aclConfigSmDelAll();
  loggingSmDel();
  aclStatusAllSmDel();
  vrfStatusLocalSmDel();
  cpCounterPollingSmDelAll();
  dpAclLoggingDesiredSmDel();
  dpIngressAclLoggingPamSmDel();
  dpEgressAclLoggingPamSmDel();
  AclUtils::intfDeviceNameResolverIs(nullptr);
  // What is left (the value map, the held handles) is released by the
  // members' destructors in reverse declaration order.
}

void Agent::doInit() {
  ACL_TRACE_ENTER(0, "virtual void Vantor::Agent::doInit()");
  Obel::setFdLimit(kFdLimit);
  Zel::activityManager()->useEpollIs(true);
  if (!std::getenv("TELLMARK_DISABLE")) {
    Zel::String8 traceName = agentZorbelName();
    if (!std::getenv("TELLMARKDIR")) traceName += "-%d";
    traceName += ".tmk";
    Tellmark::initialize(traceName, Tellmark::SizeSpec{32, 32, 32, 32, 32, 32, 32, 32, 32, 32},
                         nullptr, 0, 24);
  }
  ZEL_ASSERT(entityManager());
  mountGroup_ = entityManager()->getMountGroup(this);
  mountGroup_->doMount({"acl/config", "Acl::Config", "r"});
  mountGroup_->doMount({"acl/intf/config/all", "Acl::IntfConfig", "r"});
  mountGroup_->doMount({statusDpPath(), "Zel::Dir", "ri"});
  mountGroup_->doMount({statusCpPath(), "Acl::StatusCpLocal", "fw"});
  mountGroup_->doMount({"acl/status/all", "Acl::Status", "w"});
  mountGroup_->doMount({"logging/config", "Zel::LogConfig", "r"});
  mountGroup_->doMount({"interface/status/all", "Interface::AllIntfStatusDir", "r"});
  mountGroup_->doMount({intfStatusLocalPath(), "Interface::AllIntfStatusLocalDir", "r"});
  mountGroup_->doMount({"interface/status/eth/intf", "Interface::EthIntfStatusDir", "r"});
  mountGroup_->doMount({vrfStatusLocalPath(), "Ip::AllVrfStatusLocal", "r"});
  mountGroup_->doMount({"ip/status", "Ip::Status", "r"});
  mountGroup_->doClose(false, "", 0.0);
  ACL_TRACE_LEAVE(0, "virtual void Vantor::Agent::doInit()");
}

void Agent::takeMountedEntities(const Zel::Ptr<Zorbel::EntityManager>& group) {
  configIs(takeEntity<Acl::Config>(group, "acl/config"));
  intfConfigIs(takeEntity<Acl::IntfConfig>(group, "acl/intf/config/all"));
  statusDpIs(takeEntity<Zel::Dir>(group, statusDpPath()));
  statusCpLocalIs(takeEntity<Acl::StatusCpLocal>(group, statusCpPath()));
  statusIs(takeEntity<Acl::Status>(group, "acl/status/all"));
  logConfigIs(takeEntity<Zel::LogConfig>(group, "logging/config"));
  allIntfStatusDirIs(takeEntity<Interface::AllIntfStatusDir>(group, "interface/status/all"));
  allIntfStatusLocalDirIs(
      takeEntity<Interface::AllIntfStatusLocalDir>(group, intfStatusLocalPath()));
  ethIntfStatusDirIs(takeEntity<Interface::EthIntfStatusDir>(group, "interface/status/eth/intf"));
  allVrfStatusLocalIs(takeEntity<Ip::AllVrfStatusLocal>(group, vrfStatusLocalPath()));
  ipStatusIs(takeEntity<Ip::Status>(group, "ip/status"));
}

// A mounted member that is absent (nothing at its path, or another type) is
// never dereferenced: every step that uses one (mount completion, the
// per-type wiring, the active-role start-up, also when it runs later on
// becoming active or is invoked by name) stops before the objects that need
// it.
bool Agent::mountedMembersPresent(const char* step) const {
  struct Member {
    const char* name;
    bool present;
  };
  const Member members[] = {
      {"config", bool(config())},
      {"intfConfig", bool(intfConfig())},
      {"statusDp", bool(statusDp())},
      {"statusCpLocal", bool(statusCpLocal())},
      {"status", bool(status())},
      {"logConfig", bool(logConfig())},
      {"allIntfStatusDir", bool(allIntfStatusDir())},
      {"allIntfStatusLocalDir", bool(allIntfStatusLocalDir())},
      {"ethIntfStatusDir", bool(ethIntfStatusDir())},
      {"allVrfStatusLocal", bool(allVrfStatusLocal())},
      {"ipStatus", bool(ipStatus())},
  };
  bool all = true;
  for (const Member& m : members) {
    if (m.present) continue;
    ACL_TRACE(0, step << ": mounted member " << m.name
                      << " is absent; the objects that need it "
                         "are not created");
    all = false;
  }
  return all;
}

void Agent::mountKernelNetInfo() {
  const Mivo::NamespaceName ns(Mivo::DEFAULT_NS);
  const Zel::String8 path = Zel::format("kni/ns/%s/status", ns.cString());
  sharedMemoryMount_->doMount(path, "KernelNetInfo::Status", ZelBrenno::MountInfo(3, false, false));
  kniStatusIs(Zel::ptr_cast<KernelNetInfo::Status>(sharedMemoryMount_->getEntity(path)));
}

void Agent::doMountsComplete(const Zorbel::MountStatus&,
                             const Zel::Ptr<Zorbel::EntityManager>& mountGroup) {
  constexpr const char* sig =
      "virtual void Vantor::Agent::doMountsComplete(const Zorbel::MountStatus&, const "
      "Zel::Ptr<Zorbel::EntityManager>&)";
  ACL_TRACE_ENTER(0, sig);
  ssoSmIs(SsoSm::SsoSmIs(redundancyStatus(), this));
  takeMountedEntities(mountGroup);
  sharedMemoryMount_ = Zel::make<ZelBrenno::Mount>(mountGroup);
  sharedMemoryMount_->handleInitialized();
  const Zel::String8 platform = probePhysicalHardware(kernelCommandLinePath());
  if (!platform.empty() && platform != "qulo") {
    ACL_TRACE_SIG(8, "doMountsComplete", ": Acl agent running on physical hardware: " << platform);
    isPhysicalHardwareIs(true);
  }
  statusCpIs("statusCp")->initialize();
  aclPluginRulesIs("aclPluginRules");
  deviceIntfStatusDirIs("deviceIntfStatusDir");
  mountKernelNetInfo();
  if (!mountedMembersPresent("doMountsComplete")) {
    ACL_TRACE_LEAVE(0, sig);
    loadPlugins(entityManager());
    return;
  }
  intfStatusManagerIs(Zel::Ptr<Zel::PtrInterface>(), allIntfStatusDir(), allIntfStatusLocalDir(),
                      deviceIntfStatusDir(), kniStatus());
  doInitAll(Acl::ip());
  doInitAll(Acl::ipv6());
  vrfStatusLocalSmIs(allVrfStatusLocal(), ipStatus(), this);
  if (!slave()) doInitActive();
  ACL_TRACE_LEAVE(0, sig);
  loadPlugins(entityManager());
}

void Agent::loadPlugins(const Zel::Ptr<Zorbel::EntityManager>& entityManager) {
  Zel::Ptr<Acl::PluginContext> context = Zel::make<Acl::PluginContext>();
  context->entityManagerIs(entityManager);
  context->aclPluginRulesIs(aclPluginRules());
  context->redundancyStatusIs(redundancyStatus());
  // The loader and the plug-ins reach the context through a plain reference:
  // the agent keeps it alive as long as it lives.
  pluginContext_ = context;
  Acl::DefaultPluginLoader::instance().contextIs(context.ptr());
  Acl::DefaultPluginLoader::instance().loadPlugins("AclPlugin", "", "");
}

void Agent::doInitAll(Acl::AclType aclType) {
  ACL_TRACE_SIG(8, "void Vantor::Agent::doInitAll(Acl::AclType)", " " << aclType);
  if (!mountedMembersPresent("doInitAll") || !statusCp() || !aclPluginRules()) return;
  Zel::Ptr<AclTypeIptables> typeIptables = aclTypeIptablesIs(aclType);
  cpCounterPollingSmIs(aclType);
  Zel::Ptr<IpAclCpStatus> defaultRecord =
      ipAclTypeCpStatusIs(aclType)->ipAclCpStatusIs(L3::VrfName("default"));
  const Acl::FilterTableAclKey key(aclType, L3::VrfName("default"));
  Zel::Ptr<Acl::AclPluginFilterTableRules> rules = aclPluginRules()->filterTableRulesIs(key);
  rules->chainIs(Acl::IptablesChainType::INPUT);
  rules->chainIs(Acl::IptablesChainType::FORWARD);
  rules->chainIs(Acl::IptablesChainType::OUTPUT);
  Zel::Ptr<Acl::AclTypeStatus> typeStatus = statusCp()->statusIs(aclType);
  aclPluginFilterTableSmIs(key, rules, typeIptables, this);
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus = statusCpLocal()->status(aclType);
  aclConfigSmIs(aclType, config(), config()->config(aclType), intfConfig()->config(aclType),
                config()->cpConfig(aclType), typeStatus, cpStatus, deviceIntfStatusDir(), this);
  const bool loggingOn = aclIpAccessLogHandle().okToLog();
  typeIptables->iptablesIs(config()->config(aclType), intfConfig()->config(aclType),
                           Zel::Ptr<Ip::VrfStatusLocal>(), defaultRecord, ipStatus(),
                           config()->cpConfig(aclType), cpStatus, loggingOn, aclType, rules, this);
}

void Agent::doInitActive() {
  ZEL_ASSERT(!slave());
  ACL_TRACE_SIG(8, "void Vantor::Agent::doInitActive()");
  if (!mountedMembersPresent("doInitActive") || !statusCp()) return;
  doRemoveStaleStatus(config(), intfConfig(), status());
  desiredIngressIntfDirIs("desiredIngressIntfDir");
  desiredEgressIntfDirIs("desiredEgressIntfDir");
  pamIngressCollectionIs("pamIngressCollection");
  pamEgressCollectionIs("pamEgressCollection");
  doInitializePamMan();
  Zel::Ptr<Zel::LogFacilityConfig> aclFacility =
      logConfig() ? logConfig()->facilityConfig("ACL") : nullptr;
  loggingSmIs(aclFacility, logConfig(), this);
  dpAclLoggingDesiredSmIs(intfConfig(), desiredIngressIntfDir(), desiredEgressIntfDir());
  dpIngressAclLoggingPamSmIs(pamIngressCollection(), config(), intfConfig());
  dpEgressAclLoggingPamSmIs(pamEgressCollection(), config(), intfConfig());
  // The NFLOG path compares a packet's out-device with the devices that the
  // egress rule set names, so it asks the programmer's naming.
  AclUtils::intfDeviceNameResolverIs([dir = allIntfStatusDir()](const Zel::String8& intf) {
    return intfDeviceName(dir.ptr(), Mivo::IntfId(intf));
  });
  dpEgressAclLoggingPamSm()->netlinkFdEnabledIs(true);
  aclStatusAllSmIs(config(), status(), statusDp(), statusCp());
  doInitActive(Acl::ip());
  doInitActive(Acl::ipv6());
  pollCounters();
}

void Agent::doRemoveStaleStatus(const Zel::Ptr<Acl::Config>& cfg,
                                const Zel::Ptr<Acl::IntfConfig>& intfCfg,
                                const Zel::Ptr<Acl::Status>& st) {
  if (!st) return;
  for (const auto& [type, typeStatus] : st->statusMap()) {
    Zel::Ptr<Acl::AclTypeConfig> typeConfig = cfg ? cfg->config(type) : nullptr;
    Zel::Ptr<Acl::IntfTypeConfig> typeIntfConfig = intfCfg ? intfCfg->config(type) : nullptr;
    // A missing configuration counts as empty: everything under it is stale.
    const auto& acls = typeStatus->aclMap();
    for (auto it = acls.begin(); it != acls.end(); ++it) {
      const Zel::Name name = it->first;
      if (typeConfig && typeConfig->aclHas(name)) continue;
      ACL_TRACE(0, "removing state status for ACL " << name);
      typeStatus->aclDel(name);
    }
    for (const auto& [direction, bindings] : typeStatus->intfMap()) {
      Zel::Ptr<Acl::AclIntf> configured =
          typeIntfConfig ? typeIntfConfig->intf(direction) : nullptr;
      const auto& table = bindings->intfMap();
      for (auto it = table.begin(); it != table.end(); ++it) {
        const Mivo::IntfId intf = it->first;
        if (configured && !configured->intf(intf).empty()) continue;
        bindings->intfDel(intf);
      }
    }
  }
}

void Agent::doInitializePamMan() {
  ACL_TRACE_SIG(8, "void Vantor::Agent::doInitializePamMan()");
  Zel::Ptr<Interface::EthDevPamManager> ingress =
      pamManIngressIs(desiredIngressIntfDir(), pamIngressCollection(), deviceIntfStatusDir());
  ingress->kindIs(46);
  ingress->sockRcvBufIs(20000);
  ingress->nonBlockingIs(true);
  Zel::Ptr<Interface::EthDevPamManager> egress =
      pamManEgressIs(desiredEgressIntfDir(), pamEgressCollection(), deviceIntfStatusDir());
  egress->kindIs(55);
  egress->sockRcvBufIs(20000);
  egress->nonBlockingIs(true);
}

void Agent::doInitActive(Acl::AclType aclType) {
  ACL_TRACE_SIG(8, "void Vantor::Agent::doInitActive(Acl::AclType)", " " << aclType);
  Zel::Ptr<IpAclTypeCpStatus> records = ipAclTypeCpStatus(aclType);
  if (!mountedMembersPresent("doInitActive") || !statusCp() || !records) return;
  Zel::Ptr<AclTypeCpCounterPollingSm> pollers = cpCounterPollingSmIs(aclType);
  Zel::Ptr<Acl::AclTypeStatus> typeStatus = statusCp()->status(aclType);
  Zel::Ptr<Acl::AclTypeConfig> typeConfig = config()->config(aclType);
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig = config()->cpConfig(aclType);
  const Zel::Ptr<Zel::Clock>& clock = Zel::activityManager()->clock();
  pollers->counterPollingSmWithSocketIs(records->ipAclCpStatus(L3::VrfName("default")), typeStatus,
                                        typeConfig, cpConfig, clock, aclType, this, "");
  if (!allVrfStatusLocal()) return;
  for (const auto& [vrfName, vrfStatus] : allVrfStatusLocal()->vrfMap()) {
    if (!vrfStatus) continue;
    ACL_TRACE(8, "vrf = " << vrfName << ", state = " << vrfStatus->state());
    if (vrfStatus->state() != Ip::VrfState::up) continue;
    Zel::Ptr<IpAclCpStatus> record = records->ipAclCpStatus(vrfName);
    if (!record) continue;
    pollers->counterPollingSmWithSocketIs(record, typeStatus, typeConfig, cpConfig, clock, aclType,
                                          this, vrfStatus->networkNamespace().stringValue());
  }
}

const std::unordered_set<Mivo::IntfId>* Agent::vrfIntfs(const L3::VrfName& vrf) const {
  // The watcher is the agent's member only once its start-up sweep, which
  // brings the VRFs up before it looks at any interface, has run.
  const Zel::Ptr<VrfStatusLocalSm>& sm = vrfStatusLocalSm();
  return sm && sm->initialized() ? &sm->intfsOfVrf(vrf) : nullptr;
}

void Agent::pollCounters(Acl::AclType aclType, const L3::VrfName& vrfName) {
  Zel::Ptr<AclTypeCpCounterPollingSm> pollers = cpCounterPollingSm(aclType);
  if (!pollers) return;
  Zel::Ptr<AclCpCounterPollingSm> poller = pollers->counterPollingSm(vrfName);
  if (poller) poller->handleClock();
}

void Agent::pollCounters() {
  for (const auto& [type, pollers] : cpCounterPollingSmMap()) {
    for (const auto& [vrf, poller] : pollers->counterPollingSmMap()) {
      if (poller) poller->handleClock();
    }
  }
}

bool Agent::sendIfmarkIoctl(const Zel::String8& cmd) {
  ACL_TRACE_SIG(8, "bool Vantor::Agent::sendIfmarkIoctl(const Zel::String8&)", " command " << cmd);
  if (!isPhysicalHardware()) return true;
  const int fd = ::open(fabricDevicePath().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    ACL_TRACE(1, "failed to open /dev/fabric errno: " << err);
    return false;
  }
  char buf[kIfmarkBufferBytes] = {};
  std::snprintf(buf, sizeof buf, "ifmark %s", cmd.c_str());
  bool ok = true;
  if (::ioctl(fd, kIfmarkRequest, buf) < 0) {
    ACL_TRACE(1, "ifmark ioctl failed.");
    ok = false;
  }
  ::close(fd);
  return ok;
}

void Agent::slaveIs(bool slave) {
  if (!slaveStore(slave)) return;
  handleSlave();
  slaveAnnounce();
}

void Agent::handleSlave() {
  if (!slave()) doInitActive();
}

}  // namespace Vantor
