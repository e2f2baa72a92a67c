#pragma once
// The control-plane mark of one interface: the mark and the name of the ACL
// it belongs to.
//
// A plain value; the empty value (mark 0, empty name) is what an interface
// without an entry reads as. Text form: "mark=260 aclName=acl1".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"
#include "zel/ValueFields.h"

namespace Acl {

class IntfMark {
 public:
  IntfMark() = default;
  IntfMark(uint32_t mark, const Zel::Name& aclName) : mark_(mark), aclName_(aclName) {}

  uint32_t mark() const { return mark_; }
  const Zel::Name& aclName() const { return aclName_; }
  bool empty() const { return mark_ == 0 && aclName_.empty(); }

  Zel::String8 stringValue() const;
  Zel::ValueFields zelFields() const;

  friend bool operator==(const IntfMark& a, const IntfMark& b) {
    return a.mark_ == b.mark_ && a.aclName_ == b.aclName_;
  }

 private:
  uint32_t mark_ = 0;
  Zel::Name aclName_;
};

std::ostream& operator<<(std::ostream& os, const IntfMark& mark);

}  // namespace Acl
