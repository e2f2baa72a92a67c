#include "iptables/CpAclPluginRules.h"

#include "iptables/ChainNames.h"

namespace Vantor {

CpAclPluginRules::CpAclPluginRules(const Zel::Name& pluginName) : Zel::Entity(Zel::Name()) {
  pluginName_ = pluginName;
}

Zel::Ptr<CpAclPluginRules> cpAclPluginRulesFactory(const Zel::Name& pluginName) {
  return Zel::make<CpAclPluginRules>(pluginName);
}

Zel::String8 getChainNameForPlugin(const Zel::Name& pluginName) {
  return Zel::String8(pluginName.substr(0, MAX_CHAIN_NAME_BYTES));
}

}  // namespace Vantor
