#include "StatusFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StatusJson.h"
#include "agentbase/Cell.h"
#include "netns/UniqueFd.h"
#include "netns/WriteAll.h"

namespace VantorHost {

namespace {

// A path that names a character device (a terminal, /dev/stdout on one,
// /dev/null) is written in place: renaming over it would replace it. A
// FIFO, a socket or a block device is refused: opening or writing a FIFO
// waits for its reader, and the host would wait there with its signals
// unread. Every other path gets its file whole, renamed over the old one,
// in the directory of the path a symbolic link resolves to.
struct Target {
  std::string path;  // the file written, or the one renamed over
  bool inPlace = false;
  // Why nothing can be written there ("" when something can).
  std::string refused;
};

std::string kindRefused(mode_t mode) {
  if (S_ISREG(mode) || S_ISCHR(mode)) return "";
  if (S_ISDIR(mode)) return "is a directory";
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "of an unknown kind";
  return std::string("is ") + kind + ", not a regular file or a character device";
}

Target targetOf(const std::string& path) {
  Target t{path, false, ""};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return t;
  t.refused = kindRefused(st.st_mode);
  if (!S_ISREG(st.st_mode)) {
    t.inPlace = t.refused.empty();
    return t;
  }
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    t.path = real;
    std::free(real);
  }
  return t;
}

// Opens a device in place without waiting on it (what was opened is checked
// again: the path may have changed since it was looked at); -1 with errno
// set, or with `refused` set.
int openInPlace(const std::string& path, int flags, std::string& refused) {
  Mivo::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags));
  if (!fd.valid()) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return -1;
  refused = S_ISCHR(st.st_mode) ? "" : kindRefused(st.st_mode);
  if (refused.empty() && !S_ISCHR(st.st_mode)) refused = "changed while it was opened";
  return refused.empty() ? fd.release() : -1;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the target; -1 with errno when none can be made.
int openTemporary(const std::string& target, std::string* tempPath) {
  std::string name = target + ".tmp-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *tempPath = name;
  return fd;
}

}  // namespace

std::string statusFileProblem(const std::string& path) {
  const Target t = targetOf(path);
  if (!t.refused.empty()) return t.refused;
  if (t.inPlace) {
    // Opening without truncating tells what a later write would meet.
    std::string refused;
    const Mivo::UniqueFd fd(openInPlace(path, 0, refused));
    if (!fd.valid()) return refused.empty() ? std::strerror(errno) : refused;
    return "";
  }
  // The file itself appears only when it is written; what must work now is
  // making a file beside it.
  std::string temp;
  Mivo::UniqueFd fd(openTemporary(t.path, &temp));
  if (!fd.valid()) {
    const int err = errno;
    return directoryOf(t.path) + ": " + std::strerror(err);
  }
  fd.reset();
  ::unlink(temp.c_str());
  return "";
}

bool writeStatusFile(const std::string& path, const Zel::Ptr<Zorbel::EntityManager>& store,
                     const Zel::Ptr<AgentBase::CAgent>& agent) {
  nlohmann::json out = nlohmann::json::object();
  out["acl/status/all"] = entityToJson(store->getEntity("acl/status/all").ptr());
  const Zel::String8 cpPath = Cell::path("acl/status/cp", 0);
  out[cpPath] = entityToJson(store->getEntity(cpPath).ptr());
  nlohmann::json statusCp = nullptr;
  for (const Zel::AttrAccess& a : agent->zelAttrs()) {
    if (std::string(a.name) != "statusCp" || !a.members) continue;
    a.members(agent.ptr(), [&](const Zel::AttrMember& m) { statusCp = entityToJson(m.object); });
  }
  out["statusCp"] = statusCp;
  // Names come from outside; one that is not UTF-8 must not stop the write.
  const std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  auto failedWith = [&](const std::string& why) {
    std::fprintf(stderr, "vantor-host: cannot write the status file %s: %s\n", path.c_str(),
                 why.c_str());
    return false;
  };
  auto failed = [&](int err) { return failedWith(err ? std::strerror(err) : "write failed"); };
  const Target t = targetOf(path);
  if (!t.refused.empty()) return failedWith(t.refused);
  std::string temp, refused;
  // A device in place is written without waiting: a write it cannot take at
  // once fails rather than hold a stop.
  const int fd = t.inPlace ? openInPlace(path, O_TRUNC, refused) : openTemporary(t.path, &temp);
  if (!refused.empty()) return failedWith(refused);
  if (fd < 0) return failed(errno);
  // mkostemp makes the file readable by its owner only; a status file is
  // for anyone's scripts.
  if (!t.inPlace) ::fchmod(fd, 0644);
  const std::string content = text + "\n";
  int err = Mivo::writeAll(fd, content);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && !t.inPlace && ::rename(temp.c_str(), t.path.c_str()) != 0) err = errno;
  if (err != 0) {
    if (!t.inPlace) ::unlink(temp.c_str());
    return failed(err);
  }
  return true;
}

}  // namespace VantorHost
