/*
 * Turns the text of a state file into store contents in stages: parse, read into a DesiredState,
 * check the VRF namespaces, find the entity at every path, then write. The stages before write()
 * only look at the store, so an Error from one of them leaves it untouched; a check that can
 * refuse a file belongs before that call. resolve() hands its findings to write() as Targets.
 * Besides the store, what is remembered between applies is kernelNetInfo_, which resolve() reads
 * and write() extends.
 */
#include "statefile/StateFileLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "acl/Status.h"
#include "acl/StatusCpLocal.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/AllIntfStatusLocalDir.h"
#include "interface/EthIntfStatusDir.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "kni/KernelNetInfoStatus.h"
#include "netns/UniqueFd.h"
#include "redundancy/RedundancyStatus.h"
#include "statefile/AclConfigWriter.h"
#include "statefile/DpStatusWriter.h"
#include "statefile/JsonParse.h"
#include "statefile/PlatformStatusWriter.h"
#include "statefile/ReferenceCheck.h"
#include "statefile/StateFileReader.h"
#include "zel/LogConfig.h"
#include "zel/Trace.h"

namespace StateFile {

namespace {

// One path: the entity the store holds there (checked for its type) and
// whether the path holds one after the apply.
template <class T>
struct Slot {
  Zel::String8 path;
  Zel::Ptr<T> entity;
  // Stays false only when the store has nothing at the path, the file does not name it and
  // createMissing is off; writeSlot() then leaves the path alone.
  bool wanted = false;
};

// An entity is named by the end of its path: "cell/1/acl/status/dp" gives "dp". A path with no
// slash is used whole.
Zel::Name lastComponent(const Zel::String8& path) {
  const size_t slash = path.rfind('/');
  return Zel::Name(slash == std::string::npos ? std::string(path) : path.substr(slash + 1));
}

}  // namespace

// Filled by resolve() and only read by write(). The map is keyed by namespace because the number
// of those paths depends on the file and on earlier applies; every other path is fixed for a
// loader.
struct Loader::Targets {
  Slot<Interface::AllIntfStatusDir> allIntfStatus;
  Slot<Interface::AllIntfStatusLocalDir> localIntfStatus;
  Slot<Interface::EthIntfStatusDir> ethIntfStatus;
  std::map<Mivo::NamespaceName, Slot<KernelNetInfo::Status>> kernelNetInfo;
  Slot<Ip::AllVrfStatusLocal> vrfStatus;
  Slot<Ip::Status> ipStatus;
  Slot<Zel::LogConfig> logging;
  Slot<Redundancy::RedundancyStatus> redundancy;
  Slot<Zel::Dir> statusDp;
  Slot<Acl::Config> aclConfig;
  Slot<Acl::IntfConfig> intfConfig;
  Slot<Acl::Status> aclStatusAll;
  Slot<Acl::StatusCpLocal> statusCp;
};

namespace {

// Changes nothing in the store. Comparing the cast with what was found tells an empty path (a slot
// to create) from an entity of another type (an Error).
template <class T>
Slot<T> findSlot(const Zorbel::EntityManager& store, const Zel::String8& path, bool named,
                 bool createMissing, const std::string& source) {
  Slot<T> slot;
  slot.path = path;
  Zel::Ptr<Zel::Entity> found = store.getEntity(path);
  slot.entity = Zel::ptr_cast<T>(found);
  if (found && !slot.entity) {
    throw Error(source, path,
                std::string("the store holds a ") + found->fwkType() + " at this path, not a " +
                    T::zelTypeName);
  }
  // An entity already in the store is wanted even when the file omits its path: write() then hands
  // it the empty section, which is how content from an earlier file gets cleared.
  slot.wanted = slot.entity || named || createMissing;
  return slot;
}

// Writes the entity of a wanted path; a new one is complete before the store
// offers it.
template <class T, class W>
void writeSlot(Zorbel::EntityManager& store, const Slot<T>& slot, W&& writeEntity) {
  if (!slot.wanted) return;
  if (slot.entity) {
    writeEntity(*slot.entity);
    return;
  }
  Zel::Ptr<T> entity = Zel::make<T>(lastComponent(slot.path));
  writeEntity(*entity);
  store.entityIs(slot.path, entity);
}

// Whole multiples of 1 MiB are shortened: 67108864 gives "64 MiB", while 1000 gives "1000 bytes".
std::string sizeText(uint64_t bytes) {
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                : std::to_string(bytes) + " bytes";
}

[[noreturn]] void tooLarge(const std::string& path) {
  throw Error(path, "",
              "larger than the " + sizeText(kMaxFileBytes) + " a state file may have; not read");
}

const char* fileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

// Reads the file whole, refusing what is not a regular file of at most kMaxFileBytes
// before holding any of it: a mistaken path must not exhaust the memory.
std::string readFile(const std::string& path) {
  auto cannotRead = [&](int err) -> Error {
    return Error(path, "", std::string("cannot read: ") + std::strerror(err));
  };
  const auto refuseKind = [&](mode_t mode) {
    if (S_ISDIR(mode)) throw Error(path, "", "is a directory, not a state file");
    if (!S_ISREG(mode)) {
      throw Error(path, "", std::string("is ") + fileKind(mode) + ", not a state file");
    }
  };
  // A device is refused before it is opened (opening may act on it); what
  // was opened is checked again. The open does not block: opening a FIFO
  // waits for a writer, and the host would wait there with its signals
  // unread.
  struct stat st {};
  // A stat that fails is not reported here: a missing path makes the open fail too, and that errno
  // goes into the message.
  if (::stat(path.c_str(), &st) == 0) refuseKind(st.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw cannotRead(errno);
  const Mivo::UniqueFd file(fd);
  if (::fstat(fd, &st) != 0) throw cannotRead(errno);
  refuseKind(st.st_mode);
  // Exactly kMaxFileBytes is still accepted. The check also bounds the reserve() below, which
  // takes st_size as it is.
  if (uint64_t(st.st_size) > kMaxFileBytes) tooLarge(path);
  std::string text;
  text.reserve(size_t(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is no failure: the read is tried again with the text so
    // far kept.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw cannotRead(errno);
    if (n == 0) break;
    // A file that grew since fstat.
    if (text.size() + size_t(n) > kMaxFileBytes) tooLarge(path);
    text.append(buffer, size_t(n));
  }
  return text;
}

}  // namespace

// paths_ is built once from the cell given here, so a loader serves one cell for its whole life.
Loader::Loader(Zel::Ptr<Zorbel::EntityManager> store, Options options)
    : store_(std::move(store)), options_(options), paths_(options.cell) {
  // Tests the member, as the parameter has been moved from.
  ZEL_ASSERT(store_);
}

std::vector<Warning> Loader::apply(const std::string& path) {
  return applyText(readFile(path), path);
}

std::vector<Warning> Loader::applyText(const std::string& jsonText, const std::string& sourceName) {
  const nlohmann::json document = parseStateText(jsonText, sourceName);
  DesiredState state;
  std::vector<Warning> warnings;
  // Only the library's exceptions are turned into an Error here; an Error raised by the readers
  // passes through with its own JSON path.
  try {
    state = StateFileReader(paths_).read(document, sourceName, &warnings);
  } catch (const nlohmann::json::exception& e) {
    // The readers check each value's type before taking it; this is a
    // backstop so that no library error escapes as anything but a file error.
    throw Error(sourceName, "", std::string("cannot be read: ") + e.what());
  }
  checkVrfNamespaces(state, sourceName);
  const Targets targets = resolve(state, sourceName);
  for (Warning& w : danglingReferences(state, paths_, sourceName)) warnings.push_back(std::move(w));
  write(state, targets);
  ZEL_TRACE("StateFile", 5, "Loader", "applied " << sourceName);
  return warnings;
}

// Both hooks are optional. The first fault ends the check by throwing, with a path such as
// "cell/1/ip/vrf/status/local.blue.networkNamespace" for VRF "blue" in cell 1.
void Loader::checkVrfNamespaces(const DesiredState& s, const std::string& source) const {
  const auto refuse = [&](const L3::VrfName& vrf, const std::string& problem) {
    throw Error(source, paths_.vrfStatusLocal + "." + vrf.stringValue() + ".networkNamespace",
                problem);
  };
  LoaderOptions::VrfNamespaces namespaces;
  for (const auto& [vrf, entry] : s.vrfStatus.vrfs) {
    if (vrf == L3::VrfName("default")) continue;
    // Collected before the per-VRF hook is looked at, since the second hook needs the full map
    // even when the first is not set.
    namespaces.emplace(vrf, entry.networkNamespace);
    if (!options_.vrfNamespaceCheck) continue;
    const std::string problem = options_.vrfNamespaceCheck(entry.networkNamespace);
    if (!problem.empty()) refuse(vrf, problem);
  }
  if (!options_.vrfNamespacesCheck) return;
  if (const auto problem = options_.vrfNamespacesCheck(namespaces)) {
    refuse(problem->vrf, problem->problem);
  }
}

Loader::Targets Loader::resolve(const DesiredState& s, const std::string& source) const {
  const Zorbel::EntityManager& st = *store_;
  const bool create = options_.createMissing;
  Targets t;
  using namespace Interface;
  t.allIntfStatus =
      findSlot<AllIntfStatusDir>(st, paths_.allIntfStatus, s.allIntfStatus.present, create, source);
  t.localIntfStatus = findSlot<AllIntfStatusLocalDir>(st, paths_.localIntfStatus,
                                                      s.localIntfStatus.present, create, source);
  t.ethIntfStatus =
      findSlot<EthIntfStatusDir>(st, paths_.ethIntfStatus, s.ethIntfStatus.present, create, source);
  // The union of the namespaces written by earlier applies, the default one under createMissing,
  // and those in this file. If one file names namespaces a and b and the next only a, b is still
  // in the set and write() empties it.
  std::set<Mivo::NamespaceName> namespaces = kernelNetInfo_;
  if (create) namespaces.insert(Mivo::NamespaceName(Mivo::DEFAULT_NS));
  for (const auto& [ns, kni] : s.kernelNetInfo) namespaces.insert(ns);
  for (const Mivo::NamespaceName& ns : namespaces) {
    // Once provided, a namespace's information stays provided.
    t.kernelNetInfo[ns] =
        findSlot<KernelNetInfo::Status>(st, StatePaths::kernelNetInfo(ns), true, true, source);
  }
  t.vrfStatus = findSlot<Ip::AllVrfStatusLocal>(st, paths_.vrfStatusLocal, s.vrfStatus.present,
                                                create, source);
  t.ipStatus = findSlot<Ip::Status>(st, paths_.ipStatus, s.ipStatus.present, create, source);
  t.logging = findSlot<Zel::LogConfig>(st, paths_.logging, s.logging.present, create, source);
  t.redundancy = findSlot<Redundancy::RedundancyStatus>(st, paths_.redundancy, s.redundancy.present,
                                                        create, source);
  t.statusDp = findSlot<Zel::Dir>(st, paths_.statusDp, s.dpStatus.present, create, source);
  t.aclConfig = findSlot<Acl::Config>(st, paths_.aclConfig, s.aclConfig.present, create, source);
  t.intfConfig =
      findSlot<Acl::IntfConfig>(st, paths_.intfConfig, s.intfConfig.present, create, source);
  t.aclStatusAll =
      findSlot<Acl::Status>(st, paths_.aclStatusAll, s.aclStatusAllPresent, create, source);
  t.statusCp = findSlot<Acl::StatusCpLocal>(st, paths_.statusCp, s.statusCpPresent, create, source);
  return t;
}

// The present flags have done their work in resolve() and are not looked at again: a section the
// file omitted arrives default-constructed and goes through the same writer call.
void Loader::write(const DesiredState& s, const Targets& t) {
  Zorbel::EntityManager& st = *store_;
  using W = PlatformStatusWriter;
  writeSlot(st, t.allIntfStatus, [&](auto& e) { W::writeIntfDir(e, s.allIntfStatus); });
  writeSlot(st, t.localIntfStatus, [&](auto& e) { W::writeIntfDir(e, s.localIntfStatus); });
  writeSlot(st, t.ethIntfStatus, [&](auto& e) { W::writeEthDir(e, s.ethIntfStatus); });
  for (const auto& [ns, slot] : t.kernelNetInfo) {
    // Used for a namespace the file does not describe: no devices, but still its own namespace
    // name, so that field stays right while the rest is cleared.
    DesiredState::KernelNetInfo empty;
    empty.networkNamespace = ns;
    auto it = s.kernelNetInfo.find(ns);
    const DesiredState::KernelNetInfo& want = it != s.kernelNetInfo.end() ? it->second : empty;
    writeSlot(st, slot, [&](auto& e) { W::writeKernelNetInfo(e, want); });
    // Recorded here and not in resolve(), so a file that is refused adds nothing to the set.
    kernelNetInfo_.insert(ns);
  }
  writeSlot(st, t.vrfStatus, [&](auto& e) { W::writeVrfs(e, s.vrfStatus); });
  writeSlot(st, t.ipStatus, [&](auto& e) { W::writeIpStatus(e, s.ipStatus); });
  writeSlot(st, t.logging, [&](auto& e) { W::writeLogging(e, s.logging); });
  writeSlot(st, t.redundancy, [&](auto& e) { W::writeRedundancy(e, s.redundancy); });
  writeSlot(st, t.statusDp, [&](auto& e) { DpStatusWriter::write(e, s.dpStatus); });
  writeSlot(st, t.aclConfig, [&](auto& e) { AclConfigWriter::writeAclConfig(e, s.aclConfig); });
  writeSlot(st, t.intfConfig, [&](auto& e) { AclConfigWriter::writeIntfConfig(e, s.intfConfig); });
  // The agent writes these; they are made to exist with their per-type
  // entries, as the platform provides them, and their contents are the
  // agent's.
  const auto perType = [](auto& e) {
    // Asked for on each apply, for a new entity and for one already in the store alike.
    e.statusIs(Acl::AclType::ip);
    e.statusIs(Acl::AclType::ipv6);
  };
  writeSlot(st, t.aclStatusAll, perType);
  writeSlot(st, t.statusCp, perType);
}

}  // namespace StateFile
