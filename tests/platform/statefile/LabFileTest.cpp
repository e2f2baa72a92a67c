/*
 * Loads the example lab file and a few short texts into fresh stores and checks which paths exist
 * afterwards, with which types and values. kMountedPaths is the reference for both a full file and
 * an empty one, and expectEveryMountedPath demands exactly that set. The remaining tests vary the
 * loader's options or make loading fail, and look at what the store holds then.
 */
#include <gtest/gtest.h>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/EthIntfStatusDir.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "kni/KernelNetInfoStatus.h"
#include "statefile/StateFileLoader.h"
#include "zel/LogConfig.h"

namespace {

// The sample is looked up under VANTOR_SOURCE_DIR, a macro that must expand to a string.
std::string labFile() { return std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json"; }

// The type is compared letter for letter with what fwkType() returns, namespace included, so
// renaming an entity type means changing its row too. The cell/1 rows hold for a loader whose cell
// option is left at its default.
struct MountedPath {
  const char* path;
  const char* type;
};

// What the agent mounts (and the shared-memory table and the redundancy
// status the host hands it), with the types the mounts name.
constexpr MountedPath kMountedPaths[] = {
    {"acl/config", "Acl::Config"},
    {"acl/intf/config/all", "Acl::IntfConfig"},
    {"cell/1/acl/status/dp", "Zel::Dir"},
    {"cell/1/acl/status/cp", "Acl::StatusCpLocal"},
    {"acl/status/all", "Acl::Status"},
    {"logging/config", "Zel::LogConfig"},
    {"interface/status/all", "Interface::AllIntfStatusDir"},
    {"cell/1/interface/status/local", "Interface::AllIntfStatusLocalDir"},
    {"interface/status/eth/intf", "Interface::EthIntfStatusDir"},
    {"cell/1/ip/vrf/status/local", "Ip::AllVrfStatusLocal"},
    {"ip/status", "Ip::Status"},
    {"kni/ns/default/status", "KernelNetInfo::Status"},
    {"redundancy/status", "Redundancy::RedundancyStatus"},
};

// The final count makes this an exact match: with 13 rows, a fourteenth entity in the store fails
// even if all the listed ones are right.
void expectEveryMountedPath(const Zorbel::EntityManager& store) {
  for (const MountedPath& m : kMountedPaths) {
    Zel::Ptr<Zel::Entity> entity = store.getEntity(m.path);
    // Stops before a null entity is used for its type. ASSERT leaves only this helper, so the
    // calling test still runs on after a failure here.
    ASSERT_TRUE(entity) << m.path;
    EXPECT_STREQ(entity->fwkType(), m.type) << m.path;
  }
  EXPECT_EQ(store.entityCount(), std::size(kMountedPaths));
}

// The type is the caller's claim. Both tests that use this run expectEveryMountedPath first, which
// compares the type names.
template <class T>
Zel::Ptr<T> entityAt(const Zel::Ptr<Zorbel::EntityManager>& store, const char* path) {
  return Zel::ptr_cast<T>(store->getEntity(path));
}

TEST(StateFileLab, LabSwitchFillsEveryMountedPath) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  // The loader is a temporary that is gone after this statement, while the entities stay in the
  // store for the checks that follow.
  StateFile::Loader(store).apply(labFile());
  expectEveryMountedPath(*store);

  auto config = entityAt<Acl::Config>(store, "acl/config");
  EXPECT_EQ(config->cpAclMode(), Acl::CpAclMode::perVrf);
  EXPECT_TRUE(config->serviceHas(Zel::Name("ssh")));
  auto ip = config->config(Acl::AclType::ip);
  ASSERT_TRUE(ip->acl(Zel::Name("default-eth-port-cp-acl")));
  ASSERT_TRUE(ip->acl(Zel::Name("default-mgmt-port-cp-acl")));
  auto egress = ip->acl(Zel::Name("egress-web"))->currCfg();
  ASSERT_TRUE(egress);
  // Sequence numbers order the rules, but the records are kept by id, so the id has to be looked
  // up first.
  const Acl::UniqueId denyId = egress->ruleBySequence(20);
  EXPECT_EQ(egress->ipRuleById(denyId).action(), Acl::AclAction::deny);
  EXPECT_TRUE(egress->ipRuleById(denyId).log());
  auto cpIp = config->cpConfig(Acl::AclType::ip);
  EXPECT_EQ(cpIp->cpAcl(Mivo::IntfId("Ethernet1/1")), "cp-web");
  auto ssh = cpIp->serviceAcl(L3::VrfName("default"))->service(Zel::Name("ssh"));
  // The protocol is held as its IP protocol number, and 6 is TCP.
  EXPECT_EQ(ssh->protocol(), 6);
  EXPECT_EQ(ssh->port(), 22);
  EXPECT_EQ(ssh->aclName(), "ssh-acl");
  EXPECT_EQ(ssh->defaultAction(), Acl::AclAction::deny);
  EXPECT_TRUE(config->config(Acl::AclType::ipv6)->acl(Zel::Name("egress6"))->currCfg());

  auto bindings = entityAt<Acl::IntfConfig>(store, "acl/intf/config/all");
  // The two intf calls differ: the first picks the direction, the second takes an interface and
  // gives the name of the ACL bound to it.
  EXPECT_EQ(bindings->config(Acl::AclType::ip)
                ->intf(Acl::AclDirection::out)
                ->intf(Mivo::IntfId("Ethernet1/3")),
            "egress-red");
  EXPECT_EQ(bindings->config(Acl::AclType::ipv6)
                ->intf(Acl::AclDirection::out)
                ->intf(Mivo::IntfId("Ethernet1/2")),
            "egress6");

  auto red =
      entityAt<Ip::AllVrfStatusLocal>(store, "cell/1/ip/vrf/status/local")->vrf(L3::VrfName("red"));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->state(), Ip::VrfState::up);
  // The namespace has a name of its own, so it cannot be derived by taking over the VRF name
  // "red".
  EXPECT_EQ(red->networkNamespace(), "vantor-red");
  auto ipStatus = entityAt<Ip::Status>(store, "ip/status");
  EXPECT_EQ(ipStatus->ipIntfStatus(Mivo::IntfId("Ethernet1/3"))->vrfOrDefault(), "red");

