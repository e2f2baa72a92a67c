#pragma once
// The filter of a MAC rule.
//
// Fields and defaults (the default value leaves every criterion open):
//   sourceAddr, sourceMask            source MAC value and mask    default 0, 0
//   destinationAddr, destinationMask  destination MAC and mask     default 0, 0
//   etherType       EtherType, etherTypeAny (0xFFFFFFFF) any       default any
//   mplsLabel, mplsInnerLabel  MPLS labels, 0-1048575              default 0
// A MAC address matches when it equals the value in every bit set in the
// mask; a zero mask admits every address. Mutators of the labels refuse
// larger values with a range exception ("MacFilter::mplsLabel > 1048575 not
// allowed").

#include <cstdint>
#include <iosfwd>

#include "mivo/EthAddr.h"
#include "zel/String8.h"

namespace Acl {

class MacFilter {
 public:
  static constexpr uint32_t etherTypeAny = 0xFFFFFFFF;
  static constexpr uint32_t maxMplsLabel = 1048575;

  const Mivo::EthAddr& sourceAddr() const { return sourceAddr_; }
  const Mivo::EthAddr& sourceMask() const { return sourceMask_; }
  const Mivo::EthAddr& destinationAddr() const { return destinationAddr_; }
  const Mivo::EthAddr& destinationMask() const { return destinationMask_; }
  uint32_t etherType() const { return etherType_; }
  uint32_t mplsLabel() const { return mplsLabel_; }
  uint32_t mplsInnerLabel() const { return mplsInnerLabel_; }

  void sourceAddrIs(const Mivo::EthAddr& addr) { sourceAddr_ = addr; }
  void sourceMaskIs(const Mivo::EthAddr& mask) { sourceMask_ = mask; }
  void destinationAddrIs(const Mivo::EthAddr& addr) { destinationAddr_ = addr; }
  void destinationMaskIs(const Mivo::EthAddr& mask) { destinationMask_ = mask; }
  void etherTypeIs(uint32_t etherType) { etherType_ = etherType; }
  void mplsLabelIs(uint32_t label);
  void mplsInnerLabelIs(uint32_t label);

  // "source=addr/mask destination=addr/mask etherType=0x800 mplsLabel=0 ...".
  Zel::String8 stringValue() const;

  friend bool operator==(const MacFilter&, const MacFilter&) = default;

 private:
  Mivo::EthAddr sourceAddr_;
  Mivo::EthAddr sourceMask_;
  Mivo::EthAddr destinationAddr_;
  Mivo::EthAddr destinationMask_;
  uint32_t etherType_ = etherTypeAny;
  uint32_t mplsLabel_ = 0;
  uint32_t mplsInnerLabel_ = 0;
};

std::ostream& operator<<(std::ostream& os, const MacFilter& filter);

}  // namespace Acl
