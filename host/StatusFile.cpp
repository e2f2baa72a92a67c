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

// A path that names something other than a regular file (a device such as
// /dev/stdout, a pipe) is written in place: renaming over it would replace
// it. Every other path gets its file whole, renamed over the old one, in
// the directory of the path a symbolic link resolves to.
struct Target {
  std::string path;  // the file written, or the one renamed over
  bool inPlace = false;
  bool directory = false;  // the path names a directory: nothing can be written
};

Target targetOf(const std::string& path) {
  Target t{path, false, false};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return t;
  if (!S_ISREG(st.st_mode)) {
    t.directory = S_ISDIR(st.st_mode);
    t.inPlace = !t.directory;
    return t;
  }
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    t.path = real;
    std::free(real);
  }
  return t;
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
  if (t.directory) return "is a directory";
  if (t.inPlace) {
    // Opening without truncating tells what a later write would meet.
    const Mivo::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid()) return std::strerror(errno);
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
  auto failed = [&](int err) {
    std::fprintf(stderr, "vantor-host: cannot write the status file %s: %s\n", path.c_str(),
                 err ? std::strerror(err) : "write failed");
    return false;
  };
  const Target t = targetOf(path);
  std::string temp;
  const int fd = t.inPlace ? ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                           : openTemporary(t.path, &temp);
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
