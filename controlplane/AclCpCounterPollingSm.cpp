#include "controlplane/AclCpCounterPollingSm.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "acl/AclStatus.h"
#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/CpAclTypeConfig.h"
#include "controlplane/Ip6tablesReader.h"
#include "model/AgentServices.h"
#include "model/IpAclCpStatus.h"
#include "model/Trace.h"
#include "netns/NetnsPath.h"
#include "netns/SocketAt.h"
#include "zel/Exception.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
constexpr int kRawProtocol = 255;  // IPPROTO_RAW
}  // namespace

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(AclCpCounterPollingSm, VANTOR_ACLCPCOUNTERPOLLINGSM_INPUTS);

AclCpCounterPollingSm::~AclCpCounterPollingSm() = default;

L3::VrfName AclCpCounterPollingSm::vrfName() const {
  return ipAclCpStatus_ ? ipAclCpStatus_->vrfName() : L3::VrfName();
}

void AclCpCounterPollingSm::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::AclCpCounterPollingSm::handleInitialized()");
  if (aclType_ == Acl::AclType::ip) {
    reader_ = std::make_unique<IptablesReader>();
  } else {
    ZEL_ASSERT(aclType_ == Acl::AclType::ipv6);
    reader_ = std::make_unique<Ip6tablesReader>();
  }
}

void AclCpCounterPollingSm::sockfdIs(Mivo::UniqueFd fd) {
  socket_ = std::move(fd);
  socketPending_ = false;
  pendingNamespace_.clear();
}

void AclCpCounterPollingSm::sockfdIs(uint32_t fd) {
  if (fd == 0) {
    sockfdIs(Mivo::UniqueFd());
    return;
  }
  // Taking over the descriptor held would close it under the poller.
  if (fd == static_cast<uint32_t>(socket_.get())) return;
  if (fd > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
      ::fcntl(static_cast<int>(fd), F_GETFD) < 0) {
    Zel::throwRangeException("sockfd " + std::to_string(fd) + " is not an open descriptor");
  }
  sockfdIs(Mivo::UniqueFd(static_cast<int>(fd)));
}

void AclCpCounterPollingSm::socketOpenIn(const std::string& networkNamespace) {
  socket_.reset();
  pendingNamespace_ = networkNamespace;
  socketPending_ = true;
  doOpenSocket();
}

bool AclCpCounterPollingSm::doOpenSocket() {
  const int domain = aclType_ == Acl::AclType::ip ? AF_INET : AF_INET6;
  Mivo::UniqueFd fd(
      Mivo::socketAt(domain, SOCK_RAW | SOCK_CLOEXEC, kRawProtocol, pendingNamespace_));
  if (!fd.valid()) return false;
  sockfdIs(std::move(fd));
  return true;
}

void AclCpCounterPollingSm::handleClock() {
  ACL_TRACE_SIG(9, "void Vantor::AclCpCounterPollingSm::handleClock()",
                " AclType " << aclType_ << " vrfName " << vrfName());
  // The standby reads and writes nothing; its pollers stay and keep their
  // rhythm so that they resume on their own once it is active again.
  if (!agent_ || !agent_->standby()) {
    ++polls_;
    poll();
  }
  // Armed after the poll, so the next one follows 10 seconds after its end.
  if (clock_) clock_->timeMinIs(Zel::now() + kPollInterval);
}

void AclCpCounterPollingSm::poll() {
  if (!aclTypeStatus_) {
    ACL_TRACE(9, "No status object set");
    return;
  }
  if (socketPending_) {
    // The namespace was not there when the poller was made, or could not be
    // entered: try again, quietly while its file does not exist yet.
    const std::string shown = Mivo::NetnsPath::printable(pendingNamespace_);
    if (Mivo::NetnsPath::isOwn(pendingNamespace_) || Mivo::NetnsPath::identity(pendingNamespace_)) {
      if (doOpenSocket()) {
        ACL_TRACE(
            8, "Counter socket opened in network namespace " << shown << " for vrf " << vrfName());
      }
    } else {
      ACL_TRACE(9, "No network namespace " << shown << " yet");
    }
  }
  ACL_TRACE(9, "socket = " << socket_.get());
  if (!reader_) handleInitialized();
  if (!reader_->updateCounters(socket_.get())) {
    ACL_TRACE(3, "Failed to get counters: " << std::strerror(reader_->error()));
    return;
  }
  if (!ipAclCpStatus_) return;
  // The chains are taken first: the status writes below notify watchers,
  // which must not find the walk in the middle of the record's map.
  std::vector<std::pair<Zel::Name, Zel::Name>> chains;
  chains.reserve(ipAclCpStatus_->chainStatusSize());
  for (const auto& [chainName, chain] : ipAclCpStatus_->chainStatusMap()) {
    if (chain) chains.emplace_back(chainName, chain->aclName());
  }
  // Every chain's counters come from the one reading above: its time is
  // that of every chain read.
  const Zel::Seconds t = Zel::now();
  bool stamped = false;
  for (const auto& [chainName, aclName] : chains) {
    const Zel::Ptr<Acl::AclStatus> aclStatus = aclTypeStatus_->acl(aclName);
    if (!aclStatus) {
      ACL_TRACE(3, "No status for the control-plane ACL " << aclName);
      continue;
    }
    ACL_TRACE(9, "Reading counters in vrf: " << vrfName() << " chain: " << chainName);
    readVrfCounters(chainName, *aclStatus, t);
    // Every ACL status of the type carries the reading's time as soon as its
    // first chain is read. Stamping them all again after each further chain
    // would cost the number of chains times the number of statuses.
    if (!stamped) stampAll(t);
    stamped = true;
  }
  // A status the writes above added since carries it too.
  if (stamped) stampAll(t);
}

