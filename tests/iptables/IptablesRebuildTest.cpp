// The per-VRF rebuild: the order of its texts, the chain generations, the
// flush-and-delete text of the previous generation, and the default
// control-plane ACLs whose chains stay.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "iptables/RestoreTexts.h"
#include "support/IptablesFixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;

// Builds the key that cpAclChain looks a chain up by. Family and direction are fixed to IPv4 and
// in, so it finds control-plane chains; a data-plane chain needs a key with Acl::out(), as dpKey
// further down has.
Acl::IptablesAclKey cpKey(const std::string& acl, const std::string& vrf = "default") {
  return Acl::IptablesAclKey(Acl::ip(), Acl::in(), L3::VrfName(vrf), Zel::Name(acl));
}

// Protocol 6 is TCP, and the false argument leaves the rule unlogged, so a text built from it
// holds no jump from the rule to a log chain.
Acl::IpRuleConfig permitTcp() {
  Acl::IpFilter filter;
  filter.protocolIs(6);
  return Acl::IpRuleConfig(Acl::permit(), false, filter);
}

// Splits a restore text at its newlines, so that the matchers compare whole lines: "-X SSH_7web"
// then cannot be met by a longer line that merely contains it. Both "a\nb" and "a\nb\n" give two
// lines, an empty text gives none, and a blank line in the middle stays as an empty string.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(IptablesRebuild, FlushTextOfAFamilyWithOneService) {
  IptablesFixture fx;
  fx.ipAclIs("web", {permitTcp()});
  fx.ipAclIs("ssh-acl", {permitTcp()});
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  fx.cpAclIs("web", 260);
  // The counter must be set before the programmer is constructed, because the chains are named
  // during construction: 41 and the ACL "web" give "41web".
  ChainCounterAt counter(41);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  ASSERT_EQ(programmer->cpAclChain(cpKey("web")), "41web");
  // The order matters to the kernel, which refuses to delete a chain that a rule still jumps to.
  // Flushing 41web releases LOG_SERVICE_PERMIT_41web, flushing that one releases SERVICE_41web,
  // whose flush releases SSH_41web, and so on down to the log chains, so each -X finds its chain
  // empty and unreferenced.
  EXPECT_THAT(lines(programmer->clearCpAclChainRules()),
              ElementsAre("*filter", "-F 41web", "-X 41web", "-F LOG_SERVICE_PERMIT_41web",
                          "-X LOG_SERVICE_PERMIT_41web", "-F SERVICE_41web", "-X SERVICE_41web",
                          "-F SSH_41web", "-X SSH_41web", "-F LOG_PERMIT_SSH_41web",
                          "-X LOG_PERMIT_SSH_41web", "-F LOG_DENY_SSH_41web",
                          "-X LOG_DENY_SSH_41web", "-F LOG_PERMIT_41web", "-X LOG_PERMIT_41web",
                          "-F LOG_DENY_41web", "-X LOG_DENY_41web", "COMMIT"));
  // Building the text also empties the chain map, so a name that is needed later has to be read
  // before this call.
  EXPECT_EQ(programmer->cpAclChainSize(), 0u);
}

