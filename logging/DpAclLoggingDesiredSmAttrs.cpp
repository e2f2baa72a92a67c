// The per-type watcher's fields in the generic attribute table: its tracker
// and its binding tables walked, its start-up flag read and written.

#include "logging/DpAclLoggingDesiredSm.h"
#include "zel/TypeRegistry.h"

namespace Vantor {

namespace {
using TypeWatcher = DpAclLoggingDesiredSm::ZelIntfTypeConfig;
const TypeWatcher& self(const Zel::NotifieeBase* w) { return *static_cast<const TypeWatcher*>(w); }
}  // namespace

const std::vector<Zel::WatcherAttrAccess>& TypeWatcher::zelAttrAccess() {
  static const std::vector<Zel::WatcherAttrAccess> table = {
      {"dpAclLoggingDesiredSm", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         visit({"dpAclLoggingDesiredSm", self(w).owner(), nullptr});
       }},
      {"aclIntf", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         for (const auto& [direction, table] : self(w).aclIntf_) {
           visit({Zel::keyText(direction), table->notifier().ptr(), nullptr});
         }
       }},
      {"initialized",
       [](const Zel::NotifieeBase* w) { return Zel::valueToStrep(self(w).initialized()); },
       [](Zel::NotifieeBase* w, const Zel::String8& text) {
         static_cast<TypeWatcher*>(w)->initializedIs(Zel::strepToValue<bool>(text));
       }},
  };
  return table;
}

}  // namespace Vantor
