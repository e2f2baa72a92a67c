#pragma once
// An ACL status entity without attributes of its own: the combined status
// ("acl/status/all") and the control plane's own status ("statusCp").

#include "acl/StatusBase.h"

namespace Acl {

#define ACL_STATUS_ATTRS(X)

class Status : public StatusBase {
  ZEL_MODEL_CLASS(Status, StatusBase, "Acl::Status", ACL_STATUS_ATTRS)
  explicit Status(const Zel::Name& name) : StatusBase(name) {}
};

}  // namespace Acl