TEST(IptablesRebuild, CreationTextOfANewChain) {
  IptablesFixture fx;
  fx.ipAclIs("web", {permitTcp()});
  fx.ipAclIs("ssh-acl", {permitTcp()});
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  fx.cpAclIs("web", 260);
  ChainCounterAt counter(5);
  fx.programmer();
  const std::vector<std::string> texts = fx.texts();
  // The first text is the start-up clear text, so the creation text sits at index 1; the assertion
  // keeps the indexing below within the vector.
  ASSERT_GE(texts.size(), 2u);
  // A chain is declared before a rule jumps to it: SERVICE_5web comes before
  // LOG_SERVICE_PERMIT_5web, which ends in a jump to it. The log and service chains get their
  // fixed rules here, while 5web and the three SSH chains stay empty until a later text fills
  // them. A packet over the log limit does not match the LOG rule and goes on to the ACCEPT or
  // DROP after it.
  EXPECT_EQ(texts[1],
            "*filter\n"
            "-N 5web\n-N LOG_PERMIT_5web\n-N LOG_DENY_5web\n"
            "-A LOG_PERMIT_5web -j LOG --log-prefix \"ACL:P:web:\" --log-level 6 -m limit "
            "--limit 2/second --limit-burst 10\n"
            "-A LOG_PERMIT_5web -j ACCEPT\n"
            "-A LOG_DENY_5web -j LOG --log-prefix \"ACL:D:web:\" --log-level 6 -m limit "
            "--limit 2/second --limit-burst 10\n"
            "-A LOG_DENY_5web -j DROP\n"
            "-N SERVICE_5web\n-A SERVICE_5web -j ACCEPT\n"
            "-N LOG_SERVICE_PERMIT_5web\n"
            "-A LOG_SERVICE_PERMIT_5web -j LOG --log-prefix \"ACL:P:web:\" --log-level 6 -m "
            "limit --limit 2/second --limit-burst 10\n"
            "-A LOG_SERVICE_PERMIT_5web -j SERVICE_5web\n"
            "-N SSH_5web\n-N LOG_PERMIT_SSH_5web\n-N LOG_DENY_SSH_5web\n"
            "COMMIT\n");
}

TEST(IptablesRebuild, TextsComeInGenerationOrder) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitTcp()});
  fx.ipAclIs("b", {permitTcp()});
  fx.cpAclIs("a", 260);
  fx.cpAclIs("b", 261);
  fx.ipAclIs("egress", {permitTcp()});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "egress");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // The rebuild replaces the names in the chain map, so those of the first generation are saved
  // beforehand.
  const std::string a1 = programmer->cpAclChain(cpKey("a"));
  const std::string b1 = programmer->cpAclChain(cpKey("b"));
  fx.clearTexts();
  programmer->doApplyAcl();
  const std::string a2 = programmer->cpAclChain(cpKey("a"));
  const std::string b2 = programmer->cpAclChain(cpKey("b"));
  // A set drops duplicates, so a size of 4 proves that no name is shared between the two ACLs or
  // the two generations.
  EXPECT_EQ(std::set<std::string>({a1, b1, a2, b2}).size(), 4u);
  const std::vector<std::string> texts = fx.texts();
  // Creation, rule set, data-plane flush, control-plane flush.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_THAT(texts[0], HasSubstr("-N " + a2 + "\n"));
  // The rule set moves INPUT to the new chain before the old one is flushed. In the other order
  // the old chains would still be referenced and their -X lines would be refused.
  EXPECT_THAT(texts[1], HasSubstr("-I INPUT -j " + a2 + "\n"));
  // The rule names the kernel device "et1", the second argument of intfIs, and not the interface
  // name the ACL is bound to.
  EXPECT_THAT(texts[1], HasSubstr("-A FORWARD -o et1 -j "));
  EXPECT_THAT(texts[2], testing::StartsWith("*filter\n-F "));
  EXPECT_THAT(texts[3], HasSubstr("-X " + a1 + "\n"));
  EXPECT_THAT(texts[3], HasSubstr("-X " + b1 + "\n"));
  EXPECT_THAT(texts[3], testing::Not(HasSubstr(a2)));
}

