// vantor-host: the stand-in for the platform's agent host.
//
// Loads libvantor.so, seeds the embedded state database from a JSON state
// file, creates the agent by its registered type name, drives the base's
// start-up calls and runs the activity loop. SIGHUP re-reads the state file
// and applies the difference; SIGUSR1 writes the status entities; SIGINT and
// SIGTERM stop cleanly.

#include <dlfcn.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "DryRunIptablesManager.h"
#include "HostOptions.h"
#include "StatusJson.h"
#include "aclutils/IptablesManagerFactory.h"
#include "agentbase/CAgent.h"
#include "agentbase/Cell.h"
#include "interface/EthDevPamManager.h"
#include "ip/AllVrfStatusLocal.h"
#include "pamdevice/AfPacketPam.h"
#include "redundancy/RedundancyStatus.h"
#include "statefile/StateFileLoader.h"
#include "zel/ActivityManager.h"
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

bool writeStatus(const std::string& path, const Zel::Ptr<Zorbel::EntityManager>& store,
                 const Zel::Ptr<AgentBase::CAgent>& agent) {
  nlohmann::json out = nlohmann::json::object();
  out["acl/status/all"] = VantorHost::entityToJson(store->getEntity("acl/status/all").ptr());
  const Zel::String8 cpPath = Cell::path("acl/status/cp", 0);
  out[cpPath] = VantorHost::entityToJson(store->getEntity(cpPath).ptr());
  nlohmann::json statusCp = nullptr;
  for (const Zel::AttrAccess& a : agent->zelAttrs()) {
    if (std::string(a.name) != "statusCp" || !a.members) continue;
    a.members(agent.ptr(), [&](const Zel::AttrMember& m) {
      statusCp = VantorHost::entityToJson(m.object);
    });
  }
  out["statusCp"] = statusCp;
  std::ofstream f(path, std::ios::trunc);
  f << out.dump(2) << "\n";
  if (!f) {
    std::fprintf(stderr, "vantor-host: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The namespace of a VRF, from its local VRF status.
std::string vrfNamespace(const Zel::Ptr<Zorbel::EntityManager>& store, const std::string& vrf) {
  auto all = Zel::ptr_cast<Ip::AllVrfStatusLocal>(
      store->getEntity(Cell::path("ip/vrf/status/local", 0)));
  if (!all) return {};
  auto status = all->vrf(L3::VrfName(vrf));
  return status ? std::string(status->networkNamespace().stringValue()) : std::string();
}

int run(const HostOptions& opt) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader loader(store);
  try {
    loader.apply(opt.stateFile);
  } catch (const StateFile::Error& e) {
    std::fprintf(stderr, "vantor-host: %s\n", e.what());
    return 2;
  }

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
    AclUtils::vrfNamespaceResolverIs(
        [store](const std::string& vrf) { return vrfNamespace(store, vrf); });
    // The packet-access managers give logged interfaces real AF_PACKET devices.
    Interface::EthDevPamManager::defaultDeviceFactoryIs(Mivo::afPacketPamFactory());
  }

  void* lib = ::dlopen(opt.library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!lib) {
    std::fprintf(stderr, "vantor-host: cannot load %s: %s\n", opt.library.c_str(), ::dlerror());
    return 2;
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

  sigset_t mask;
  sigemptyset(&mask);
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1}) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  const int sfd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  auto sigFd = Zel::make<Zel::FileDescriptor>("signals");
  sigFd->descriptorIs(sfd);
  sigFd->notifyOnReadableIs(true);
  Zel::ActivityManager* loop = Zel::activityManager();
  bool stopping = false;
  auto signals = Zel::make<SignalWatcher>(sigFd, [&](int signo) {
    if (signo == SIGHUP) {
      try {
        loader.apply(opt.stateFile);
      } catch (const StateFile::Error& e) {
        std::fprintf(stderr, "vantor-host: %s (nothing applied)\n", e.what());
      }
    } else if (signo == SIGUSR1) {
      if (!opt.statusOut.empty()) writeStatus(opt.statusOut, store, agent);
    } else {
      stopping = true;
    }
  });

  agent->doInit();
  const double until = opt.runFor ? Zel::now() + *opt.runFor : -1.0;
  while (!stopping && !(opt.runFor && Zel::now() >= until)) {
    double wait = opt.runFor ? until - Zel::now() : 1.0;
    if (wait < 0) wait = 0;
    loop->runOnce(wait);
  }
  if (!opt.statusOut.empty()) writeStatus(opt.statusOut, store, agent);
  signals = nullptr;
  sigFd->descriptorIs(-1);
  ::close(sfd);
  agent = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto opt = VantorHost::parseHostOptions(argc, argv, &error);
  if (!opt) {
    std::fprintf(stderr, "vantor-host: %s\n%s", error.c_str(), VantorHost::hostUsage());
    return 2;
  }
  if (opt->help) {
    std::fputs(VantorHost::hostUsage(), stdout);
    return 0;
  }
  return run(*opt);
}
