#include "StatusFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "StatusJson.h"
#include "agentbase/Cell.h"

namespace VantorHost {

std::string statusFileProblem(const std::string& path) {
  // Opening without truncating tells what a later write would meet, without
  // changing a file someone may still be reading.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    return std::strerror(err);
  }
  struct stat st {};
  const bool isDir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return isDir ? "is a directory" : "";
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
  errno = 0;
  std::ofstream f(path, std::ios::trunc);
  f << text << "\n";
  // A full disk shows only when the buffer is written out.
  f.close();
  if (!f) {
    const int err = errno;
    std::fprintf(stderr, "vantor-host: cannot write the status file %s: %s\n", path.c_str(),
                 err ? std::strerror(err) : "write failed");
    return false;
  }
  return true;
}

}  // namespace VantorHost
