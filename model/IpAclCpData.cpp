/*
 * Keeps packet counts in an unsorted list that reads, writes and comparison all search linearly by
 * VRF. A write replaces the VRF's entry or appends one, so a VRF appears at most once, and
 * equality relies on that.
 */
#include "model/IpAclCpData.h"

#include <ostream>

#include "zel/TextForm.h"

namespace Vantor {

namespace {

// Null tells a missing VRF from a stored count of 0; the pointer refers into the list, so it must
// not outlive a change to it.
const uint64_t* countOf(const IpAclCpData::PktsMap& pkts, const L3::VrfName& vrfName) {
  for (const auto& [vrf, count] : pkts) {
    if (vrf == vrfName) return &count;
  }
  return nullptr;
}

}  // namespace

uint64_t IpAclCpData::pkts(const L3::VrfName& vrfName) const {
  const uint64_t* count = countOf(pkts_, vrfName);
  return count ? *count : 0;
}

void IpAclCpData::pktsIs(const L3::VrfName& vrfName, uint64_t count) {
  for (auto& [vrf, stored] : pkts_) {
    if (vrf == vrfName) {
      stored = count;
      return;
    }
  }
  pkts_.emplace_back(vrfName, count);
}

bool operator==(const IpAclCpData& a, const IpAclCpData& b) {
  // With sizes equal and VRFs unique, searching one way is enough: {a:1, b:2} equals {b:2, a:1},
  // but {a:0} differs from an empty record although pkts() reads 0 from both.
  if (a.id_ != b.id_ || a.pkts_.size() != b.pkts_.size()) return false;
  for (const auto& [vrf, count] : a.pkts_) {
    const uint64_t* other = countOf(b.pkts_, vrf);
    if (!other || *other != count) return false;
  }
  return true;
}

Zel::String8 IpAclCpData::stringValue() const {
  std::string text = "Value('Vantor::IpAclCpData', ** {'id': ";
  text += id_.stringValue();
  text += ", 'pkts': {";
  bool first = true;
  // Entries print in insertion order, so equal records can give different texts.
  for (const auto& [vrf, count] : pkts_) {
    if (!first) text += ", ";
    first = false;
    text += Zel::quoteText(vrf.stringValue());
    text += ": ";
    text += std::to_string(count);
  }
  text += "}})";
  return Zel::String8(std::move(text));
}

std::ostream& operator<<(std::ostream& os, const IpAclCpData& data) {
  return os << data.stringValue();
}

}  // namespace Vantor
