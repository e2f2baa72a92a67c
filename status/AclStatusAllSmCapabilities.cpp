// The capability flags, limits and mask of the combined status, combined
// over the data-plane sources taken in (statusDp) by the rules of
// CapabilityTable.h. Each handler recomputes its one attribute from the
// sources present and writes it, changed or not.

#include <sstream>
#include <type_traits>

#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "model/Trace.h"
#include "status/AclStatusAllSm.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// A record in the name of the handler it belongs to, with the line that
// writes it.
void capabilityTraceAt(int line, int level, const char* handler, const std::string& text) {
  // The static is set up on the first trace through here and reused by later ones. Only the write
  // depends on the level; the caller has already built the text by then.
  static Zel::TraceFacility& facility = Zel::traceFacility("Acl");
  if (facility.enabled(level)) {
    Zel::traceWrite(facility, level, kTraceSource, line, handler, text);
  }
}
// A macro, because __LINE__ expands where the macro is used. Inside capabilityTraceAt it would
// give the same line for every record.
#define capabilityTrace(...) capabilityTraceAt(__LINE__, __VA_ARGS__)
}  // namespace

// One row per attribute, holding all that differs between the handlers, so doCombineCapability can
// serve them all. A null none, decided or all means that outcome leaves no trace.
struct AclStatusAllSm::Capability {
  const char* attr;
  const char* handler;
  CapabilityRule rule;
  bool assertsInitialized;
  bool addressEntry;
  int level;
  const char* none;     // no data-plane status
  const char* decided;  // followed by the deciding status's name
  const char* all;      // after the last status
  // Flags, limits and the mask all pass through uint32_t, so one function-pointer type fits every
  // attribute.
  uint32_t (*get)(const Acl::StatusBase&);
  void (*set)(Acl::StatusBase&, uint32_t);
};

namespace {
// Expanded from the same list as kCapabilities, so k_attr is the position of that attribute's row.
// The two must keep expanding the same list, or a handler would combine another attribute.
enum CapabilityIndex : size_t {
#define VANTOR_CAPABILITY_INDEX(attr, ...) k_##attr,
  VANTOR_CAPABILITIES(VANTOR_CAPABILITY_INDEX)
#undef VANTOR_CAPABILITY_INDEX
};
}  // namespace

// The lambdas capture nothing, so they convert to the plain pointers get and set. The setter casts
// back to the type the getter returns, stripped of const and reference.
const AclStatusAllSm::Capability AclStatusAllSm::kCapabilities[] = {
#define VANTOR_CAPABILITY_ROW(attr, Attr, handler, rule, asserts, address, level, n, f, a) \
  {#attr,                                                                                  \
   #handler,                                                                               \
   CapabilityRule::rule,                                                                   \
   asserts,                                                                                \
   address,                                                                                \
   level,                                                                                  \
   n,                                                                                      \
   f,                                                                                      \
   a,                                                                                      \
   [](const Acl::StatusBase& s) -> uint32_t { return static_cast<uint32_t>(s.attr()); },   \
   [](Acl::StatusBase& s, uint32_t v) {                                                    \
     s.attr##Is(static_cast<std::remove_cvref_t<decltype(s.attr())>>(v));                  \
   }},
    VANTOR_CAPABILITIES(VANTOR_CAPABILITY_ROW)
#undef VANTOR_CAPABILITY_ROW
};

#define VANTOR_CAPABILITY_HANDLER_DEF(attr, Attr, handler, ...) \
  void AclStatusAllSm::handler() { doCombineCapability(kCapabilities[k_##attr]); }
VANTOR_CAPABILITIES(VANTOR_CAPABILITY_HANDLER_DEF)
#undef VANTOR_CAPABILITY_HANDLER_DEF

void AclStatusAllSm::doCombineCapability(const Capability& c) {
  if (c.addressEntry) {
    std::ostringstream os;
    os << static_cast<const void*>(this) << "::" << c.handler << "( )";
    capabilityTrace(8, c.handler, os.str());
  } else {
    capabilityTrace(8, c.handler, std::string("void Vantor::AclStatusAllSm::") + c.handler + "()");
  }
  if (c.assertsInitialized) ZEL_ASSERT(initialized());
  // The output status may be null. The combination and its traces still run then, and write drops
  // the result.
  Acl::Status* out = status().ptr();
  auto write = [&](uint32_t v) {
    if (out) c.set(*out, v);
  };
  // No source means 0 under every rule. Without this exit, And would fall through its loop and
  // write 1, and Mask would write 0x3f.
  if (statusDp_.empty()) {
    if (c.none) capabilityTrace(c.level, c.handler, c.none);
    write(0);
    return;
  }
  auto decidedBy = [&](const Acl::StatusDp& s) {
    if (c.decided) capabilityTrace(c.level, c.handler, c.decided + s.name());
  };
  switch (c.rule) {
    case CapabilityRule::And:
    case CapabilityRule::Or: {
      // AND stops at the first status without the flag, OR at the first
      // with it.
      const bool stopAt = c.rule == CapabilityRule::Or;
      for (const auto& [name, s] : statusDp_) {
        // With flags 1, 0, 1, And has stopAt false and stops at the second source, writing 0; Or
        // has stopAt true and stops at the first, writing 1.
        if ((c.get(*s) != 0) == stopAt) {
          decidedBy(*s);
          write(stopAt);
          return;
        }
      }
      if (c.all) capabilityTrace(c.level, c.handler, c.all);
      write(!stopAt);
      return;
    }
    case CapabilityRule::Min:
    case CapabilityRule::MinShown: {
      // Zero can stand for "none yet" because a source that reports 0 returns before m is updated.
      // Limits 8, 4, 16 give 4, while 8, 0, 4 give 0, decided by the second source.
      uint32_t m = 0;  // none yet
      for (const auto& [name, s] : statusDp_) {
        const uint32_t v = c.get(*s);
        if (v == 0) {
          decidedBy(*s);
          write(0);
          return;
        }
        if (m == 0 || v < m) m = v;
      }
      if (c.all) {
        capabilityTrace(c.level, c.handler,
                        c.rule == CapabilityRule::MinShown ? std::string(c.all) + std::to_string(m)
                                                           : std::string(c.all));
      }
      write(m);
      return;
    }
    case CapabilityRule::Mask: {
      // Starting from 0x3f keeps the result within the low six bits, whatever else a source sets.
      // Sources 0x0f and 0x3c give 0x0c.
      uint32_t m = 0x3f;
      for (const auto& [name, s] : statusDp_) m &= c.get(*s);
      write(m);
      return;
    }
  }
}

// Each of the six handlers reads the sources afresh and writes its own attribute, so none depends
// on another's result.
void AclStatusAllSm::handleDIMaxOffsets() {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleDIMaxOffsets()");
  handleDpAclDeepInspMaxL4Skip();
  handleDpAclDeepInspMaxL2Skip();
  handleDpAclPayloadMaxL2Index();
  handleDpAclPayloadMaxL4Index();
  handleDpAclPayloadL2RequiresProto();
  handleDpAclPayloadL4HeaderEndReducesOffsets();
}

}  // namespace Vantor
