// A small ACL plug-in for the host kernel tests, loaded by vantor-host the
// way it loads every ACL plug-in (VANTOR_PLUGIN_DIR/AclPlugin/*.so).
//
// It keeps the INPUT rules of the agent's plug-in rule table in step with
// the file named by VANTOR_TEST_PLUGIN_RULES, which it reads again every
// 50 ms on the activity loop. One rule a line:
//   <ip|ipv6> <VRF> <plug-in name> <rule number> <rule specification>
// Rules of a filter table the file no longer names are removed; a table
// whose rules changed gets its change counter raised, as a plug-in must.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "acl/AclPluginRules.h"
#include "acl/PluginContext.h"
#include "zel/ActivityFacility.h"
#include "zel/Clock.h"
#include "zel/Time.h"

namespace {

using TableRules = std::map<Acl::IptablesRuleKey, std::string>;

std::map<std::string, TableRules> parse(const std::string& content) {
  std::map<std::string, TableRules> tables;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string type, vrf, plugin;
    uint32_t number = 0;
    if (!(words >> type >> vrf >> plugin >> number)) continue;
    std::string text;
    std::getline(words >> std::ws, text);
    tables[type + " " + vrf][Acl::IptablesRuleKey(Zel::Name(plugin), number)] = text + "\n";
  }
  return tables;
}

class RulesFile : public Zel::Clock::NotifieeConst {
 public:
  RulesFile(const Zel::Ptr<Acl::AclPluginRules>& rules, std::string path)
      : rules_(rules), path_(std::move(path)) {}

  void onTime() override {
    sync();
    timeMinIs(Zel::now() + 0.05);
  }

 private:
  void sync() {
    std::ifstream in(path_);
    std::stringstream content;
    content << in.rdbuf();
    if (content.str() == seen_) return;
    seen_ = content.str();
    const std::map<std::string, TableRules> wanted = parse(seen_);
    for (const auto& [key, table] : rules_->filterTableRulesMap()) {
      const std::string name = std::string(Acl::stringValue(key.aclType())) + " " +
                               std::string(key.vrfName().stringValue());
      const auto found = wanted.find(name);
      syncTable(*table, found == wanted.end() ? TableRules() : found->second);
    }
  }

  static void syncTable(Acl::AclPluginFilterTableRules& table, const TableRules& wanted) {
    const Zel::Ptr<Acl::IptablesChain> input = table.chain(Acl::IptablesChainType::INPUT);
    if (!input) return;
    bool changed = false;
    std::vector<Acl::IptablesRuleKey> gone;
    for (const auto& [key, rule] : input->iptablesRuleMap()) {
      if (!wanted.count(key)) gone.push_back(key);
    }
    for (const Acl::IptablesRuleKey& key : gone) {
      input->iptablesRuleDel(key);
      changed = true;
    }
    for (const auto& [key, text] : wanted) {
      const Acl::IptablesRule* now = input->iptablesRuleMap().lookup(key);
      if (now && std::string(now->text()) == text) continue;
      input->iptablesRuleIs(key, Acl::IptablesRule(key, Zel::String8(text)));
      changed = true;
    }
    if (changed) table.changeCounterInc();
  }

  Zel::Ptr<Acl::AclPluginRules> rules_;
  std::string path_;
  std::string seen_ = "\x01";  // never a file's content: the first pass syncs
};

}  // namespace

extern "C" void vantorPluginInit(Acl::PluginContext* context, const char*, const char*, const char*,
                                 const char*) {
  const char* path = std::getenv("VANTOR_TEST_PLUGIN_RULES");
  if (!context || !context->aclPluginRules() || !path) return;
  // Plug-ins stay loaded for the life of the process: so does the watcher.
  static Zel::Ptr<RulesFile>* watcher =
      new Zel::Ptr<RulesFile>(Zel::make<RulesFile>(context->aclPluginRules(), path));
  (*watcher)->notifierIs(Zel::ActivityFacility::clock());
}
