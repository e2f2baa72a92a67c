/*
 * Opens a socket in the process's own network namespace or in another one, giving a descriptor
 * above 0, or -1 with errno set. socketAt sends an own-namespace name straight to plainSocket; any
 * other name is checked, opened and passed on to socketIn, which enters that namespace just for
 * the socket call. A socket stays in the namespace it was made in, so it remains there after the
 * thread has gone back.
 */
#include "netns/SocketAt.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "zel/Exception.h"
#include "zel/Trace.h"

namespace Mivo {

namespace {

constexpr const char* kSource = "Mivo";

// Descriptor 0 is free only when standard input was closed; the sockets'
// owners read 0 as "no socket" and would never close it, so it is moved up.
int awayFromZero(int fd) {
  if (fd != 0) {
    return fd;
  }
  const int fdFlags = ::fcntl(fd, F_GETFD);
  // The duplicate takes the lowest free number from 1 up; plain F_DUPFD would drop the
  // close-on-exec flag, so a socket that has it needs the other command.
  const int moved =
      ::fcntl(fd, (fdFlags > 0 && (fdFlags & FD_CLOEXEC)) ? F_DUPFD_CLOEXEC : F_DUPFD, 1);
  // Taken before the close, which may overwrite the reason a duplication failed.
  const int savedErrno = errno;
  ::close(fd);
  if (moved < 0) {
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: could not move socket off descriptor 0: " << std::strerror(savedErrno));
    errno = savedErrno;
  }
  return moved;
}

int plainSocket(int domain, int type, int protocol) {
  const int fd = ::socket(domain, type, protocol);
  if (fd < 0) {
    const int savedErrno = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: socket(" << domain << ", " << type << ", " << protocol
                                  << ") failed: " << std::strerror(savedErrno));
    errno = savedErrno;
    return -1;
  }
  return awayFromZero(fd);
}

// Puts back the errno of the failed step, which tracing may have changed since.
int failWith(int savedErrno) {
  errno = savedErrno;
  return -1;
}

}  // namespace

int socketAt(int domain, int type, int protocol, const std::string& namespaceName) {
  // No program the process starts may inherit it (a restore tool would hold
  // a namespace's counter socket).
  type |= SOCK_CLOEXEC;
  if (NetnsPath::isOwn(namespaceName)) {
    return plainSocket(domain, type, protocol);
  }
  const std::string shown = NetnsPath::printable(namespaceName);
  if (!NetnsPath::isPlainName(namespaceName)) {
    ZEL_TRACE("Acl", 0, kSource, "socketAt: refused network namespace name \"" << shown << "\"");
    return failWith(EINVAL);
  }
  // Held open until socketIn has returned, then closed; the socket does not need it.
  UniqueFd target(NetnsPath::open(namespaceName));
  if (!target.valid()) {
    const int savedErrno = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: cannot open network namespace \"" << shown
                                                           << "\": " << std::strerror(savedErrno));
    return failWith(savedErrno);
  }
  return socketIn(domain, type, protocol, target.get(), namespaceName);
}

int socketIn(int domain, int type, int protocol, int namespaceFd,
             const std::string& namespaceName) {
  const std::string shown = NetnsPath::printable(namespaceName);
  // Opened before the switch: afterwards this path would lead to the entered namespace and the way
  // back would be lost.
  UniqueFd own(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC));
  if (!own.valid()) {
    const int savedErrno = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: cannot open own network namespace: " << std::strerror(savedErrno));
    return failWith(savedErrno);
  }
  // CLONE_NEWNET makes setns refuse a descriptor of any other kind of namespace; only the calling
  // thread moves.
  if (::setns(namespaceFd, CLONE_NEWNET) != 0) {
    const int savedErrno = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: cannot enter network namespace \"" << shown
                                                            << "\": " << std::strerror(savedErrno));
    return failWith(savedErrno);
  }
  const int fd = ::socket(domain, type, protocol);
  // Kept because the setns back may overwrite it. The return comes before the result is looked at,
  // so a failed socket call also ends at home.
  const int socketErrno = errno;
  const bool returnedHome = ::setns(own.get(), CLONE_NEWNET) == 0;
  if (!returnedHome) {
    // Every later socket, route and rule would land in the wrong namespace:
    // there is no way to go on.
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: cannot return to own network namespace from \""
                  << shown << "\": " << std::strerror(errno));
  }
  ZEL_ASSERT(returnedHome);
  if (fd < 0) {
    ZEL_TRACE("Acl", 0, kSource,
              "socketAt: socket(" << domain << ", " << type << ", " << protocol
                                  << ") in network namespace \"" << shown
                                  << "\" failed: " << std::strerror(socketErrno));
    return failWith(socketErrno);
  }
  return awayFromZero(fd);
}

}  // namespace Mivo
