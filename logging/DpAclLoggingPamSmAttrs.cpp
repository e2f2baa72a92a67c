// The device watcher's fields in the generic attribute table: the device
// (walked as its one member), the interface and the logger, read only; the
// rate-limit counts, the direction and the start-up flag read and written
// as their mutators store them.

#include "logging/DpAclLoggingPamSm.h"
#include "zel/TypeRegistry.h"

namespace Vantor {

namespace {

using IntfPamWatcher = DpAclLoggingPamSm::ZelIntfPam;

const IntfPamWatcher& self(const Zel::NotifieeBase* w) {
  return *static_cast<const IntfPamWatcher*>(w);
}
IntfPamWatcher& self(Zel::NotifieeBase* w) { return *static_cast<IntfPamWatcher*>(w); }

// A scalar field read by n() and written by nIs(v), in its text form.
// clang-format off
#define VANTOR_INTFPAM_SCALAR(n, T)                                                             \
  Zel::WatcherAttrAccess{                                                                       \
      #n, [](const Zel::NotifieeBase* w) { return Zel::valueToStrep(self(w).n()); },            \
      [](Zel::NotifieeBase* w, const Zel::String8& text) {                                      \
        self(w).n##Is(Zel::strepToValue<T>(text));                                              \
      }}
// clang-format on

}  // namespace

const std::vector<Zel::WatcherAttrAccess>& IntfPamWatcher::zelAttrAccess() {
  static const std::vector<Zel::WatcherAttrAccess> table = {
      {"intfPam", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         visit({"intfPam", self(w).intfPam().ptr(), nullptr});
       }},
      {"intfName", [](const Zel::NotifieeBase* w) { return Zel::valueToStrep(self(w).intfName()); },
       nullptr},
      {"dpAclLoggingPamSm", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         visit({"dpAclLoggingPamSm", self(w).owner(), nullptr});
       }},
      VANTOR_INTFPAM_SCALAR(rxPkts, uint32_t),
      VANTOR_INTFPAM_SCALAR(rxPktsRateLimited, uint64_t),
      VANTOR_INTFPAM_SCALAR(direction, Acl::AclDirection),
      VANTOR_INTFPAM_SCALAR(initialized, bool),
  };
  return table;
}

#undef VANTOR_INTFPAM_SCALAR

}  // namespace Vantor
