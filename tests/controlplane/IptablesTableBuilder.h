#pragma once
// Builds kernel filter-table answers byte by byte, in a family's entry
// layout, for tests of the table walk.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "controlplane/IptablesTableWalk.h"

namespace VantorTest {

class IptablesTableBuilder {
 public:
  static constexpr size_t kTargetHeader = 32;
  static constexpr size_t kStandardTarget = kTargetHeader + 8;  // verdict, aligned
  static constexpr size_t kErrorTarget = kTargetHeader + 32;    // chain name, aligned

  explicit IptablesTableBuilder(const Vantor::IptablesEntryLayout& layout) : layout_(layout) {}

  // The next entry is the entry point of the hook.
  IptablesTableBuilder& hook(size_t h) {
    info_.validHooks |= 1u << h;
    info_.hookEntry[h] = static_cast<uint32_t>(bytes_.size());
    return *this;
  }
  // A rule (or policy, or closing return) entry with its packet count.
  IptablesTableBuilder& rule(uint64_t packets) {
    const size_t at = entry(kStandardTarget, "");
    std::memcpy(bytes_.data() + at + layout_.packetCountAt, &packets, sizeof(packets));
    return *this;
  }
  // The head of a user chain (an "ERROR" target carrying the chain's name).
  IptablesTableBuilder& head(const std::string& chain) {
    const size_t at = entry(kErrorTarget, "ERROR");
    std::memcpy(bytes_.data() + at + layout_.entrySize + kTargetHeader, chain.data(),
                std::min<size_t>(chain.size(), 31));
    return *this;
  }
  // The table's closing entry; sets the table's size.
  IptablesTableBuilder& close() {
    head("ERROR");
    info_.size = static_cast<uint32_t>(bytes_.size());
    return *this;
  }
  // The offset of the n-th entry (from 0).
  size_t entryOffset(size_t n) const { return offsets_.at(n); }
  void u16At(size_t at, uint16_t v) { std::memcpy(bytes_.data() + at, &v, sizeof(v)); }

  Vantor::IptablesTableInfo& info() { return info_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  const Vantor::IptablesEntryLayout& layout() const { return layout_; }

 private:
  size_t entry(size_t targetSize, const char* targetName) {
    const size_t at = bytes_.size();
    offsets_.push_back(at);
    bytes_.resize(at + layout_.entrySize + targetSize, 0);
    const uint16_t target = static_cast<uint16_t>(layout_.entrySize);
    const uint16_t next = static_cast<uint16_t>(layout_.entrySize + targetSize);
    u16At(at + layout_.targetOffsetAt, target);
    u16At(at + layout_.nextOffsetAt, next);
    const uint16_t targetSizeField = static_cast<uint16_t>(targetSize);
    u16At(at + target, targetSizeField);
    std::memcpy(bytes_.data() + at + target + 2, targetName, std::strlen(targetName));
    return at;
  }

  const Vantor::IptablesEntryLayout& layout_;
  Vantor::IptablesTableInfo info_;
  std::vector<uint8_t> bytes_;
  std::vector<size_t> offsets_;
};

}  // namespace VantorTest