  auto all = entityAt<Interface::AllIntfStatusDir>(store, "interface/status/all");
  EXPECT_EQ(all->intfStatus(Mivo::IntfId("Management1/1"))->deviceName(), "ma1_1");
  auto kni = entityAt<KernelNetInfo::Status>(store, "kni/ns/default/status");
  // The kernel side, keyed by number, must give the same device name as the interface directory
  // gives for Management1/1 above.
  EXPECT_EQ(kni->deviceName(2), "ma1_1");
  EXPECT_EQ(kni->networkNamespace(), "default");
  EXPECT_TRUE(entityAt<Zel::LogConfig>(store, "logging/config")->loggingOn());
}

TEST(StateFileLab, EmptyFileStillProvidesEveryMountedPathWithItsFamilies) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader(store).applyText("{}", "empty.json");
  expectEveryMountedPath(*store);
  auto config = entityAt<Acl::Config>(store, "acl/config");
  auto bindings = entityAt<Acl::IntfConfig>(store, "acl/intf/config/all");
  // The containers for each family, and for both directions of the bindings, must exist even
  // though the text names none of them.
  for (Acl::AclType type : {Acl::AclType::ip, Acl::AclType::ipv6, Acl::AclType::mac}) {
    EXPECT_TRUE(config->config(type));
    EXPECT_TRUE(config->cpConfig(type));
    // An ASSERT, because the next two lines go through this pointer.
    ASSERT_TRUE(bindings->config(type));
    EXPECT_TRUE(bindings->config(type)->intf(Acl::AclDirection::in));
    EXPECT_TRUE(bindings->config(type)->intf(Acl::AclDirection::out));
  }
}

TEST(StateFileLab, WithoutCreateMissingOnlyNamedPathsExist) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  // With createMissing off, the loader makes an entity only for a path the text names, so the full
  // set of mounted paths does not appear.
  StateFile::Loader loader(store, {.createMissing = false});
  loader.applyText(R"({"acl/config": {}, "acl/status/all": {}})", "partial.json");
  std::vector<Zel::String8> paths = store->paths();
  // Sorted first, so the comparison does not depend on the order in which paths() lists them. The
  // expected list must be in sorted order as well.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<Zel::String8>{"acl/config", "acl/status/all"}));

  // A later file that names another path adds it.
  loader.applyText(R"({"acl/config": {}, "ip/status": {}})", "partial2.json");
  EXPECT_TRUE(store->getEntity("ip/status"));
  // Neither text named this path, so it must still be absent after the second apply.
  EXPECT_FALSE(store->getEntity("interface/status/all"));
}

TEST(StateFileLab, CellOptionMovesTheCellLocalPaths) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  // The cell number becomes part of the cell-local paths: with 2, the loader creates
  // cell/2/acl/status/dp and no cell/1 counterpart.
  StateFile::Loader loader(store, {.createMissing = true, .cell = 2});
  loader.applyText(R"({"cell/2/ip/vrf/status/local":
                           {"red": {"state": "up", "networkNamespace": "red"}}})",
                   "cell2.json");
  EXPECT_TRUE(store->getEntity("cell/2/acl/status/dp"));
  EXPECT_TRUE(store->getEntity("cell/2/acl/status/cp"));
  EXPECT_FALSE(store->getEntity("cell/1/acl/status/dp"));
  // A path for cell 1 is refused by a loader set to cell 2, not redirected to the other cell.
  EXPECT_THROW(loader.applyText(R"({"cell/1/ip/vrf/status/local": {}})", "cell1.json"),
               StateFile::Error);
}

TEST(StateFileLab, EntityOfAnotherTypeAtAPathIsRefusedAndNothingWritten) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  Zel::Ptr<Zel::Dir> squatter = Zel::make<Zel::Dir>("squatter");
  // Occupies the path with a Zel::Dir, where the loader needs an Ip::Status.
  store->entityIs("ip/status", squatter);
  try {
    StateFile::Loader(store).apply(labFile());
    FAIL() << "no error";
  } catch (const StateFile::Error& e) {
    EXPECT_EQ(e.jsonPath(), "ip/status");
    EXPECT_NE(std::string(e.what()).find("Zel::Dir"), std::string::npos) << e.what();
  }
  // The lab file would otherwise fill all the mounted paths. A count of 1 means the refusal left
  // no other entity behind, and the occupant itself was not replaced.
  EXPECT_EQ(store->entityCount(), 1u);
  EXPECT_EQ(store->getEntity("ip/status"), squatter);
}

TEST(StateFileLab, UnreadableFileNamesTheFile) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  try {
    StateFile::Loader(store).apply("/nonexistent/lab.json");
    FAIL() << "no error";
  } catch (const StateFile::Error& e) {
    EXPECT_EQ(e.file(), "/nonexistent/lab.json");
    EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
  }
  // Even an empty text would create the mounted paths with these options, so a count of 0 means
  // the failed read ended the work before that.
  EXPECT_EQ(store->entityCount(), 0u);
}

}  // namespace
