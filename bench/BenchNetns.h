#pragma once
// What the benchmarks that need the kernel share: the system tools and a
// network namespace of their own for the life of one benchmark.

#include <unistd.h>

#include <string>

#include "netns/NetnsCommand.h"

namespace VantorBench {

// The first of /usr/sbin, /sbin, /bin that holds the program, or "".
inline std::string tool(const char* name) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A namespace "<prefix>-<pid>", made when root and the ip tool allow it
// (ok()), removed when it goes.
class BenchNetns {
 public:
  explicit BenchNetns(const std::string& prefix = "vt-bench")
      : name_(prefix + "-" + std::to_string(::getpid())) {
    const std::string ip = tool("ip");
    ok_ = ::geteuid() == 0 && !ip.empty() &&
          Mivo::NetnsCommand::run({ip, "netns", "add", name_}, "", "").succeeded();
  }
  ~BenchNetns() {
    if (ok_) Mivo::NetnsCommand::run({tool("ip"), "netns", "delete", name_}, "", "");
  }
  BenchNetns(const BenchNetns&) = delete;
  BenchNetns& operator=(const BenchNetns&) = delete;
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool ok_ = false;
};

}  // namespace VantorBench