TEST(IptablesRebuild, DefaultControlPlaneChainsStayAcrossRebuilds) {
  IptablesFixture fx;
  fx.ipAclIs("default-eth-port-cp-acl", {permitTcp()});
  fx.ipAclIs("default-mgmt-port-cp-acl", {permitTcp()});
  fx.cpAclIs("default-eth-port-cp-acl", 257);
  fx.cpAclIs("default-mgmt-port-cp-acl", 258);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const std::string eth = programmer->cpAclChain(cpKey("default-eth-port-cp-acl"));
  ASSERT_FALSE(eth.empty());
  // There is one status entry per chain, and the same count after the rebuild shows that none was
  // added or lost.
  ASSERT_EQ(fx.record()->chainStatusSize(), 2u);
  fx.clearTexts();
  programmer->doApplyAcl();
  EXPECT_EQ(programmer->cpAclChain(cpKey("default-eth-port-cp-acl")), eth);
  EXPECT_EQ(fx.record()->chainStatusSize(), 2u);
  const std::vector<std::string> texts = fx.texts();
  ASSERT_EQ(texts.size(), 3u);
  // Both chains already exist, so the creation text has nothing to declare and shrinks to the
  // table header and COMMIT.
  EXPECT_EQ(texts[0], "*filter\nCOMMIT\n");
  EXPECT_THAT(texts[1], HasSubstr("-I INPUT -j " + eth + "\n"));
  // The kept chain is hooked into INPUT again but gets no rules appended, since it still holds
  // those from start-up and a second set would double them. The space after the name limits the
  // match to rules of this very chain.
  EXPECT_THAT(texts[1], testing::Not(HasSubstr("-A " + eth + " ")));
  // With no egress ACL bound there is no data-plane flush, so the third text is the control-plane
  // flush, which is empty because both chains stay.
  EXPECT_EQ(texts[2], "*filter\nCOMMIT\n");
}

TEST(IptablesRebuild, DefaultAclAfterStartupGetsNoChain) {
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // The ACL is bound after the programmer exists. Chains for the default ACLs are made during
  // construction, so this rebuild passes over it, whereas an ordinary ACL added at this point
  // would get its chain.
  fx.ipAclIs("default-eth-port-cp-acl", {permitTcp()});
  fx.cpAclIs("default-eth-port-cp-acl", 257);
  programmer->doApplyAcl();
  EXPECT_EQ(programmer->cpAclChainSize(), 0u);
}

TEST(IptablesRebuild, AclWithoutCurrentConfigurationGetsNoChain) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitTcp()});
  fx.cpAclIs("a", 260);
  // This name is bound to the control plane without an ACL of that name being configured.
  fx.cpAclIs("missing", 261);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  EXPECT_TRUE(programmer->cpAclChainHas(cpKey("a")));
  EXPECT_FALSE(programmer->cpAclChainHas(cpKey("missing")));
  // The ACL object stays and merely loses its current configuration, which must count the same as
  // a missing ACL.
  fx.typeConfig->acl(Zel::Name("a"))->currCfgIs(nullptr);
  fx.clearTexts();
  programmer->doApplyAcl();
  EXPECT_EQ(programmer->cpAclChainSize(), 0u);
  const std::vector<std::string> texts = fx.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "*filter\nCOMMIT\n");
  // The chain made at start-up is still deleted, although its ACL no longer has a configuration to
  // derive it from.
  EXPECT_THAT(texts[2], HasSubstr("-X LOG_DENY_"));
}

// A service that joins the configuration after the chains were made has no
// chains under them: its texts declare the chains before they use them, and
// the flush text deletes them with the family.
TEST(IptablesRebuild, ServiceAddedAfterCreationIsDeclaredAndDeleted) {
  IptablesFixture fx;
  fx.ipAclIs("web", {permitTcp()});
  fx.ipAclIs("ssh-acl", {permitTcp()});
  fx.cpAclIs("web", 260);
  ChainCounterAt counter(7);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // Adding the service after construction is the point of the test: the family 7web was created
  // without any SSH chains.
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  fx.clearTexts();
  programmer->doApplyServiceAcl(Zel::Name("ssh"));
  const std::vector<std::string> texts = fx.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_THAT(lines(texts[0]), testing::IsSupersetOf(
                                   {":SSH_7web -", ":LOG_PERMIT_SSH_7web -", ":LOG_DENY_SSH_7web -",
                                    "-I SERVICE_7web -p tcp --dport 22 -j SSH_7web"}));
  // Flushing a chain the kernel does not have makes the restore fail, and the whole table's
  // changes with it. The ":SSH_7web -" form creates the chain instead.
  EXPECT_THAT(texts[0], testing::Not(HasSubstr("-F SSH_7web")));
  EXPECT_THAT(lines(programmer->clearCpAclChainRules()),
              testing::IsSupersetOf({"-X SSH_7web", "-X LOG_PERMIT_SSH_7web"}));
}

