// vantor-host: the stand-in for the platform's agent host.
//
// Loads libvantor.so, seeds the embedded state database from a JSON state
// file, creates the agent by its registered type name, drives the base's
// start-up calls and runs the activity loop. SIGHUP re-reads the state file
// and applies the difference; SIGUSR1 writes the status entities; SIGINT and
// SIGTERM stop cleanly.
//
// Applying for real happens in the namespace the host runs in (the default
// VRF's) and in the VRFs' own; the host refuses to start in the machine's own
// namespace unless asked to, and refuses a VRF whose namespace is its own or
// another VRF's, whatever the names (VrfNamespaceCheck). Rules that fail to
// apply, and apply again, are told on standard error (ApplyFailureReport).

#include <dlfcn.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "ApplyFailureReport.h"
#include "DryRunIptablesManager.h"
#include "HostMessages.h"
#include "HostOptions.h"
#include "LogFacilityCheck.h"
#include "LoggedFrameFilter.h"
#include "NamespaceLock.h"
#include "NetworkNamespace.h"
#include "PacketDevices.h"
#include "StatusFile.h"
#include "TraceSettingCheck.h"
#include "VrfNamespaceCheck.h"
#include "VrfNamespaceLocks.h"
#include "VrfNamespaceWatch.h"
#include "aclutils/IptablesManagerFactory.h"
#include "agentbase/CAgent.h"
#include "interface/EthDevPamManager.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpIntfStatus.h"
#include "ip/IpStatus.h"
#include "ip/L3IntfStatus.h"
#include "netns/StopRequest.h"
#include "netns/UniqueFd.h"
#include "pamdevice/AfPacketPam.h"
#include "pamdevice/PamCloser.h"
#include "redundancy/RedundancyStatus.h"
#include "statefile/StateFileLoader.h"
#include "zel/ActivityManager.h"
#include "zel/ChangeBatch.h"
#include "zel/FileDescriptor.h"
#include "zel/LogConfig.h"
#include "zel/Time.h"
#include "zel/TypeRegistry.h"
#include "zorbel/EntityManager.h"

namespace {

using VantorHost::HostOptions;

constexpr const char* kRedundancyPath = "redundancy/status";

// Signals arrive through a signalfd watched by the activity loop, so every
// reaction runs on the loop's thread like everything else.
class SignalWatcher : public Zel::FileDescriptor::NotifieeConst {
 public:
  SignalWatcher(const Zel::Ptr<Zel::FileDescriptor>& fd, std::function<void(int)> onSignal)
      : onSignal_(std::move(onSignal)) {
    notifierIs(fd);
  }
  void onReadableCount() override {
    signalfd_siginfo info{};
    while (::read(notifier()->descriptor(), &info, sizeof info) == sizeof info) {
      onSignal_(static_cast<int>(info.ssi_signo));
    }
  }

