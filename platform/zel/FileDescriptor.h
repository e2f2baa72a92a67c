#pragma once
// A descriptor watched by the activity loop.
//
// A FileDescriptor is a named entity holding one descriptor number (-1: none,
// the value of a new one). While it holds a descriptor and its read
// notifications are on, it is in its activity manager's epoll set, and every
// loop pass that finds the descriptor readable raises readableCount by one,
// which its watchers see as onReadableCount() (level-triggered: again on each
// pass while data stays unread).
//
// The object never closes a descriptor: whoever opened it closes it, before
// or after handing -1 to descriptorIs. Replacing the descriptor only moves
// the registration.

#include "zel/Entity.h"

namespace Zel {

class ActivityManager;

#define ZEL_FILE_DESCRIPTOR_ATTRS(X) X(SCALAR, readableCount, ReadableCount, uint64_t)

class FileDescriptor : public Entity {
  ZEL_MODEL_CLASS(FileDescriptor, Entity, "Zel::FileDescriptor", ZEL_FILE_DESCRIPTOR_ATTRS)
  using Notifiee = NotifieeConst;

  // A descriptor object of the process's activity manager.
  explicit FileDescriptor(const Name& name);
  // One of the given manager (null: never watched).
  FileDescriptor(const Name& name, ActivityManager* manager);
  ~FileDescriptor() override;

  // Switches non-blocking mode on for the current and every later
  // descriptor, so that a read on a spurious readiness cannot stall the loop;
  // false leaves the descriptors' modes as they are.
  bool nonBlocking() const { return nonBlocking_; }
  void nonBlockingIs(bool on);

  int descriptor() const { return descriptor_; }
  // Takes the descriptor (any negative value means none); giving the same
  // number again registers it afresh, for a number closed and opened again.
  void descriptorIs(int descriptor);

  bool notifyOnReadable() const { return notifyOnReadable_; }
  void notifyOnReadableIs(bool on);

  ActivityManager* manager() const { return manager_; }
  // In the manager's epoll set.
  bool isWatched() const { return registration_ != 0; }

 private:
  friend class ActivityManager;
  void unregister();
  void registrationSync();
  void applyNonBlocking();

  ActivityManager* manager_;
  int descriptor_ = -1;
  bool notifyOnReadable_ = false;
  bool nonBlocking_ = false;
  uint64_t registration_ = 0;  // 0: not in the epoll set
  int registeredDescriptor_ = -1;
};

}  // namespace Zel
