#include "config/CpAclMarkPool.h"

#include "acl/CpAclTypeStatus.h"

namespace Vantor {

void CpAclMarkPool::syncCpAclMarks(const Acl::CpAclTypeStatus* cpStatus) {
  if (cpStatus) {
    for (const auto& [name, status] : cpStatus->cpAclStatusMap()) {
      usedCpAclMarkIs(status->mark(), true);
    }
  }
  // One lookup per dynamic mark.
  for (uint32_t m = kFirstDynamicMark; m <= kLastDynamicMark; ++m) {
    if (!used_.contains(m)) freeCpAclMarkEnq(m);
  }
}

void CpAclMarkPool::release(uint32_t mark) {
  // 0 is what an empty queue hands out; queuing it would later give an ACL
  // the mark that matches every unmarked packet.
  if (!isDynamic(mark)) return;
  freeCpAclMarkEnq(mark);
}

}  // namespace Vantor
