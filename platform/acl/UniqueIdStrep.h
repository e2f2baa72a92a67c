#pragma once
// Reading an Acl::UniqueId back from its text form (its value in unsigned
// decimal), for the generic attribute access of model classes that hold one
// as a scalar. Include it wherever such a class is declared.

#include "acl/UniqueId.h"
#include "zel/TextForm.h"

template <>
struct Zel::StrepParse<Acl::UniqueId> {
  static const char* name() { return "UniqueId"; }
  static Acl::UniqueId read(StrepReader& r) { return Acl::UniqueId(parseUnsignedToken(r)); }
};
