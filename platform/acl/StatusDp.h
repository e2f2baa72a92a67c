#pragma once
// The ACL status one data-plane agent publishes (one entry of the data-plane
// status directory). `initialized` turns true once the source has published
// its status.

#include "acl/StatusBase.h"

namespace Acl {

#define ACL_STATUS_DP_ATTRS(X) X(SCALAR, initialized, Initialized, bool)

class StatusDp : public StatusBase {
  ZEL_MODEL_CLASS(StatusDp, StatusBase, "Acl::StatusDp", ACL_STATUS_DP_ATTRS)
  explicit StatusDp(const Zel::Name& name) : StatusBase(name) {}
};

}  // namespace Acl
