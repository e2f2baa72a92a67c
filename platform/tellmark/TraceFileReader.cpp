#include "tellmark/TraceFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zel/PrintableText.h"

// Texts of the file are shown escaped: a damaged or hostile file must not
// drive the terminal it is printed on, nor forge lines of its own.

namespace Tellmark {

namespace {

std::string timeText(uint64_t ns) {
  time_t seconds = static_cast<time_t>(ns / 1000000000u);
  tm parts{};
  char text[64];
  if (::gmtime_r(&seconds, &parts) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0) {
    return std::to_string(ns) + "ns";
  }
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06u", static_cast<unsigned>(ns % 1000000000u / 1000));
  return std::string(text) + fraction;
}

std::string formatMessage(std::string_view format, const std::vector<std::string>& arguments) {
  std::string message;
  size_t next = 0;
  size_t at = 0;
  for (size_t hole = format.find("{}"); hole != std::string_view::npos && next < arguments.size();
       hole = format.find("{}", at)) {
    Zel::appendPrintable(message, format.substr(at, hole - at));
    Zel::appendPrintable(message, arguments[next++]);
    at = hole + 2;
  }
  Zel::appendPrintable(message, format.substr(at));
  // More arguments than "{}": shown at the end rather than lost.
  for (; next < arguments.size(); ++next) {
    message += ' ';
    Zel::appendPrintable(message, arguments[next]);
  }
  return message;
}

}  // namespace

TraceText TraceFileReader::text() {
  result_ = TraceText{};
  descriptors_.clear();
  if (readHeader() && readDescriptors()) readRecords();
  return std::move(result_);
}

bool TraceFileReader::fail(std::string error) {
  result_.error = std::move(error);
  return false;
}

bool TraceFileReader::readHeader() {
  if (image_.size() < sizeof(FileHeader)) return fail("truncated: no complete file header");
  std::memcpy(&header_, image_.data(), sizeof header_);
  if (std::memcmp(header_.magic, kFileMagic, sizeof kFileMagic) != 0)
    return fail("not a trace file");
  if (header_.version != kFileVersion)
    return fail("unsupported trace file version " + std::to_string(header_.version));
  if (header_.headerBytes != sizeof(FileHeader)) return fail("damaged file header");
  const uint64_t size = image_.size();
  if (header_.descriptorOffset < sizeof(FileHeader) || header_.descriptorOffset > size ||
      header_.descriptorCapacity > size - header_.descriptorOffset ||
      header_.descriptorUsed > header_.descriptorCapacity)
    return fail("truncated or damaged: descriptor table outside the file");
  if (header_.ringCapacity == 0 || header_.ringCapacity % kRecordAlign != 0 ||
      header_.ringOffset < sizeof(FileHeader) || header_.ringOffset > size ||
      header_.ringCapacity > size - header_.ringOffset)
    return fail("truncated or damaged: ring outside the file");
  if (header_.tail > header_.head || header_.head - header_.tail > header_.ringCapacity ||
      header_.tail % kRecordAlign != 0 || header_.head % kRecordAlign != 0)
    return fail("damaged: ring positions out of range");
  return true;
}

bool TraceFileReader::readDescriptors() {
  ByteCursor cursor(image_.subspan(header_.descriptorOffset, header_.descriptorUsed));
  while (cursor.remaining() != 0) {
    auto where = [this] { return "descriptor " + std::to_string(descriptors_.size()); };
    DescriptorEntry entry{};
    if (!cursor.read(entry)) return fail(where() + ": truncated");
    const uint64_t texts =
        uint64_t{entry.sourceBytes} + entry.fileBytes + entry.formatBytes + entry.codesBytes;
    if (entry.length != sizeof entry + texts || texts > cursor.remaining())
      return fail(where() + ": damaged length");
    Descriptor descriptor;
    descriptor.line = entry.line;
    // The lengths were checked above, so these reads cannot fail.
    cursor.text(entry.sourceBytes, descriptor.source);
    cursor.text(entry.fileBytes, descriptor.file);
    cursor.text(entry.formatBytes, descriptor.format);
    cursor.text(entry.codesBytes, descriptor.codes);
    descriptors_.push_back(descriptor);
  }
  if (descriptors_.size() != header_.descriptorCount)
    return fail("damaged: descriptor table holds " + std::to_string(descriptors_.size()) +
                " descriptors, header says " + std::to_string(header_.descriptorCount));
  return true;
}

bool TraceFileReader::readRecords() {
  const uint64_t capacity = header_.ringCapacity;
  const uint8_t* ring = image_.data() + header_.ringOffset;
  for (uint64_t position = header_.tail; position < header_.head;) {
    // Positions and the capacity are multiples of kRecordAlign, so a length
    // field always fits before the end of the ring.
    const uint64_t place = position % capacity;
    const uint64_t room = capacity - place;
    const uint64_t live = header_.head - position;
    auto where = [&] { return "record at offset " + std::to_string(header_.ringOffset + place); };
    uint32_t length = 0;
    std::memcpy(&length, ring + place, sizeof length);
    if (length == 0) {
      if (room > live) return fail(where() + ": wrap marker past the newest record");
      position += room;
      continue;
    }
    if (length < sizeof(RecordHeader) || length % kRecordAlign != 0 || length > room ||
        length > live)
      return fail(where() + ": damaged length " + std::to_string(length));
    if (!readRecord(place, length)) return false;
    position += length;
  }
  return true;
}

bool TraceFileReader::readRecord(uint64_t place, uint32_t length) {
  auto where = [&] { return "record at offset " + std::to_string(header_.ringOffset + place); };
  ByteCursor cursor(image_.subspan(header_.ringOffset + place, length));
  RecordHeader record{};
  cursor.read(record);  // length >= sizeof record was checked by the caller
  if (record.descriptorId >= descriptors_.size())
    return fail(where() + ": unknown descriptor " + std::to_string(record.descriptorId));
  const Descriptor& descriptor = descriptors_[record.descriptorId];
  std::vector<std::string> arguments;
  if (!formatArguments(descriptor, cursor, arguments)) return fail(where() + ": " + result_.error);
  std::string line = timeText(record.timestampNs);
  line += ' ';
  Zel::appendPrintable(line, descriptor.source);
  line += ' ';
  Zel::appendPrintable(line, descriptor.file);
  line += ':' + std::to_string(descriptor.line) + ' ';
  line += formatMessage(descriptor.format, arguments);
  result_.lines.push_back(std::move(line));
  return true;
}

bool TraceFileReader::formatArguments(const Descriptor& descriptor, ByteCursor& cursor,
                                      std::vector<std::string>& arguments) {
  for (char code : descriptor.codes) {
    if (code == kCodeText) {
      uint16_t size = 0;
      std::string_view text;
      if (!cursor.read(size) || !cursor.text(size, text))
        return fail("arguments overrun the record");
      arguments.emplace_back(text);
    } else if (code == kCodeInt32) {
      int32_t value = 0;
      if (!cursor.read(value)) return fail("arguments overrun the record");
      arguments.push_back(std::to_string(value));
    } else if (code == kCodeInt16) {
      uint16_t value = 0;
      if (!cursor.read(value)) return fail("arguments overrun the record");
      arguments.push_back(std::to_string(value));
    } else {
      return fail("unknown argument type code");
    }
  }
  return true;
}

TraceText readTraceFile(const std::string& path) {
  TraceText result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    result.error = std::string("cannot open: ") + strerror(err);
    return result;
  }
  struct stat info {};
  std::vector<uint8_t> image;
  if (::fstat(fd, &info) != 0) {
    int err = errno;
    result.error = std::string("cannot stat: ") + strerror(err);
  } else if (!S_ISREG(info.st_mode)) {
    result.error = "not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > kMaxTraceFileBytes) {
    result.error = "too large for a trace file";
  } else {
    image.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    // The writer may still be running: a short read just means less to show.
    while (got < image.size()) {
      ssize_t n = ::read(fd, image.data() + got, image.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        result.error = std::string("cannot read: ") + strerror(err);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    image.resize(got);
  }
  ::close(fd);
  if (!result.ok()) return result;
  return TraceFileReader(image).text();
}

}  // namespace Tellmark
