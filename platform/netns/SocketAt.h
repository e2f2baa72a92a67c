#pragma once
// Opening a socket inside a named network namespace.

#include <string>

namespace Mivo {

// Opens socket(domain, type, protocol) inside the named network namespace and
// returns its descriptor; the calling process stays in (and is back in) its
// own namespace. The empty name and "default" open in the own namespace. A
// name that is not one plain path component is refused. The socket is always
// close-on-exec (SOCK_CLOEXEC is added to `type`). Any failure returns
// -1 (with errno set and the cause traced); the result is never 0, because
// callers take descriptor 0 as "no socket".
int socketAt(int domain, int type, int protocol, const std::string& namespaceName);

// The same inside the namespace of an open namespace file, which
// `namespaceName` names in traces.
int socketIn(int domain, int type, int protocol, int namespaceFd, const std::string& namespaceName);

}  // namespace Mivo
