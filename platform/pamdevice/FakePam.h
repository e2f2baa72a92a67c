#pragma once
// A packet-access device fed by hand, for tests of packet readers.
//
// Tests queue frames (any bytes: empty, runts, anything) and receive errors;
// rxPkt() takes them in order: a frame becomes a new packet of the process's
// packet manager (cut to its capacity), an error gives no packet and is
// traced at level 0 with its cause, like a real device's; an empty queue
// gives no packet. Each queued entry also makes the device's receive
// descriptor (an eventfd, one count per entry) readable, so readiness comes
// through the activity loop as with a real device: the loop raises
// readableCount on every pass while entries wait.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "interface/EthDevPam.h"
#include "interface/EthDevPamManager.h"
#include "netns/UniqueFd.h"
#include "zel/ActivityManager.h"

namespace Mivo {

class FakePam : public EthDevPam {
 public:
  static Zel::Ptr<FakePam> FakePamIs(const IntfId& intfId, const Zel::String8& deviceName,
                                     uint16_t kind,
                                     Zel::ActivityManager* manager = Zel::activityManager());
  ~FakePam() override;

  // Queues one frame / one receive error (an errno value).
  void rxFrameAdd(std::string_view bytes);
  void rxErrorAdd(int err);
  // Entries not yet taken.
  size_t rxPending() const { return queue_.size(); }
  // Entries taken so far: frames delivered and errors reported.
  uint64_t rxFrames() const { return rxFrames_; }
  uint64_t rxErrors() const { return rxErrors_; }

  Zel::Ptr<Pkt> rxPkt() const override;

 private:
  struct Entry {
    std::string bytes;
    int error = 0;
  };

  FakePam(const IntfId& intfId, const Zel::String8& deviceName, uint16_t kind,
          Zel::ActivityManager* manager);
  void entryAdd(Entry entry);

  UniqueFd event_;
  mutable std::deque<Entry> queue_;
  mutable uint64_t rxFrames_ = 0;
  mutable uint64_t rxErrors_ = 0;
};

// A factory making an empty FakePam of the settings' kind for each interface.
Interface::EthDevPamManager::DeviceFactory fakePamFactory();

}  // namespace Mivo
