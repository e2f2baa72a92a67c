#pragma once
// Test frames and a raw sender for the packet-access device tests.

#include <cstdint>
#include <optional>
#include <string>

#include "netns/UniqueFd.h"

namespace PamTest {

// EtherType of the test frames (the local experimental one), so that the
// kernel's own traffic on a test link is told apart.
constexpr uint16_t kTestEtherType = 0x88b5;

// A frame of `length` bytes (at least 18) to a locally administered unicast
// address, of the test EtherType, whose payload starts with `marker`; with a
// tag control field, an 802.1Q tag sits behind the MAC addresses.
std::string testFrame(uint8_t marker, size_t length, std::optional<uint16_t> tci = std::nullopt);
// The marker of a test frame (tagged or not), or none for any other frame.
std::optional<uint8_t> markerOf(const std::string& frame);

// A packet socket on one kernel device of a namespace that only sends.
class RawSender {
 public:
  // Throws std::runtime_error when the socket cannot be opened or bound.
  RawSender(const std::string& ns, const std::string& device);
  void send(const std::string& frame) const;

 private:
  Mivo::UniqueFd fd_;
  int ifIndex_ = 0;
};

}  // namespace PamTest
