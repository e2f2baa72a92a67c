/*
 * Tests fill the model objects, call start, then change the sources and read the combined result
 * from the output. The machine shares those objects with the fixture, so a change made through a
 * returned pointer reaches it without another call. Nothing is combined before start, which lets a
 * test choose what exists beforehand and what arrives later.
 */
#pragma once
// A small combined-status set-up: the ACL configuration, the output, the
// data-plane directory and the control plane's status, with the machine made
// from them when a test starts it. Sources are published and changed through
// the model, as their agents do.

#include <gtest/gtest.h>

#include <string>

#include "acl/Config.h"
#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "status/AclStatusAllSm.h"
#include "status/AclStatusDpSm.h"
#include "zel/Entity.h"
#include "zel/Trace.h"

namespace VantorTest {

struct StatusFixture {
  Zel::Ptr<Acl::Config> config = Zel::make<Acl::Config>("config");
  Zel::Ptr<Acl::Status> out = Zel::make<Acl::Status>("all");
  Zel::Ptr<Zel::Dir> dir = Zel::make<Zel::Dir>("dp");
  Zel::Ptr<Acl::Status> cp = Zel::make<Acl::Status>("statusCp");
  Zel::Ptr<Vantor::AclStatusAllSm> sm;

  StatusFixture() {
    out->initialize();
    cp->initialize();
  }
  // Releases the machine while the objects it was made from are still held by the fixture.
  ~StatusFixture() { sm = nullptr; }

  void start() { sm = Vantor::AclStatusAllSm::AclStatusAllSmIs(config, out, dir, cp); }

  // Makes a status without entering it in the directory, so a test can fill it first and publish
  // it later.
  static Zel::Ptr<Acl::StatusDp> source(const std::string& name, bool initialized = true) {
    Zel::Ptr<Acl::StatusDp> s = Zel::make<Acl::StatusDp>(Zel::Name(name));
    s->initializedIs(initialized);
    return s;
  }
  Zel::Ptr<Acl::StatusDp> publish(const std::string& name, bool initialized = true) {
    Zel::Ptr<Acl::StatusDp> s = source(name, initialized);
    dir->entityPtrIs(Zel::Name(name), s);
    return s;
  }
  static Zel::Ptr<Acl::AclStatus> acl(const Zel::Ptr<Acl::StatusBase>& s, const std::string& name,
                                      Acl::AclType type = Acl::ip()) {
    return s->statusIs(type)->aclIs(Zel::Name(name));
  }
  // Sets the rule's status to the given packets; this helper does not add to an earlier count.
  static void count(const Zel::Ptr<Acl::StatusBase>& s, const std::string& aclName, uint64_t rule,
                    uint64_t packets, double time = 1.0) {
    acl(s, aclName)->ruleStatusIs(Acl::UniqueId(rule), Acl::RuleStatus(packets, time));
  }
  // The output's rule status, or none.
  std::optional<Acl::RuleStatus> outRule(const std::string& aclName, uint64_t rule) const {
    // Null is checked at each level, so a missing type, ACL or rule gives no value, which stays
    // distinct from a rule with zero packets.
    Zel::Ptr<Acl::AclTypeStatus> t = out->status(Acl::ip());
    Zel::Ptr<Acl::AclStatus> a = t ? t->acl(Zel::Name(aclName)) : nullptr;
    if (!a || !a->ruleStatusHas(Acl::UniqueId(rule))) return std::nullopt;
    return a->ruleStatus(Acl::UniqueId(rule));
  }
  bool outHas(const std::string& aclName, Acl::AclType type = Acl::ip()) const {
    Zel::Ptr<Acl::AclTypeStatus> t = out->status(type);
    return t && t->acl(Zel::Name(aclName));
  }
  void configure(const std::string& aclName, double requestTime = 0.0) {
    config->configIs(Acl::ip())
        ->aclIs(Zel::Name(aclName), Acl::ip())
        ->counterUpdateRequestTimeIs(requestTime);
  }
};

}  // namespace VantorTest