// A service removed from the configuration after the chains were made still
// has chains under them: the flush text deletes them.
TEST(IptablesRebuild, ServiceRemovedAfterCreationIsStillDeleted) {
  IptablesFixture fx;
  fx.ipAclIs("web", {permitTcp()});
  fx.ipAclIs("ssh-acl", {permitTcp()});
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  fx.cpAclIs("web", 260);
  ChainCounterAt counter(7);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // From here the configuration no longer names the service, so the flush text has to come from
  // what was recorded when the chains were made.
  fx.config->serviceDel(Zel::Name("ssh"));
  EXPECT_THAT(lines(programmer->clearCpAclChainRules()),
              testing::IsSupersetOf({"-X SSH_7web", "-X LOG_DENY_SSH_7web"}));
}

// A rebuild whose texts were all refused made none of its chains, and the
// flush of the generation before it did not go through: the next rebuild
// names none of the chains that were never made, and removes the ones left.
TEST(IptablesRebuild, RebuildAfterRefusedTextsRemovesOnlyWhatTheKernelHolds) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitTcp()});
  fx.cpAclIs("a", 260);
  fx.ipAclIs("egress", {permitTcp()});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "egress");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const Acl::IptablesAclKey dpKey(Acl::ip(), Acl::out(), L3::VrfName("default"),
                                  Zel::Name("egress"));
  const std::string a1 = programmer->cpAclChain(cpKey("a"));
  const std::string dp1 = programmer->dpAclChain(dpKey);
  fx.refuseWritesIs(true);
  programmer->doApplyAcl();
  // The map holds the new names even though the kernel refused the texts that would have created
  // them, which is why the programmer must track separately what the kernel really has.
  const std::string a2 = programmer->cpAclChain(cpKey("a"));
  const std::string dp2 = programmer->dpAclChain(dpKey);
  fx.refuseWritesIs(false);
  fx.clearTexts();
  programmer->doApplyAcl();
  std::vector<std::string> texts = fx.texts();
  // Creation, rule set, data-plane flush, control-plane flush, leftovers.
  ASSERT_EQ(texts.size(), 5u);
  for (const std::string& text : texts) {
    EXPECT_THAT(text, testing::Not(HasSubstr("-X " + a2 + "\n")));
    EXPECT_THAT(text, testing::Not(HasSubstr("-X " + dp2 + "\n")));
  }
  // The data-plane generation being replaced is dp2, which was never made, so its flush has
  // nothing to name.
  EXPECT_EQ(texts[2], "*filter\nCOMMIT\n");
  EXPECT_THAT(lines(texts[4]),
              testing::IsSupersetOf({"-F " + a1, "-F LOG_DENY_" + a1, "-F " + dp1, "-X " + a1,
                                     "-X LOG_DENY_" + a1, "-X " + dp1}));
  // The last -F stands before the first -X. The leftover chains may jump to one another, as a1
  // does to its log chains, so emptying them all first makes the order of the deletions
  // irrelevant.
  EXPECT_LT(texts[4].rfind("-F "), texts[4].find("-X "))
      << "every leftover is flushed before any is deleted";
  fx.clearTexts();
  programmer->doApplyAcl();
  // The fifth text is written just when leftovers exist; once they are gone a rebuild is back to
  // its usual four.
  EXPECT_EQ(fx.texts().size(), 4u) << "nothing left over any more";
}

}  // namespace
