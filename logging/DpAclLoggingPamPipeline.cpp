// What a device watcher does with each packet its device delivers: one read,
// the per-interface rate limit, the decoding, and the lookup of the ACLs
// bound to the interface.

#include "logging/DpAclLoggingPamSm.h"
#include "logging/LoggedFrame.h"
#include "logging/LoggedRuleHit.h"
#include "model/Trace.h"
#include "packet/Pkt.h"
#include "tellmark/Tellmark.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}

void DpAclLoggingPamSm::ZelIntfPam::handleReadableCount() {
  ACL_TRACE(8, static_cast<const void*>(this) << "::handleReadableCount( )");
  DpAclLoggingPamSm* logger = owner();
  const Zel::PtrConst<Mivo::Pam> device = intfPam();
  if (!logger || !device) return;
  const Mivo::Pkt::Ptr pkt = device->rxPkt();
  if (!pkt) {
    ACL_TRACE(0, "Error receiving packet on " << intfName_);
    TELLMARK_TRACE("Vantor", "Error receiving packet on {}", "p", intfName_.stringValue());
    return;
  }
  ACL_TRACE(4, "Received packet on interface " << intfName_ << " (length=" << pkt->bytes() << ")");
  rxPktsInc();
  if (rxPkts_ > logger->rxRateLimitMax()) {
    ACL_TRACE(4, "Rate-limiting packet on interface " << intfName_);
    rxPktsRateLimitedInc();
    // Paused until the next tick: what arrives meanwhile stays with the device.
    deviceReadableIs(false);
    return;
  }
  const LoggedFrame frame = decodeLoggedFrame(pkt);
  if (!frame.matchable) return;
  logMatches(frame);
}

Zel::PtrConst<Acl::AclConfig> DpAclLoggingPamSm::ZelIntfPam::portAcl(
    Acl::AclType type, Acl::AclDirection direction) const {
  ACL_TRACE_SIG(8,
                "Acl::AclConfig::PtrConst "
                "Vantor::DpAclLoggingPamSm::ZelIntfPam::portAcl(Acl::AclType, Acl::AclDirection) "
                "const",
                "( " << type << " " << direction << " )");
  const DpAclLoggingPamSm* logger = owner();
  if (!logger) return nullptr;
  return boundAcl(logger->config(), logger->intfConfig(), type, direction, intfName_);
}

}  // namespace Vantor
