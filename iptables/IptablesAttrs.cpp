// The programmer's constructor values and its iptables manager in the
// generic attribute table, after the generated attributes: the counted
// pointers walked as members (read only: they are fixed at construction),
// vrfName and aclType read as text, the agent as the text of its address
// (it is no model object).

#include "iptables/Iptables.h"

namespace Vantor {

// A handle attribute: the one object the programmer's accessor n() holds.
// clang-format off
#define VANTOR_IPTABLES_HANDLE_ATTR(n)                                                  \
  Zel::AttrAccess{                                                                      \
      #n, nullptr, nullptr, [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) { \
        visit({#n, Zel::asNotifier(static_cast<const Iptables*>(o)->n()), nullptr});    \
      }}
// clang-format on

void Iptables::zelMoreAttrs(Iptables*, std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(config));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(intfConfig));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(vrfStatusLocal));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(ipAclCpStatus));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(ipStatus));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(cpConfig));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(cpStatus));
  attrs.push_back(Zel::scalarAttr<Iptables, &Iptables::vrfName>("vrfName"));
  attrs.push_back(Zel::scalarAttr<Iptables, &Iptables::aclType>("aclType"));
  attrs.push_back(VANTOR_IPTABLES_HANDLE_ATTR(apftRules));
  attrs.push_back({"agent",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrepOfRawPtr(static_cast<const Iptables*>(o)->agent());
                   },
                   nullptr});
  attrs.push_back({"iptablesManager",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrepOfRawPtr(
                         static_cast<const Iptables*>(o)->iptablesManager().ptr());
                   },
                   nullptr});
}

#undef VANTOR_IPTABLES_HANDLE_ATTR

}  // namespace Vantor
