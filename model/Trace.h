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

#include "zel/Trace.h"

#define ACL_TRACE(level, streamExpr) ZEL_TRACE("Acl", level, kTraceSource, streamExpr)
