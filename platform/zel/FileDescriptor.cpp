/*
 * Keeps one descriptor's place in the activity manager's epoll set in step with its settings. A
 * change of the descriptor or of read notification ends in registrationSync, which adds or removes
 * the entry as needed. The destructor unregisters too, so the manager must outlive an object that
 * is still registered.
 */
#include "zel/FileDescriptor.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "zel/ActivityManager.h"
#include "zel/Trace.h"

namespace Zel {

FileDescriptor::FileDescriptor(const Name& name) : FileDescriptor(name, activityManager()) {}

FileDescriptor::FileDescriptor(const Name& name, ActivityManager* manager)
    : Entity(name), manager_(manager) {}

FileDescriptor::~FileDescriptor() { unregister(); }

void FileDescriptor::nonBlockingIs(bool on) {
  if (on == nonBlocking_) return;
  nonBlocking_ = on;
  applyNonBlocking();
}

void FileDescriptor::descriptorIs(int descriptor) {
  if (descriptor < 0) descriptor = -1;
  // Always re-register: the same number may now name another open file, and
  // the kernel dropped the old file's entry when it was closed.
  unregister();
  descriptor_ = descriptor;
  applyNonBlocking();
  registrationSync();
}

void FileDescriptor::notifyOnReadableIs(bool on) {
  if (on == notifyOnReadable_) return;
  notifyOnReadable_ = on;
  registrationSync();
}

void FileDescriptor::unregister() {
  if (!registration_) return;
  if (manager_) manager_->descriptorRemove(registration_, registeredDescriptor_);
  registration_ = 0;
  registeredDescriptor_ = -1;
}

void FileDescriptor::registrationSync() {
  const bool want = manager_ && notifyOnReadable_ && descriptor_ >= 0;
  if (!want) {
    unregister();
    return;
  }
  // Compares no numbers: an existing registration is taken as current, which holds because
  // descriptorIs unregisters before it changes descriptor_.
  if (registration_) return;
  registration_ = manager_->descriptorAdd(this, descriptor_);
  // A 0 from descriptorAdd leaves the object unwatched, and a later sync tries again.
  if (registration_) registeredDescriptor_ = descriptor_;
}

void FileDescriptor::applyNonBlocking() {
  if (!nonBlocking_ || descriptor_ < 0) return;
  const int flags = fcntl(descriptor_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) return;
  if (flags < 0 || fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) < 0) {
    // Saved first, since building the trace message may overwrite errno.
    const int err = errno;
    ZEL_TRACE("Zel", 0, "Zel",
              "cannot make descriptor " << descriptor_ << " non-blocking: " << strerror(err));
  }
}

}  // namespace Zel
