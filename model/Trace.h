#pragma once
// Tracing in the system's code.
//
// Every record goes to the facility "Acl" and carries the component that
// traced it (`Vantor`, `Iptables`, `AclSimulator`): each source file names its
// component once, at namespace scope,
//
//   namespace { constexpr const char* kTraceSource = "Iptables"; }
//
// and traces with ACL_TRACE(level, "text " << value). The text is built only
// when the level is on.
//
// Traces that name the operation they are made in (handler entries, the
// start-up markers) take its signature as written once at the call site, the
// full one ("void Vantor::Agent::doInitAll(Acl::AclType)") or the bare name
// ("doApplyAcl"), and the values follow it directly:
//
//   ACL_TRACE_SIG(8, "void Vantor::Agent::doInitActive()");
//   ACL_TRACE_SIG(8, "void Vantor::Agent::doInitAll(Acl::AclType)", " " << aclType);
//   ACL_TRACE_ENTER(0, "virtual void Vantor::Agent::doInit()");  // the signature, "++"
//   ACL_TRACE_LEAVE(0, "virtual void Vantor::Agent::doInit()");  // the signature, "--"
//
// The signature is a constant, and the build refuses one that does not name
// the function it is written in (the bare name, or a qualified name followed
// by its parameter list), so a copied or stale signature cannot go unnoticed.
// A helper that traces on behalf of the operation it serves takes that
// operation's signature with ACL_TRACE_AS, which is not checked:
//
//   ACL_TRACE_AS(8, "doCompileCpAcl", " Adding rule to set mark " << mark);

#include <string_view>

#include "zel/Trace.h"

namespace Vantor {

// Does `signature` name the function whose __func__ is `function`?
constexpr bool traceSignatureNames(std::string_view signature, std::string_view function) {
  if (function.empty()) return false;
  if (signature == function) return true;
  for (size_t at = signature.find(function); at != std::string_view::npos;
       at = signature.find(function, at + 1)) {
    const size_t end = at + function.size();
    if (at >= 2 && signature.substr(at - 2, 2) == "::" && end < signature.size() &&
        signature[end] == '(') {
      return true;
    }
  }
  return false;
}

}  // namespace Vantor

#define ACL_TRACE(level, streamExpr) ZEL_TRACE("Acl", level, kTraceSource, streamExpr)

#define ACL_TRACE_AS(level, signature, ...) ACL_TRACE(level, signature __VA_OPT__(<< __VA_ARGS__))
#define ACL_TRACE_SIG(level, signature, ...)                                  \
  do {                                                                        \
    static_assert(::Vantor::traceSignatureNames(signature, __func__),         \
                  "the trace signature does not name the function it is in"); \
    ACL_TRACE_AS(level, signature __VA_OPT__(, ) __VA_ARGS__);                \
  } while (0)
// A record of a helper in the name of the operation it is part of (the
// record's function name), for a step a helper runs on that operation's
// behalf: ACL_TRACE_IN(8, "handleInitialized", "Adding existing ACL " << a).
#define ACL_TRACE_IN(level, function, streamExpr)                                   \
  do {                                                                              \
    static ::Zel::TraceFacility& aclTraceFacility_ = ::Zel::traceFacility("Acl");   \
    if (aclTraceFacility_.enabled(level)) {                                         \
      std::ostringstream aclTraceOs_;                                               \
      aclTraceOs_ << streamExpr;                                                    \
      ::Zel::traceWrite(aclTraceFacility_, level, kTraceSource, __LINE__, function, \
                        aclTraceOs_.str());                                         \
    }                                                                               \
  } while (0)
#define ACL_TRACE_ENTER(level, signature) ACL_TRACE_SIG(level, signature, "++")
#define ACL_TRACE_LEAVE(level, signature) ACL_TRACE_SIG(level, signature, "--")
