/*
 * Splits the name template at its one "%d", scans the directory once for names of that shape whose
 * process is gone, and unlinks the surplus. Candidates are collected before anything is removed,
 * since which ones to keep is known only after the whole directory is read. Examining and
 * unlinking both go through the open directory's descriptor, so they act on the same directory
 * even if its path is renamed meanwhile.
 */
#include "tellmark/StaleTraceFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "zel/Trace.h"

namespace Tellmark {

namespace {

constexpr std::string_view kPidMark = "%d";

struct Family {
  std::string_view prefix;
  std::string_view suffix;
};

std::optional<Family> familyOf(std::string_view nameTemplate) {
  const size_t mark = nameTemplate.find(kPidMark);
  if (mark == std::string_view::npos) return std::nullopt;
  if (nameTemplate.find(kPidMark, mark + kPidMark.size()) != std::string_view::npos) {
    return std::nullopt;
  }
  // Both parts are views into the template, so its characters must outlive the Family.
  return Family{nameTemplate.substr(0, mark), nameTemplate.substr(mark + kPidMark.size())};
}

// The process id a family member's name carries; none for any other name.
std::optional<pid_t> pidOf(const Family& family, std::string_view name) {
  // At least one character must remain between prefix and suffix, which digits.front() below
  // relies on: for "Acl-%d.tmk", "Acl-.tmk" is turned away here.
  if (name.size() <= family.prefix.size() + family.suffix.size() ||
      !name.starts_with(family.prefix) || !name.ends_with(family.suffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(family.prefix.size(), name.size() - family.prefix.size() - family.suffix.size());
  if (digits.front() == '0') return std::nullopt;
  int pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // from_chars stops at the first non-digit, so the end check refuses "12x"; ec catches a number
  // too large for int, and "-5" parses but fails pid <= 0.
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

struct StaleFile {
  std::string name;
  timespec written{};
};

bool newerFirst(const StaleFile& a, const StaleFile& b) {
  if (a.written.tv_sec != b.written.tv_sec) return a.written.tv_sec > b.written.tv_sec;
  if (a.written.tv_nsec != b.written.tv_nsec) return a.written.tv_nsec > b.written.tv_nsec;
  // Names in one directory are unique, so equal times still give a definite order.
  return a.name > b.name;
}

}  // namespace

void removeStaleTraceFiles(const std::string& directory, const std::string& nameTemplate) {
  const std::optional<Family> family = familyOf(nameTemplate);
  if (!family) return;
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
  if (dir == nullptr) {
    const int err = errno;
    // Only a successful fdopendir takes over dirFd, which closedir then closes; errno is saved
    // first because close may change it.
    if (dirFd >= 0) ::close(dirFd);
    ZEL_TRACE("Acl", 0, "Tellmark",
              "Cannot read trace directory " << directory << ": " << strerror(err));
    return;
  }
  const pid_t self = ::getpid();
  std::vector<StaleFile> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::optional<pid_t> pid = pidOf(*family, name);
    if (!pid || *pid == self || processExists(*pid)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    stale.push_back({std::string(name), st.st_mtim});
  }
  // With 7 stale files, positions 0 to 3 stay and 4 to 6 are unlinked.
  if (stale.size() > kKeptStaleTraceFiles) {
    // Only the newest need to be in order; the rest all go.
    std::nth_element(stale.begin(), stale.begin() + kKeptStaleTraceFiles, stale.end(), newerFirst);
    size_t removed = 0;
    for (auto it = stale.begin() + kKeptStaleTraceFiles; it != stale.end(); ++it) {
      if (::unlinkat(dirFd, it->name.c_str(), 0) == 0) {
        ++removed;
      } else if (errno != ENOENT) {  // ENOENT: another process cleaned it first
        const int err = errno;
        ZEL_TRACE("Acl", 0, "Tellmark",
                  "Cannot remove stale trace file " << directory << "/" << it->name << ": "
                                                    << strerror(err));
      }
    }
    ZEL_TRACE("Acl", 9, "Tellmark",
              "Removed " << removed << " stale trace files from " << directory);
  }
  ::closedir(dir);
}

}  // namespace Tellmark
