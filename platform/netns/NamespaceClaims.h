#pragma once
// Which VRF each network namespace serves, told by the namespace's identity
// rather than its name, so that one namespace bound under two names is still
// seen as one.
//
// Every holder (one per VRF and address family) claims the namespace it is
// about to write for its VRF; a namespace held by another VRF is refused. A
// holder holds one claim at a time: a new claim replaces its previous one,
// and release gives it up. Single-threaded.

#include <cstddef>
#include <map>
#include <string>

#include "netns/NetnsPath.h"

namespace Mivo {

class NamespaceClaims {
 public:
  // Claims the namespace for the VRF on behalf of `holder`. The VRF that
  // already holds it when that is another ("" when the claim was taken).
  std::string claim(const void* holder, const NamespaceIdentity& id, const std::string& vrfName);
  void release(const void* holder);

 private:
  struct Owner {
    std::string vrfName;
    size_t holders = 0;
  };
  std::map<NamespaceIdentity, Owner> owners_;
  std::map<const void*, NamespaceIdentity> held_;
};

}  // namespace Mivo
