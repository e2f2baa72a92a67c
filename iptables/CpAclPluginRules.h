#pragma once
// The rules one packet-filter programmer has placed for one ACL plug-in:
// rule number to rule specification (what follows the chain name in a
// restore line), ascending by number. Kept in the programmer's
// cpAclPluginChain under the plug-in's name; nothing in the agent watches it.
// Its entity name is empty; the plug-in is pluginName.

#include <cstdint>

#include "zel/Entity.h"

namespace Vantor {

#define VANTOR_CPACLPLUGINRULES_ATTRS(X)    \
  X(KEY, pluginName, PluginName, Zel::Name) \
  X(ORDVALUEMAP, pluginRule, PluginRule, uint32_t, Zel::String8)

class CpAclPluginRules : public Zel::Entity {
  ZEL_MODEL_CLASS(CpAclPluginRules, Zel::Entity, "Vantor::CpAclPluginRules",
                  VANTOR_CPACLPLUGINRULES_ATTRS)
  explicit CpAclPluginRules(const Zel::Name& pluginName);
};

// A free-standing record of the plug-in with no rules.
Zel::Ptr<CpAclPluginRules> cpAclPluginRulesFactory(const Zel::Name& pluginName);
// The plug-in name, cut to its first 28 bytes.
Zel::String8 getChainNameForPlugin(const Zel::Name& pluginName);

}  // namespace Vantor
