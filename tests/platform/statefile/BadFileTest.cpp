/*
 * Checks that a state file with a fault is refused as a whole. Each case first loads a small good
 * file, then a second one that is valid except for one fault, and expects an error naming the
 * file, the JSON path and the problem. Dumps of the store before and after must be equal, so
 * nothing read before the fault may have been written. A separate test proves that the unspoiled
 * second file loads, and another covers the namespace check that a caller can hand to the loader.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "StoreDump.h"
#include "statefile/StateFileLoader.h"

namespace {

using nlohmann::json;

// Gives the store some content, so that the comparison would also notice entries that a refused
// file removed or replaced.
constexpr const char* kLoaded = R"({
  "interface/status/all": {"Ethernet1/1": "et1_1"},
  "acl/config": {"ip": {"acls": {"web": {"rules": {"10": {"action": "permit"}}}}}}
})";

// A valid file that differs from kLoaded at every path, so that any part of
// it written before a fault shows in the store.
constexpr const char* kCandidate = R"({
  "interface/status/all": {"Ethernet1/1": {"deviceName": "et1_1x", "ifIndex": 11},
                           "Ethernet1/2": {"deviceName": "et1_2", "ifIndex": 12}},
  "cell/1/interface/status/local": {"Ethernet1/1": "et1_1"},
  "interface/status/eth/intf": {"Ethernet1/1": {"deviceName": "et1_1",
                                                "burnedInAddr": "02:00:00:00:00:01"}},
  "kni/ns/red/status": {"devices": {"3": "et1_3"}},
  "cell/1/ip/vrf/status/local": {"red": {"state": "up", "networkNamespace": "red"}},
  "ip/status": {"Ethernet1/1": {"vrf": "red"}},
  "logging/config": {"loggingOn": true, "severityThreshold": 5,
                     "facilityConfig": {"ACL": {"logLevel": 6}}},
  "redundancy/status": {"protocol": 3, "mode": 5},
  "cell/1/acl/status/dp": {"sand": {"initialized": true, "dpAclSupported": true,
                                    "status": {"ip": {"acl": {"web": {"version": 1}},
                                                      "intf": {"in": {"Ethernet1/1": "web"}}}}}},
  "acl/config": {
    "cpAclMode": "perVrf",
    "service": ["ssh"],
    "ip": {
      "acls": {"web": {"rules": {"10": {"action": "deny", "protocol": "tcp",
                                        "source": "10.0.0.0/8", "dport": "eq 80",
                                        "ttl": "gt 1", "tni": 5}}}},
      "cpAcl": {"Ethernet1/1": "web"},
      "globalCpAcl": {"default": "web"},
      "serviceAcl": {"default": {"ssh": {"protocol": "tcp", "port": 22, "aclName": "web"}}}
    },
    "ipv6": {"acls": {"web6": {"rules": {"10": {"source": "2001:db8::/32"}}}}},
    "mac": {"acls": {"macl": {"rules": {"10": {"source": "02:00:00:00:00:00/ff:ff:ff:00:00:00",
                                               "etherType": "0x0800"}}}}}
  },
  "acl/intf/config/all": {"ip": {"in": {"Ethernet1/2": "web"}}}
})";

// One byte over the limit of 100 that the expected message names.
const std::string kLongVrf(101, 'v');
// A number past a double's range, as an integer and as a fraction.
const std::string kHugeInteger =
    R"({"acl/config": {"ip": {"acls": {"web": {"rules": {"10": {"sport": )" +
    std::string(400, '9') + "}}}}}}}";
constexpr const char* kHugeFraction = R"({"acl/config": {"service": ["ssh", 1e400]}})";
// Shared by the VRF cases to reach the entry in the document and to build the expected path.
const std::string kVrfs = "cell/1/ip/vrf/status/local";

// One fault: either a change to the valid candidate or a complete text of its own.
struct BadCase {
  const char* name;
  std::function<void(json&)> spoil;  // null: the text itself is `text`
  // Path the error must report exactly: keys, and array positions from 0, joined by dots. It is
  // empty when the fault concerns the whole text.
  std::string jsonPath;
  // An empty string fits whatever the loader says; the test then still requires that it says
  // something.
  const char* problem;  // a part of the problem text
  // Read when spoil is null, for texts that could not be made by editing the parsed candidate.
  const char* text = nullptr;
};

// Returns a reference into the document, so that assignments change it. operator[] creates missing
// keys, so a misspelt step would add a new object instead of failing.
json& webRule(json& doc) { return doc["acl/config"]["ip"]["acls"]["web"]["rules"]["10"]; }

// Range cases use the first value outside, such as 65536 for a service port or 8 for a severity.
// The table keeps a pointer into kHugeInteger, which must therefore be defined above it and stay
// unchanged.
const BadCase kBadCases[] = {
    {"BadJson", nullptr, "", "not valid JSON", R"({"acl/config": )"},
    {"NotAnObject", nullptr, "", "one JSON object", "[1, 2]"},
    {"UnknownPath", [](json& d) { d["acl/confg"] = json::object(); }, "acl/confg",
     "unknown state-database path"},
    {"WrongType", [](json& d) { webRule(d)["log"] = "yes"; }, "acl/config.ip.acls.web.rules.10.log",
     "expected true or false"},
    {"PortTooLarge", [](json& d) { webRule(d)["dport"] = "eq 80 70000"; },
     "acl/config.ip.acls.web.rules.10.dport", "port 70000 is out of range 0-65535"},
    {"PortNumberTooLarge", [](json& d) { webRule(d)["sport"] = 70000; },
     "acl/config.ip.acls.web.rules.10.sport", "port 70000 is out of range 0-65535"},
    {"ReversedRange", [](json& d) { webRule(d)["dport"] = "range 90 80"; },
     "acl/config.ip.acls.web.rules.10.dport", ""},
    {"ElevenPorts", [](json& d) { webRule(d)["dport"] = "eq 1 2 3 4 5 6 7 8 9 10 11"; },
     "acl/config.ip.acls.web.rules.10.dport", "PortSpec::ports > 10 not allowed"},
    {"UnknownPortOperator", [](json& d) { webRule(d)["dport"] = "ge 80"; },
     "acl/config.ip.acls.web.rules.10.dport", "unknown port operator 'ge'"},
    {"BadAddress", [](json& d) { webRule(d)["source"] = "10.1.2.300/24"; },
     "acl/config.ip.acls.web.rules.10.source", ""},
    {"PrefixTooLong", [](json& d) { webRule(d)["destination"] = "10.0.0.0/33"; },
     "acl/config.ip.acls.web.rules.10.destination", ""},
    {"BadIpv6Address",
     [](json& d) {
       // Reaches the IPv6 rule step by step, as webRule leads to the IPv4 one.
       d["acl/config"]["ipv6"]["acls"]["web6"]["rules"]["10"]["source"] = "2001:zz::/32";
     },
     "acl/config.ipv6.acls.web6.rules.10.source", ""},
    {"BadMacAddress",
     [](json& d) { d["acl/config"]["mac"]["acls"]["macl"]["rules"]["10"]["source"] = "02:00:00"; },
     "acl/config.mac.acls.macl.rules.10.source", ""},
    {"UnknownAction", [](json& d) { webRule(d)["action"] = "allow"; },
     "acl/config.ip.acls.web.rules.10.action", "unknown action 'allow'"},
    {"ProtocolTooLarge", [](json& d) { webRule(d)["protocol"] = 256; },
     "acl/config.ip.acls.web.rules.10.protocol", "protocol 256 is out of range 0-255"},
    {"TtlTooLarge", [](json& d) { webRule(d)["ttl"] = "gt 300"; },
     "acl/config.ip.acls.web.rules.10.ttl", "ttl 300 is out of range 0-255"},
    {"TniTooLarge", [](json& d) { webRule(d)["tni"] = 16777216; },
     "acl/config.ip.acls.web.rules.10.tni", "out of range 0-16777215"},
    {"FieldOfAnotherFamily", [](json& d) { webRule(d)["hopLimit"] = "eq 1"; },
     "acl/config.ip.acls.web.rules.10.hopLimit", "unknown field"},
    {"UnknownFieldNamesTheKnownOnes", [](json& d) { webRule(d)["sports"] = 1; },
     "acl/config.ip.acls.web.rules.10.sports",
     "unknown field (known: id, action, log, protocol, source, destination, sport, dport, ttl,"},
    {"BadSequenceNumber",
     [](json& d) { d["acl/config"]["ip"]["acls"]["web"]["rules"]["ten"] = json::object(); },
     "acl/config.ip.acls.web.rules.ten", "sequence number 'ten' is not a number"},
    {"DuplicateRuleId",
     [](json& d) {
       // Rule 10 gives no id of its own and counts as id 10, so sequence 20 with that id collides
       // with it.
       d["acl/config"]["ip"]["acls"]["web"]["rules"]["20"] = {{"id", 10}};
     },
     "acl/config.ip.acls.web.rules.20", "rule id 10 is also used by sequence 10"},
    {"SequenceNumberGivenTwice",
     [](json& d) {
       // "010" and "10" are two different JSON keys but one sequence number. The separate id 7
       // keeps the duplicate-id check out of the way.
       d["acl/config"]["ip"]["acls"]["web"]["rules"]["010"] = {{"id", 7}};
     },
     "acl/config.ip.acls.web.rules.10", "sequence number 10 is given twice"},
    {"UnknownFamily", [](json& d) { d["acl/config"]["ipx"] = json::object(); }, "acl/config.ipx",
     "unknown field"},
    {"UnknownDirection", [](json& d) { d["acl/intf/config/all"]["ip"]["both"] = json::object(); },
     "acl/intf/config/all.ip.both", "unknown direction"},
    {"ServicePortTooLarge",
     [](json& d) { d["acl/config"]["ip"]["serviceAcl"]["default"]["ssh"]["port"] = 65536; },
     "acl/config.ip.serviceAcl.default.ssh.port", "port 65536 is out of range 0-65535"},
    {"UnknownCpAclMode", [](json& d) { d["acl/config"]["cpAclMode"] = "sometimes"; },
     "acl/config.cpAclMode", "unknown mode 'sometimes'"},
    {"VrfNameTooLongAsKey",
     [](json& d) {
       // The same limit is tested for a VRF name as a key, as a value and in the service ACLs,
       // since each place is read separately in the file.
       d["cell/1/ip/vrf/status/local"][kLongVrf] = {{"state", "up"}};
     },
     "cell/1/ip/vrf/status/local." + kLongVrf, "VrfName::bytes > 100 not allowed"},
    {"VrfNameTooLongAsValue", [](json& d) { d["ip/status"]["Ethernet1/1"]["vrf"] = kLongVrf; },
     "ip/status.Ethernet1/1.vrf", "VrfName::bytes > 100 not allowed"},
    {"VrfNameTooLongInServiceAcl",
     [](json& d) { d["acl/config"]["ip"]["serviceAcl"][kLongVrf] = json::object(); },
     "acl/config.ip.serviceAcl." + kLongVrf, "VrfName::bytes > 100 not allowed"},
    {"UnknownVrfState",
     [](json& d) { d["cell/1/ip/vrf/status/local"]["red"]["state"] = "sideways"; },
     "cell/1/ip/vrf/status/local.red.state", "unknown state 'sideways'"},
    {"NamespaceNameTooLong",
     [](json& d) {
       // 151 bytes, one over the limit of 150.
       d["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = std::string(151, 'n');
     },
     "cell/1/ip/vrf/status/local.red.networkNamespace", "NamespaceName::bytes > 150 not allowed"},
    {"SeverityTooHigh", [](json& d) { d["logging/config"]["severityThreshold"] = 8; },
     "logging/config.severityThreshold", "severity 8 is out of range 0-7"},
    {"NegativeRedundancyMode", [](json& d) { d["redundancy/status"]["mode"] = -1; },
     "redundancy/status.mode", "value -1 is out of range"},
    {"IfIndexOfAnotherDevice",
     [](json& d) { d["interface/status/all"]["Ethernet1/2"]["ifIndex"] = 11; },
     "interface/status/all.Ethernet1/2.ifIndex", "ifindex 11 is already the device 'et1_1x'"},
    {"ZeroIfIndex", [](json& d) { d["kni/ns/red/status"]["devices"]["0"] = "lo"; },
     "kni/ns/red/status.devices.0", "ifindex 0 is out of range 1-4294967295"},
    {"DpStatusUnknownField",
     [](json& d) { d["cell/1/acl/status/dp"]["sand"]["dpAclSuported"] = true; },
     "cell/1/acl/status/dp.sand.dpAclSuported", "unknown field"},
    {"DpStatusWrongType",
     [](json& d) { d["cell/1/acl/status/dp"]["sand"]["dpAclPayloadMaxL2Index"] = true; },
     "cell/1/acl/status/dp.sand.dpAclPayloadMaxL2Index", "expected an integer"},
    {"NumberPastADoubleAsInteger", nullptr, "acl/config.ip.acls.web.rules.10.sport",
     "number overflow", kHugeInteger.c_str()},
    {"NumberPastADoubleInAnArray", nullptr, "acl/config.service.1", "number overflow",
     kHugeFraction},
    // Every VRF but the default one needs a namespace of its own.
    {"VrfWithoutNamespace",
     [](json& d) {
       // Leaves the namespace out entirely, so the error points at the VRF itself and not at a
       // field.
       d[kVrfs]["blue"] = {{"state", "up"}};
     },
     kVrfs + ".blue", "needs a networkNamespace of its own"},
    {"VrfInTheEmptyNamespace",
     [](json& d) {
       d[kVrfs]["blue"] = {{"state", "up"}, {"networkNamespace", ""}};
     },
     kVrfs + ".blue.networkNamespace", "the agent's own namespace"},
    {"VrfInTheDefaultNamespace",
     [](json& d) {
       // "default" is refused just like an empty name: both mean the agent's own namespace, which
       // belongs to the default VRF.
       d[kVrfs]["blue"] = {{"state", "up"}, {"networkNamespace", "default"}};
     },
     kVrfs + ".blue.networkNamespace", "the agent's own namespace"},
    {"VrfWithoutName",
     [](json& d) {
       // The key is empty, so the expected path ends in a bare dot.
       d[kVrfs][""] = {{"state", "up"}, {"networkNamespace", "blue"}};
     },
     kVrfs + ".", "a VRF needs a name"},
    {"VrfsSharingANamespace",
     [](json& d) {
       // The JSON library keeps keys sorted, so blue comes before red. The clash is therefore
       // reported at red, although blue is the entry added here.
       d[kVrfs]["blue"] = {{"state", "up"}, {"networkNamespace", "red"}};
     },
     kVrfs + ".red.networkNamespace", "is also that of VRF 'blue'"},
    {"DefaultVrfInAnotherNamespace",
     [](json& d) {
       // The reverse of the cases above: the default VRF may not name a namespace other than the
       // agent's.
       d[kVrfs]["default"] = {{"networkNamespace", "green"}};
     },
     kVrfs + ".default.networkNamespace", "the default VRF is in the agent's own namespace"},
    {"AgentWrittenPathWithContent",
     [](json& d) {
       // The path is known, but its content comes from the agent, so a file may not supply it.
       d["acl/status/all"] = {{"status", json::object()}};
     },
     "acl/status/all.status", "written by the agent"},
};

// GoogleTest finds this by name and prints the case name in messages instead of the raw bytes of
// the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class StateFileBadInput : public ::testing::TestWithParam<BadCase> {};

// Guards the table: were the candidate itself refused, the spoiled cases could fail for a reason
// other than their own fault.
TEST(StateFileBadInputBase, CandidateIsValid) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader loader(store);
  loader.applyText(kLoaded, "loaded.json");
  EXPECT_NO_THROW(loader.applyText(kCandidate, "candidate.json"));
}

TEST_P(StateFileBadInput, IsRefusedWithItsPathAndNothingIsApplied) {
  const BadCase& c = GetParam();
  // A new store for each case, so that no case sees what another one loaded.
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader loader(store);
  loader.applyText(kLoaded, "loaded.json");
  // Taken after the good file and before the bad one, as the reference for the last comparison.
  const std::string before = StateFileTest::dumpStore(*store);

  std::string text = c.text ? c.text : "";
  if (c.spoil) {
    // Parsed anew each time, so a case changes its own copy and leaves the candidate intact for
    // the others.
    json doc = json::parse(kCandidate);
    c.spoil(doc);
    text = doc.dump();
  }
  try {
    loader.applyText(text, "bad.json");
    // Reached when nothing was thrown. FAIL records the failure and returns from the test; it is
    // not caught below.
    FAIL() << "accepted";
  } catch (const StateFile::Error& e) {
    EXPECT_EQ(e.file(), "bad.json");
    EXPECT_EQ(e.jsonPath(), c.jsonPath) << e.what();
    // Setting STATEFILE_SHOW_ERRORS prints the full messages, which helps when judging their
    // wording.
    if (std::getenv("STATEFILE_SHOW_ERRORS")) std::printf("%s\n", e.what());
    EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    // Needed for cases with an empty expected problem, because searching for an empty string
    // succeeds in any text.
    EXPECT_FALSE(e.problem().empty());
    // rfind with position 0 looks at the start alone, so the message must begin with the file
    // name.
    EXPECT_EQ(std::string(e.what()).rfind("bad.json: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(StateFileTest::dumpStore(*store), before);
}

// Hands the loader a check that objects to one namespace. The text it returns must become the
// problem of the error, and an empty text means no objection.
TEST(StateFileVrfNamespaceCheck, RefusesTheVrfItAnswersForAndNothingIsApplied) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  // Declared before the loader, whose callback writes to it by reference, so it outlives the
  // loader.
  std::vector<std::string> asked;
  StateFile::Loader loader(store, {.vrfNamespaceCheck = [&](const Mivo::NamespaceName& ns) {
                             asked.push_back(ns.stringValue());
                             return ns.stringValue() == "red" ? "is ours" : "";
                           }});
  // This file has no VRF, so the recorded questions come from the second load.
  loader.applyText(kLoaded, "loaded.json");
  const std::string before = StateFileTest::dumpStore(*store);
  json doc = json::parse(kCandidate);
  // A VRF that passes the check before red is refused; it must not reach the store either.
  doc[kVrfs]["blue"] = {{"state", "up"}, {"networkNamespace", "blue"}};
  // Present without a namespace, which is allowed for the default VRF and for no other.
  doc[kVrfs]["default"] = json::object();
  try {
    loader.applyText(doc.dump(), "bad.json");
    FAIL() << "accepted";
  } catch (const StateFile::Error& e) {
    // The path leads to the namespace field of red, the VRF the check objected to.
    EXPECT_EQ(e.jsonPath(), kVrfs + ".red.networkNamespace");
    EXPECT_EQ(e.problem(), "is ours");
  }
  // The default VRF is the agent's by definition: it is not asked about.
  EXPECT_EQ(asked, (std::vector<std::string>{"blue", "red"}));
  EXPECT_EQ(StateFileTest::dumpStore(*store), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFileBadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           // Becomes part of the test name, so case names must be unique and made
                           // of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
