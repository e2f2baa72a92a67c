#include "tellmark/Tellmark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tellmark/StaleTraceFiles.h"
#include "tellmark/TraceDirectory.h"
#include "tellmark/TraceFile.h"
#include "zel/Trace.h"

namespace Tellmark {

namespace {

// The process's one trace file, defined at load time so that the trace path
// needs no initialisation check.
TraceFile theTraceFile;

uint64_t nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// TELLMARKDIR when set and not empty, else the fixed directory.
std::string traceDirectory(bool* fixed) {
  const char* dir = std::getenv("TELLMARKDIR");
  *fixed = dir == nullptr || *dir == '\0';
  return *fixed ? defaultTraceDirectory() : std::string(dir);
}

std::string joined(std::string dir, const std::string& fileName) {
  if (dir.back() != '/') dir += '/';
  return dir + fileName;
}

// The name with each "%d" replaced by the process id; empty when refused.
std::string traceFileName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  // Only "%d" has a meaning; the name never reaches a printf-style format.
  const std::string pid = std::to_string(::getpid());
  std::string fileName;
  for (size_t at = 0; at < name.size();) {
    if (name.compare(at, 2, "%d") == 0) {
      fileName += pid;
      at += 2;
    } else {
      fileName += name[at++];
    }
  }
  return fileName;
}

// Why a folder cannot hold the trace file; empty when it can.
std::string directoryProblem(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

// A folder the user named is told about on standard error: the trace file
// is otherwise missed only when it is looked for.
void tellUnusable(const std::string& dir, const std::string& why) {
  std::fprintf(stderr, "%s: TELLMARKDIR %s cannot be used: %s; no ring-buffer trace file\n",
               program_invocation_short_name, dir.c_str(), why.c_str());
}

}  // namespace

std::string traceFilePath(const std::string& name) {
  const std::string fileName = traceFileName(name);
  if (fileName.empty()) return {};
  bool fixed = false;
  return joined(traceDirectory(&fixed), fileName);
}

bool initialize(const std::string& name, const SizeSpec& sizes, const char* /*options*/,
                int /*flags*/, int /*reserve*/) {
  theTraceFile.close();
  if (std::getenv("TELLMARK_DISABLE") != nullptr) return false;
  const std::string fileName = traceFileName(name);
  if (fileName.empty()) {
    ZEL_TRACE("Acl", 0, "Tellmark", "Refusing trace file name \"" << name << "\"");
    return false;
  }
  bool fixed = false;
  const std::string dir = traceDirectory(&fixed);
  if (fixed) {
    const std::string problem = preparePrivateDirectory(dir);
    if (!problem.empty()) {
      ZEL_TRACE("Acl", 0, "Tellmark", "Cannot use trace directory " << dir << ": " << problem);
      return false;
    }
  }
  removeStaleTraceFiles(dir, name);
  const bool opened = theTraceFile.open(joined(dir, fileName), sizes.ringBytes());
  if (!opened && !fixed) {
    const std::string problem = directoryProblem(dir);
    tellUnusable(dir, problem.empty() ? "the trace file cannot be made there" : problem);
  }
  return opened;
}

void shutdown() { theTraceFile.close(); }

bool isOpen() { return theTraceFile.isOpen(); }

const std::string& filePath() { return theTraceFile.path(); }

void writeRecord(MessageDescriptor& descriptor, const ArgumentPacker& arguments) {
  theTraceFile.append(descriptor, arguments, nowNs());
}

}  // namespace Tellmark
