/*
 * Plays back queued frames and errors as a packet device, with no kernel device behind it. Both
 * add methods append through entryAdd, which also puts one count on an eventfd held by rxFd, so
 * the activity loop sees it readable. rxPkt then takes one count and the oldest entry.
 */
#include "pamdevice/FakePam.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "packet/PktManager.h"
#include "zel/Trace.h"

namespace Mivo {

namespace {

constexpr const char* kSource = "FakePam";

}  // namespace

Zel::Ptr<FakePam> FakePam::FakePamIs(const IntfId& intfId, const Zel::String8& deviceName,
                                     uint16_t kind, Zel::ActivityManager* manager) {
  return Zel::Ptr<FakePam>(new FakePam(intfId, deviceName, kind, manager));
}

FakePam::FakePam(const IntfId& intfId, const Zel::String8& deviceName, uint16_t kind,
                 Zel::ActivityManager* manager)
    : EthDevPam(intfId, deviceName, kind, Zel::make<Zel::FileDescriptor>("rxFd", manager)),
      // Semaphore mode: each read takes one count, so the descriptor stays
      // readable exactly while entries wait.
      event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {
  if (!event_.valid()) {
    const int err = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "cannot make eventfd for " << intfId << ": " << std::strerror(err));
    // Without an eventfd the loop is never woken, but entries still queue and a direct rxPkt call
    // still takes them.
    return;
  }
  rxFd()->descriptorIs(event_.get());
  rxFd()->notifyOnReadableIs(true);
}

FakePam::~FakePam() {
  // The descriptor leaves rxFd here because event_ is destroyed only after this body has run.
  rxFd()->notifyOnReadableIs(false);
  rxFd()->descriptorIs(-1);
}

void FakePam::rxFrameAdd(std::string_view bytes) { entryAdd(Entry{std::string(bytes), 0}); }

// Error 0 marks a frame, so passing 0 here queues an empty frame.
void FakePam::rxErrorAdd(int err) { entryAdd(Entry{std::string(), err}); }

void FakePam::entryAdd(Entry entry) {
  queue_.push_back(std::move(entry));
  if (!event_.valid()) return;
  const uint64_t one = 1;
  if (::write(event_.get(), &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one))) {
    const int err = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "cannot signal eventfd of " << intfId() << ": " << std::strerror(err));
  }
}

Zel::Ptr<Pkt> FakePam::rxPkt() const {
  if (queue_.empty()) return nullptr;
  if (event_.valid()) {
    uint64_t count = 0;
    // One count per entry; a failure here only leaves readiness behind.
    if (::read(event_.get(), &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) {
      const int err = errno;
      ZEL_TRACE("Acl", 0, kSource,
                "cannot read eventfd of " << intfId() << ": " << std::strerror(err));
    }
  }
  // The entry is removed before its error is looked at, so each error is reported once: frame,
  // error, frame gives packet, null, packet.
  const Entry entry = std::move(queue_.front());
  queue_.pop_front();
  if (entry.error != 0) {
    ++rxErrors_;
    ZEL_TRACE("Acl", 0, kSource,
              "receive error on device \"" << deviceName() << "\" of " << intfId() << ": "
                                           << std::strerror(entry.error));
    return nullptr;
  }
  ++rxFrames_;
  Zel::Ptr<Pkt> pkt = globalPktManager()->newPkt();
  // A frame beyond the packet's capacity is cut here, yet still counted in rxFrames_.
  pkt->stringValueIs(entry.bytes);
  return pkt;
}

Interface::EthDevPamManager::DeviceFactory fakePamFactory() {
  return [](const IntfId& intfId, const Zel::String8& deviceName,
            const Interface::EthDevPamManager::Settings& settings) -> Zel::Ptr<Pam> {
    return FakePam::FakePamIs(intfId, deviceName, settings.kind);
  };
}

}  // namespace Mivo
