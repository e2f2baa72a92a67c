/*
 * Keeps one memory-mapped trace file, laid out as header, descriptor table and ring. Once open has
 * made the file, append enters a call site's descriptor on first use, drops the oldest records
 * until the new one fits, then writes it. The header's head and tail are running byte positions
 * that only grow; their remainder by ringCapacity is the place in the ring. header_ is the working
 * copy, and flushHeader puts it into the mapping after the bytes it describes.
 */
#include "tellmark/TraceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "zel/Exception.h"
#include "zel/Trace.h"

namespace Tellmark {

namespace {

// Incremented before use, so the first file is generation 1 and 0 stays free for descriptors that
// are in no file.
uint64_t lastGeneration = 0;

std::string_view baseName(std::string_view file) {
  size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

std::string_view cut(const char* text) {
  std::string_view view = text != nullptr ? std::string_view(text) : std::string_view();
  return view.substr(0, kMaxDescriptorTextBytes);
}

// With an align of 8, 21 becomes 24 and 24 stays 24.
constexpr uint64_t roundUp(uint64_t value, uint64_t align) {
  return (value + align - 1) / align * align;
}

}  // namespace

TraceFile::~TraceFile() { close(); }

bool TraceFile::open(const std::string& path, size_t ringBytes) {
  close();
  // A ring size that is a multiple of kRecordAlign keeps head, tail and the room before the ring's
  // end multiples of it too.
  ZEL_ASSERT(ringBytes >= kMinRingBytes && ringBytes % kRecordAlign == 0);
  // A new inode each time: a process that still maps an older file of this
  // name keeps it intact, and O_EXCL refuses to follow a planted link.
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    ZEL_TRACE("Acl", 0, "Tellmark", "Cannot create trace file " << path << ": " << strerror(err));
    return false;
  }
  size_t bytes = sizeof(FileHeader) + kDescriptorTableBytes + ringBytes;
  // Reserving the blocks now turns a full disk into an error here instead of
  // a fault on a later write through the mapping.
  int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  void* map = MAP_FAILED;
  // posix_fallocate returns its error while mmap sets errno; both end up in err, so one clean-up
  // path serves them.
  if (err == 0) {
    map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) err = errno;
  }
  if (err != 0) {
    ZEL_TRACE("Acl", 0, "Tellmark",
              "Cannot size or map trace file " << path << ": " << strerror(err));
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    int closeErr = errno;  // the mapping stays valid
    ZEL_TRACE("Acl", 0, "Tellmark", "Closing trace file " << path << ": " << strerror(closeErr));
  }
  base_ = static_cast<uint8_t*>(map);
  mappedBytes_ = bytes;
  path_ = path;
  // A new number makes descriptors entered in an earlier file count as unregistered, so append
  // enters them again here.
  generation_ = ++lastGeneration;
  header_ = FileHeader{};
  std::memcpy(header_.magic, kFileMagic, sizeof header_.magic);
  header_.version = kFileVersion;
  header_.headerBytes = sizeof(FileHeader);
  header_.pid = static_cast<uint32_t>(::getpid());
  header_.descriptorOffset = sizeof(FileHeader);
  header_.descriptorCapacity = kDescriptorTableBytes;
  header_.ringOffset = sizeof(FileHeader) + kDescriptorTableBytes;
  header_.ringCapacity = ringBytes;
  flushHeader();
  return true;
}

void TraceFile::close() {
  if (base_ == nullptr) return;
  if (::munmap(base_, mappedBytes_) != 0) {
    int err = errno;
    ZEL_TRACE("Acl", 0, "Tellmark", "Unmapping trace file " << path_ << ": " << strerror(err));
  }
  base_ = nullptr;
  mappedBytes_ = 0;
  path_.clear();
}

