#include "status/AclStatusAllSmFunctions.h"

#include "status/AclStatusAllSm.h"

namespace Vantor {

void registerAclStatusAllSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add) {
  const char* type = AclStatusAllSm::zelTypeName;
  using Zel::registerFunction;
#define VANTOR_CAPABILITY_FUNCTION(attr, Attr, handler, ...) \
  add(registerFunction(type, #handler, [](AclStatusAllSm* sm) { sm->handler(); }));
  VANTOR_CAPABILITIES(VANTOR_CAPABILITY_FUNCTION)
#undef VANTOR_CAPABILITY_FUNCTION
  add(registerFunction(type, "handleDIMaxOffsets",
                       [](AclStatusAllSm* sm) { sm->handleDIMaxOffsets(); }));
  add(registerFunction(
      type, "handleDpIntfStatus",
      [](AclStatusAllSm* sm, const Zel::String8& key, Acl::AclType t, Acl::AclDirection direction,
         const Mivo::IntfId& intfName) { sm->handleDpIntfStatus(key, t, direction, intfName); }));
  add(registerFunction(
      type, "handleCounterChange",
      [](AclStatusAllSm* sm, const StatusKey& key, Acl::AclType t, const Zel::Name& aclName,
         const Acl::UniqueId& ruleId, const Acl::RuleStatus& lastReadStatus) {
        sm->handleCounterChange(key, t, aclName, ruleId, lastReadStatus);
      }));
  add(registerFunction(type, "handleStatusChange",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleStatusChange(t, name);
                       }));
  add(registerFunction(type, "handleCounterUpdateTime",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleCounterUpdateTime(t, name);
                       }));
  add(registerFunction(type, "handleCountersIncomplete",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleCountersIncomplete(t, name);
                       }));
  add(registerFunction(type, "handleStatus",
                       [](AclStatusAllSm* sm, const Zel::Name& name) { sm->handleStatus(name); }));
  add(registerFunction(type, "handleInitialized",
                       [](AclStatusAllSm* sm) { sm->handleInitialized(); }));
  add(registerFunction(type, "hasNotificationActiveIs",
                       [](AclStatusAllSm* sm, bool on) { sm->hasNotificationActiveIs(on); }));
  add(registerFunction(type, "zelDoZombieReactors",
                       [](AclStatusAllSm* sm, bool on) { sm->zelDoZombieReactors(on); }));
}

}  // namespace Vantor