void AclCpCounterPollingSm::stampAll(Zel::Seconds time) {
  // Taken first: a stamp notifies watchers, which may change the collection.
  std::vector<Zel::Ptr<Acl::AclStatus>> statuses;
  statuses.reserve(aclTypeStatus_->aclSize());
  for (const auto& [name, status] : aclTypeStatus_->aclMap()) statuses.push_back(status);
  for (const Zel::Ptr<Acl::AclStatus>& status : statuses) {
    if (status) status->counterUpdateTimeIs(time);
  }
}

void AclCpCounterPollingSm::readVrfCounters(const Zel::Name& chainName, Acl::AclStatus& aclStatus,
                                            Zel::Seconds time) {
  const L3::VrfName vrf = vrfName();
  ACL_TRACE_SIG(9, "void Vantor::AclCpCounterPollingSm::readVrfCounters()",
                " vrfName " << vrf << " chain " << chainName << " time " << time);
  const Zel::Ptr<IpAclCpChainStatus> chain =
      ipAclCpStatus_ ? ipAclCpStatus_->chainStatus(chainName) : Zel::Ptr<IpAclCpChainStatus>();
  if (!chain || !reader_) return;
  const uint32_t baseLoc = ipAclCpStatus_->baseLoc();
  ACL_TRACE(9, "Attempting to read " << chain->dataSize() << " counters"
                                     << " baseLoc " << baseLoc << " chain " << chainName);
  // The k-th rule in key order has its counter at baseLoc + k. The chain is
  // looked up once; a position it lacks goes through the reader's lookup,
  // which traces it and answers 0.
  const std::span<const uint64_t> counts = reader_->chainCounts(chainName);
  uint32_t index = baseLoc;
  chain->dataReadingsIs(vrf, [&](uint32_t, const IpAclCpData& data) -> uint64_t {
    const uint64_t fresh =
        index < counts.size() ? counts[index] : reader_->readCounter(chainName, index);
    const uint64_t old = data.pkts(vrf);
    ACL_TRACE(9, "Counter " << index << ": " << fresh << " -> " << old);
    ++index;
    // The change as a signed difference: a rise is added; a fall (the rule
    // was reinstalled, its counter began again) only re-bases the stored
    // reading, which the walk stores whenever it changed.
    const int64_t delta = static_cast<int64_t>(fresh - old);
    if (delta > 0) {
      const Acl::RuleStatus current = aclStatus.ruleStatus(data.id());
      aclStatus.ruleStatusIs(
          data.id(), Acl::RuleStatus(current.packetCount() + static_cast<uint64_t>(delta), time));
    }
    return fresh;
  });
}

void AclCpCounterPollingSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back({"sockfd",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     // Unsigned, 0 for none: a socket is never descriptor 0.
                     const int fd = static_cast<const ZelSelf*>(o)->sockfd();
                     return Zel::valueToStrep(static_cast<uint32_t>(fd < 0 ? 0 : fd));
                   },
                   [](Zel::Notifier* o, const Zel::String8& text) {
                     static_cast<ZelSelf*>(o)->sockfdIs(Zel::strepToValue<uint32_t>(text, "U32"));
                   }});
  attrs.push_back({"vrfName",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->vrfName());
                   },
                   nullptr});
  attrs.push_back({"interval",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->interval());
                   },
                   nullptr});
  attrs.push_back({"initialized",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->initialized());
                   },
                   [](Zel::Notifier* o, const Zel::String8& text) {
                     static_cast<ZelSelf*>(o)->initializedIs(Zel::strepToValue<bool>(text, "bool"));
                   }});
}

void registerAclCpCounterPollingSmFunctions(
    const std::function<void(Zel::LoadRegistration&&)>& add) {
  add(Zel::registerFunction(AclCpCounterPollingSm::zelTypeName, "handleClock",
                            [](AclCpCounterPollingSm* sm) { sm->handleClock(); }));
  add(Zel::registerFunction(
      AclCpCounterPollingSm::zelTypeName, "readVrfCounters",
      [](AclCpCounterPollingSm* sm, const Zel::Name& chainName, Acl::AclStatus& aclStatus,
         Zel::Seconds time) { sm->readVrfCounters(chainName, aclStatus, time); }));
  add(Zel::registerFunction(AclCpCounterPollingSm::zelTypeName, "handleInitialized",
                            [](AclCpCounterPollingSm* sm) { sm->handleInitialized(); }));
  add(Zel::registerFunction(AclCpCounterPollingSm::zelTypeName, "iptablesReaderIs",
                            [](AclCpCounterPollingSm* sm, std::unique_ptr<IptablesReader> reader) {
                              sm->iptablesReaderIs(std::move(reader));
                            }));
}

void AclCpCounterPollingSm::ZelClock::onTime() {
  if (AclCpCounterPollingSm* sm = liveOwner()) sm->handleClock();
}

Zel::Ptr<AclCpCounterPollingSm> aclCpCounterPollingSmFactory(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, AgentServices* agent) {
  return AclCpCounterPollingSm::AclCpCounterPollingSmIs(ipAclCpStatus, aclTypeStatus, aclTypeConfig,
                                                        cpConfig, clock, aclType, agent);
}

}  // namespace Vantor