void TraceFile::append(MessageDescriptor& descriptor, const ArgumentPacker& arguments,
                       uint64_t timestampNs) {
  if (base_ == nullptr) return;
  // When the descriptor table is full, the record is only counted as lost; call sites already
  // entered keep tracing.
  if (!descriptor.registeredIn(generation_) && !registerDescriptor(descriptor)) {
    ++header_.recordsLost;
    flushHeader();
    return;
  }
  const uint64_t capacity = header_.ringCapacity;
  const uint64_t length = roundUp(sizeof(RecordHeader) + arguments.size(), kRecordAlign);
  // The half-capacity limit lets the loop below end: a wrap means room < length, so room plus
  // length stays under capacity and fits at the latest once the ring is empty.
  ZEL_ASSERT(length <= kMaxRecordBytes && length <= capacity / 2);
  // A record that does not fit before the end of the ring starts over at its
  // beginning; the room it skips is part of what it uses up.
  const uint64_t room = capacity - header_.head % capacity;
  const bool wraps = length > room;
  // With capacity 1000, head 1960 and length 64, room is 40, so the record wraps: end is 2064,
  // tail must reach at least 1064, and the record goes to place 0.
  const uint64_t end = header_.head + (wraps ? room : 0) + length;
  while (end - header_.tail > capacity) dropOldest();
  // Overwriting starts only now, because dropOldest reads the old records' lengths from the ring.
  if (wraps) {
    const uint32_t marker = 0;
    writeAt(header_.head, &marker, sizeof marker);
    header_.head += room;
  }
  RecordHeader record{static_cast<uint32_t>(length), static_cast<uint32_t>(descriptor.id()),
                      timestampNs};
  writeAt(header_.head, &record, sizeof record);
  writeAt(header_.head + sizeof record, arguments.data(), arguments.size());
  const size_t padding = length - sizeof record - arguments.size();
  const uint8_t zeros[kRecordAlign] = {};
  writeAt(header_.head + sizeof record + arguments.size(), zeros, padding);
  header_.head += length;
  ++header_.recordsWritten;
  flushHeader();
}

// Appends an entry and its four texts back to back, without terminators; the entry's byte counts
// tell them apart. The id is the entry's position in the table, counted from 0. The new totals
// reach the file with append's flushHeader.
bool TraceFile::registerDescriptor(MessageDescriptor& descriptor) {
  const std::string_view texts[] = {cut(descriptor.source()), baseName(cut(descriptor.file())),
                                    cut(descriptor.format()), cut(descriptor.codes())};
  DescriptorEntry entry{};
  entry.line = static_cast<uint32_t>(descriptor.line());
  entry.sourceBytes = static_cast<uint16_t>(texts[0].size());
  entry.fileBytes = static_cast<uint16_t>(texts[1].size());
  entry.formatBytes = static_cast<uint16_t>(texts[2].size());
  entry.codesBytes = static_cast<uint16_t>(texts[3].size());
  size_t length = sizeof entry;
  for (std::string_view text : texts) length += text.size();
  if (length > header_.descriptorCapacity - header_.descriptorUsed) return false;
  entry.length = static_cast<uint32_t>(length);
  uint8_t* at = base_ + header_.descriptorOffset + header_.descriptorUsed;
  std::memcpy(at, &entry, sizeof entry);
  at += sizeof entry;
  for (std::string_view text : texts) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  header_.descriptorUsed += length;
  descriptor.registeredIs(generation_, DescriptorId{header_.descriptorCount++});
  return true;
}

// Moves tail past one record or one wrap marker, which is why append calls it in a loop.
void TraceFile::dropOldest() {
  const uint64_t capacity = header_.ringCapacity;
  ZEL_ASSERT(header_.tail < header_.head);
  const uint64_t place = header_.tail % capacity;
  uint32_t length = 0;
  std::memcpy(&length, base_ + header_.ringOffset + place, sizeof length);
  const uint64_t live = header_.head - header_.tail;
  // A zero length marks a wrap only if the skipped room lies within the live bytes; otherwise it
  // falls through to the damage check.
  if (length == 0 && capacity - place <= live) {
    header_.tail += capacity - place;  // a wrap marker
    return;
  }
  // These checks make tail advance on each call, yet never beyond head or across the ring's end.
  if (length < sizeof(RecordHeader) || length % kRecordAlign != 0 || length > capacity - place ||
      length > live) {
    // Not what this writer wrote: someone else changed the file. Start the
    // ring afresh rather than follow the damage.
    header_.recordsOverwritten += 1;
    header_.tail = header_.head;
    return;
  }
  header_.tail += length;
  ++header_.recordsOverwritten;
}

// Takes a running position, not a ring place. The bytes must not cross the ring's end, which
// append's wrap ensures.
void TraceFile::writeAt(uint64_t offset, const void* from, size_t bytes) {
  const uint64_t place = offset % header_.ringCapacity;
  ZEL_ASSERT(bytes <= header_.ringCapacity - place);
  if (bytes != 0) std::memcpy(base_ + header_.ringOffset + place, from, bytes);
}

// The header is never read back from the mapping, so a change made to it in the file cannot move
// head or tail.
void TraceFile::flushHeader() { std::memcpy(base_, &header_, sizeof header_); }

}  // namespace Tellmark