 private:
  std::function<void(int)> onSignal_;
};

// The namespace of a VRF, from its local VRF status.
std::string vrfNamespace(const Zel::Ptr<Zorbel::EntityManager>& store,
                         const StateFile::StatePaths& paths, const std::string& vrf) {
  auto all = Zel::ptr_cast<Ip::AllVrfStatusLocal>(store->getEntity(paths.vrfStatusLocal));
  if (!all) return {};
  auto status = all->vrf(L3::VrfName(vrf));
  return status ? std::string(status->networkNamespace().stringValue()) : std::string();
}

// An interface's kernel device lives in its VRF's namespace; an interface
// without a layer-3 status is in the default VRF, the host's own.
std::string intfNamespace(const Zel::Ptr<Zorbel::EntityManager>& store,
                          const StateFile::StatePaths& paths, const Mivo::IntfId& intf) {
  auto ipStatus = Zel::ptr_cast<Ip::Status>(store->getEntity(paths.ipStatus));
  auto intfStatus = ipStatus ? ipStatus->ipIntfStatus(intf) : nullptr;
  auto l3 = intfStatus ? intfStatus->l3Status() : nullptr;
  return l3 ? vrfNamespace(store, paths, l3->vrf().stringValue()) : std::string();
}

// Applying for real replaces the whole iptables and ip6tables rule sets of
// the default VRF's namespace, the one the host runs in: in the machine's own
// namespace that drops its traffic. So that takes an explicit option.
bool refuseInitialNamespace(const HostOptions& opt) {
  if (opt.dryRun || opt.applyInInitialNamespace) return false;
  std::string why;
  const std::optional<bool> initial = VantorHost::inInitialNetworkNamespace(&why);
  if (initial && !*initial) return false;
  std::fprintf(stderr,
               "vantor-host: %s%s: applying would replace its iptables and ip6tables rule sets "
               "(policies DROP); run it under 'ip netns exec NAMESPACE', print the texts with "
               "--dry-run, or pass --apply-in-initial-namespace to apply here\n",
               initial ? "this is the machine's own network namespace"
                       : "cannot tell whether this is the machine's own network namespace (",
               initial ? "" : (why + ")").c_str());
  return true;
}

// Applies the state file; false, with the message, when it was refused or
// failed. The loader changes nothing on a refused file; any other failure
// (memory) is reported the same way rather than ending the process.
bool applyStateFile(StateFile::Loader& loader, const std::string& path, bool reload) {
  try {
    VantorHost::printStateFileWarnings(loader.apply(path));
  } catch (const StateFile::Error& e) {
    VantorHost::printApplyFailure(e.what(), reload);
    return false;
  } catch (const std::exception& e) {
    VantorHost::printApplyFailure(path + ": cannot apply: " + e.what(), reload);
    return false;
  }
  return true;
}

void checkLogFacilities(const Zel::Ptr<Zorbel::EntityManager>& store,
                        const StateFile::Loader& loader, const std::string& stateFile) {
  VantorHost::warnUnknownLogFacilities(
      Zel::ptr_cast<const Zel::LogConfig>(store->getEntity(loader.paths().logging)).ptr(),
      stateFile, loader.paths().logging);
}

int run(const HostOptions& opt) {
  // Blocked from the first step: a signal sent while the state file loads
  // stays pending until the activity loop reads it, instead of ending the
  // process with the default action.
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1}) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  // Blocked signals are seen only through these: without them no signal
  // but SIGKILL could end the host.
  const Mivo::UniqueFd signalFd(::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC));
  int signalfdErrno = errno;
  // The stop signals alone, never read: readable while a stop is pending,
  // so that a restore tool's wait ends at once (the loop reads the signal
  // from signalFd later and says so to `stop`).
  sigset_t stopMask;
  sigemptyset(&stopMask);
  for (int s : {SIGINT, SIGTERM}) sigaddset(&stopMask, s);
  const int stopFd = signalFd.valid() ? ::signalfd(-1, &stopMask, SFD_NONBLOCK | SFD_CLOEXEC) : -1;
  if (signalFd.valid()) signalfdErrno = errno;
  auto stop = std::make_shared<Mivo::StopRequest>(stopFd);
  if (!signalFd.valid() || stop->descriptor() < 0) {
    std::fprintf(stderr, "vantor-host: cannot watch signals (signalfd: %s); not started\n",
                 std::strerror(signalfdErrno));
    return 2;
  }
  if (!opt.statusOut.empty()) {
    const std::string problem = VantorHost::statusFileProblem(opt.statusOut);
    if (!problem.empty()) {
      std::fprintf(stderr, "vantor-host: --status-out %s: cannot write: %s\n",
                   opt.statusOut.c_str(), problem.c_str());
      return 2;
    }
  }
  if (refuseInitialNamespace(opt)) return 2;
  VantorHost::warnAboutTraceSetting();
  std::unique_ptr<VantorHost::NamespaceLock> namespaceLock;
  if (!opt.dryRun) {
    std::string why;
    if (!(namespaceLock = VantorHost::NamespaceLock::take(&why))) {
      std::fprintf(stderr, "vantor-host: %s\n", why.c_str());
      return 2;
    }
  }

  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::LoaderOptions loaderOptions;
  // The VRF namespaces this host programs, each locked as its own is.
  const auto vrfLocks = std::make_shared<VantorHost::VrfNamespaceLocks>();
  if (!opt.dryRun) {
    loaderOptions.vrfNamespaceCheck = VantorHost::ownNamespaceProblem;
    loaderOptions.vrfNamespacesCheck = VantorHost::VrfNamespaceCheck(opt.stateFile, vrfLocks);
  }
  StateFile::Loader loader(store, loaderOptions);
  if (!applyStateFile(loader, opt.stateFile, false)) return 2;

  // The platform's logging decides okToLog() from the mounted log configuration.
  Zel::logConfigIs(Zel::ptr_cast<const Zel::LogConfig>(store->getEntity("logging/config")));

  if (opt.dryRun) {
    AclUtils::iptablesManagerFactoryIs([](int aclType) -> Zel::Ptr<AclUtils::IptablesManager> {
      return Zel::Ptr<AclUtils::IptablesManager>(new VantorHost::DryRunIptablesManager(aclType));
    });
  } else {
    if (geteuid() != 0) {
      std::fprintf(stderr,
                   "vantor-host: not running as root: the restore texts will fail to apply "
                   "(use --dry-run to print them)\n");
    }
    AclUtils::vrfNamespaceResolverIs([store, paths = loader.paths()](const std::string& vrf) {
      return vrfNamespace(store, paths, vrf);
    });
    AclUtils::kernelOutcomeObserverIs(VantorHost::ApplyFailureReport());
    AclUtils::kernelStopRequestIs(stop);
  }

  void* lib = ::dlopen(opt.library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!lib) {
    std::fprintf(stderr, "vantor-host: cannot load %s: %s\n", opt.library.c_str(), ::dlerror());
    return 2;
  }
  checkLogFacilities(store, loader, opt.stateFile);
  if (!opt.dryRun) {
    // The packet-access managers give logged interfaces real AF_PACKET
    // devices, each in its interface's namespace, holding the frames the
    // library's own test finds logged.
    Interface::EthDevPamManager::defaultDeviceFactoryIs(Mivo::afPacketPamFactory(
        [store, paths = loader.paths()](const Mivo::IntfId& intf) {
          return intfNamespace(store, paths, intf);
        },
        VantorHost::loggedFrameFilter(store, loader.paths())));
  }

  Zel::Ptr<AgentBase::CAgent> agent;
  try {
    agent = Zel::typeRegistry().create<Zel::Ptr<AgentBase::CAgent>, const Zel::Name&>(
        "Vantor::Agent", Zel::Name(opt.agentName));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantor-host: cannot create Vantor::Agent: %s\n", e.what());
    return 2;
  }
  auto redundancy = Zel::ptr_cast<Redundancy::RedundancyStatus>(store->getEntity(kRedundancyPath));
  if (!redundancy) {
    redundancy = Zel::make<Redundancy::RedundancyStatus>("status");
    store->entityIs(kRedundancyPath, redundancy);
  }
  agent->entityManagerIs(store);
  agent->redundancyStatusIs(redundancy);

  auto sigFd = Zel::make<Zel::FileDescriptor>("signals");
  sigFd->descriptorIs(signalFd.get());
  sigFd->notifyOnReadableIs(true);
  Zel::ActivityManager* loop = Zel::activityManager();
  bool stopping = false;
  std::unique_ptr<VantorHost::VrfNamespaceWatch> namespaceWatch;
  auto signals = Zel::make<SignalWatcher>(sigFd, [&](int signo) {
    if (signo == SIGHUP) {
      // The reload's changes count as one: a VRF's rule set that several of
      // them ask to rebuild is rebuilt once, for the state the file ends in.
      bool applied = false;
      {
        Zel::ChangeBatch batch;
        applied = applyStateFile(loader, opt.stateFile, true);
      }
      // A running host keeps its state when a reload fails.
      if (applied) {
        checkLogFacilities(store, loader, opt.stateFile);
        if (namespaceWatch) namespaceWatch->reloaded();
        VantorHost::printReloaded(opt.stateFile);
      }
    } else if (signo == SIGUSR1) {
      if (!opt.statusOut.empty()) VantorHost::writeStatusFile(opt.statusOut, store, agent);
    } else {
      stopping = true;
      stop->request();
    }
  });

  agent->doInit();
  // Start-up completes before the run-for clock starts: the mounts complete
  // on a pass of the loop, and the pass after runs what they deferred.
  for (double wait = 0; !stopping && !agent->mountsComplete(); wait = 0.1) loop->runOnce(wait);
  if (!stopping) loop->runOnce(0);
  // A VRF whose namespace is made again later starts afresh in the new one;
  // one whose namespace is gone lets it go, packet sockets included.
  if (!opt.dryRun)
    namespaceWatch = std::make_unique<VantorHost::VrfNamespaceWatch>(
        store, loader.paths(), vrfLocks, [&agent] { VantorHost::remakePacketDevices(*agent); });
  const double until = opt.runFor ? Zel::now() + *opt.runFor : -1.0;
  while (!stopping && !(opt.runFor && Zel::now() >= until)) {
    double wait = opt.runFor ? until - Zel::now() : 1.0;
    if (wait < 0) wait = 0;
    loop->runOnce(wait);
  }
  bool statusWritten = true;
  if (!opt.statusOut.empty()) {
    statusWritten = VantorHost::writeStatusFile(opt.statusOut, store, agent);
  }
  namespaceWatch = nullptr;
  signals = nullptr;
  sigFd->descriptorIs(-1);
  agent = nullptr;
  return statusWritten ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto opt = VantorHost::parseHostOptions(argc, argv, &error);
  if (!opt) {
    std::fprintf(stderr, "vantor-host: %s (see vantor-host --help)\n", error.c_str());
    return 2;
  }
  if (opt->help) {
    std::fputs(VantorHost::hostUsage(), stdout);
    return 0;
  }
  const int status = run(*opt);
  // The devices' sockets close together, not one after the other on the way out.
  Mivo::pamCloser().drain();
  return status;
}
