// Reading damaged and truncated trace files: an error, never a crash.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "TellmarkFixture.h"
#include "tellmark/Tellmark.h"
#include "tellmark/TraceFileReader.h"

namespace {

namespace fs = std::filesystem;
using Tellmark::FileHeader;
using ::testing::HasSubstr;

// Builds real trace files through the writer and hands their bytes to the reader, so the tests can
// damage a copy in memory without touching the file. Headers are copied out and back whole.
class TraceReaderTest : public TellmarkFixture {
 protected:
  // A small sound file: "value {}" (descriptor 0) then "text {}"
  // (descriptor 1), one record each, the ring not wrapped.
  std::vector<uint8_t> soundImage() {
    EXPECT_TRUE(Tellmark::initialize("sound.tmk", Tellmark::SizeSpec::uniform(0)));
    TELLMARK_TRACE("Test", "value {}", "i", 7);
    TELLMARK_TRACE("Test", "text {}", "p", "hello");
    // Closes the trace before its bytes are read. The file stays in the test directory, where a
    // later test passes it to the reader program.
    Tellmark::shutdown();
    return fileBytes(dir() / "sound.tmk");
  }
  // A file whose ring has wrapped many times.
  std::vector<uint8_t> wrappedImage() {
    EXPECT_TRUE(Tellmark::initialize("wrapped.tmk", Tellmark::SizeSpec::uniform(0)));
    // The text length runs from 0 to 40, so record sizes vary and the ring's end is met at
    // different places in a record.
    for (int i = 0; i < 500; ++i)
      TELLMARK_TRACE("Test", "{} {} {}", "ips", i, std::string(i % 41, 'z'), uint16_t(i));
    Tellmark::shutdown();
    return fileBytes(dir() / "wrapped.tmk");
  }
  static FileHeader header(const std::vector<uint8_t>& image) {
    FileHeader h{};
    // Copied and not cast, since a byte buffer does not promise the header's alignment. The image
    // must hold at least a whole header.
    std::memcpy(&h, image.data(), sizeof h);
    return h;
  }
  static void headerIs(std::vector<uint8_t>& image, const FileHeader& h) {
    std::memcpy(image.data(), &h, sizeof h);
  }
  static Tellmark::TraceText parse(const std::vector<uint8_t>& image) {
    return Tellmark::TraceFileReader(image).text();
  }
};

// Overwrites sizeof(T) bytes at an offset, which need not be aligned. The type argument therefore
// sets the width of the damaged field, and the caller must keep offset plus width within the
// image.
template <typename T>
void put(std::vector<uint8_t>& image, uint64_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

TEST_F(TraceReaderTest, SoundFilesReadWhole) {
  for (const auto& image : {soundImage(), wrappedImage()}) {
    Tellmark::TraceText text = parse(image);
    EXPECT_TRUE(text.ok()) << text.error;
    EXPECT_GE(text.lines.size(), 2u);
  }
}

// One way to damage a sound image. The function may edit the bytes, the header copy or both; the
// row also names a part of the expected error and how many records must still be read.
struct Damage {
  const char* title;
  std::function<void(std::vector<uint8_t>&, FileHeader&)> apply;
  const char* error;
  size_t linesKept;
};

TEST_F(TraceReaderTest, DamageIsReportedAndEarlierRecordsKept) {
  const std::vector<uint8_t> sound = soundImage();
  const FileHeader h0 = header(sound);
  const uint64_t first = h0.ringOffset;        // record of descriptor 0, 24 bytes
  // The first record takes 24 bytes, so the second starts right behind it. The rows below use its
  // length at offset 0, its descriptor number at 4 and the length of its text at 16.
  const uint64_t second = h0.ringOffset + 24;  // record of descriptor 1
  // The first descriptor entry: its total length is at offset 0 and a 16-bit text length at 12, as
  // the two descriptor rows use them.
  const uint64_t entry0 = h0.descriptorOffset;
  // Damage to the header or a descriptor leaves no lines, while damage to the second record keeps
  // the first. The huge ring offset is 2^64 - 5: adding a capacity of 4096 would wrap round to
  // 4091, which a plain sum would take for a position inside the file. A record length of 0 marks
  // a wrap; in a ring that has not wrapped, following it leads past the newest record.
  const Damage damages[] = {
      {"magic", [](auto& i, auto&) { i[0] = 'X'; }, "not a trace file", 0},
      {"version", [](auto&, auto& h) { h.version = 9; }, "unsupported trace file version 9", 0},
      {"ring past the end", [](auto&, auto& h) { h.ringCapacity += 8; }, "ring outside", 0},
      {"ring offset huge", [](auto&, auto& h) { h.ringOffset = ~uint64_t{0} - 4; }, "ring outside",
       0},
      {"descriptors past the end", [](auto&, auto& h) { h.descriptorCapacity = ~uint64_t{0}; },
       "descriptor table outside", 0},
      {"descriptor use over capacity",
       [](auto&, auto& h) { h.descriptorUsed = h.descriptorCapacity + 1; },
       "descriptor table outside", 0},
      {"tail after head", [](auto&, auto& h) { h.tail = h.head + 8; }, "ring positions", 0},
      {"more live than the ring", [](auto&, auto& h) { h.head = h.tail + h.ringCapacity + 8; },
       "ring positions", 0},
      {"descriptor length", [&](auto& i, auto&) { put<uint32_t>(i, entry0, 60000); },
       "descriptor 0: damaged length", 0},
      {"descriptor text length", [&](auto& i, auto&) { put<uint16_t>(i, entry0 + 12, 60000); },
       "descriptor 0: damaged length", 0},
      {"descriptor count", [](auto&, auto& h) { h.descriptorCount = 5; }, "header says 5", 0},
      {"record length short", [&](auto& i, auto&) { put<uint32_t>(i, second, 8); },
       "damaged length 8", 1},
      {"record length past head", [&](auto& i, auto&) { put<uint32_t>(i, second, 4000); },
       "damaged length 4000", 1},
      {"unknown descriptor", [&](auto& i, auto&) { put<uint32_t>(i, second + 4, 999); },
       "unknown descriptor 999", 1},
      {"text past the record", [&](auto& i, auto&) { put<uint16_t>(i, second + 16, 60000); },
       "arguments overrun the record", 1},
      {"wrap marker past head", [&](auto& i, auto&) { put<uint32_t>(i, first, 0); },
       "wrap marker past the newest record", 0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.title);
    std::vector<uint8_t> image = sound;
    FileHeader h = header(image);
    d.apply(image, h);
    // Written back only if the row changed the header copy. The magic row edits the image itself,
    // and storing the untouched copy over it would undo that damage.
    if (std::memcmp(&h, &h0, sizeof h) != 0) headerIs(image, h);
    Tellmark::TraceText text = parse(image);
    EXPECT_THAT(text.error, HasSubstr(d.error));
    EXPECT_EQ(text.lines.size(), d.linesKept);
  }
}

TEST_F(TraceReaderTest, EveryTruncationIsAnError) {
  const std::vector<uint8_t> image = wrappedImage();
  // Tries each size from 0 to 255, where the header is cut, then every 61st (256, 317, 378 and so
  // on) to keep the run short. The full size is left out, as it is no truncation.
  for (size_t size = 0; size < image.size(); size += size < 256 ? 1 : 61) {
    // An exact-size copy, so that a read past it is caught by the sanitizer.
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(size));
    Tellmark::TraceText text = parse(cut);
    ASSERT_FALSE(text.ok()) << size;
    ASSERT_THAT(text.error, HasSubstr("truncated")) << size;
  }
}

TEST_F(TraceReaderTest, RandomDamageNeverReadsOutsideTheFile) {
  const std::vector<uint8_t> image = wrappedImage();
  // Taken from the sound image, so the target ranges stay valid however badly the damaged copies'
  // own headers are hit.
  const FileHeader h = header(image);
  // Damage goes where the reader looks: header, used descriptors, ring.
  const size_t descriptorsEnd = h.descriptorOffset + h.descriptorUsed;
  // The range of used descriptors serves as a divisor below and must not be empty.
  ASSERT_GT(h.descriptorUsed, 0u);
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  int reported = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> damaged = image;
    // From 1 to 8 bytes are hit in a round. A new value may equal the old one, or land where it
    // does not matter, so a round need not produce an error.
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int n = 0; n < flips; ++n) {
      size_t at = 0;
      // Each region is picked equally often, whatever its size; one draw over the whole file would
      // rarely hit a small one.
      switch (random() % 3) {
        case 0:
          at = random() % sizeof(FileHeader);
          break;
        case 1:
          at = h.descriptorOffset + random() % (descriptorsEnd - h.descriptorOffset);
          break;
        default:
          at = h.ringOffset + random() % h.ringCapacity;
          break;
      }
      damaged[at] = static_cast<uint8_t>(random());
    }
    // Whatever the damage, the reader returns; under the sanitizers this
    // also proves that it stayed inside the image.
    if (!parse(damaged).ok()) ++reported;
  }
  // Guards the test itself: if no round gave an error, the damage would not have reached anything
  // the reader checks.
  EXPECT_GT(reported, 0);
}

// Runs the reader program; its exit status, standard output and error.
struct ProgramRun {
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS. The initial -1 does not count
  // as a normal exit, so a failed fork or wait fails the callers' first assertion.
  int status = -1;
  std::string out;
  std::string err;
};

// Found relative to this executable and not to the working directory, so the test can be started
// from anywhere in the build tree.
fs::path readerProgram() {
  return fs::read_symlink("/proc/self/exe").parent_path() /
         "../../../platform/tellmark/reader/tellmark-read";
}

// Sends both outputs to files and not to pipes, so the child cannot block on a full pipe while the
// parent waits for it. Each call overwrites the files of the one before, which is why their text
// is returned in strings.
ProgramRun runReader(const fs::path& program, const fs::path& file, const fs::path& scratch) {
  const fs::path outPath = scratch / "out", errPath = scratch / "err";
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit status 126 means that the output could not be redirected, 127 that the program could
    // not be started; neither matches the 0 or 1 the test expects.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    // Named strings, because argv points into them until execv replaces the process.
    const std::string programText = program.string(), fileText = file.string();
    char* argv[] = {const_cast<char*>(programText.c_str()), const_cast<char*>(fileText.c_str()),
                    nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ProgramRun run;
  if (child < 0 || ::waitpid(child, &run.status, 0) != child) return run;
  auto text = [](const fs::path& path) {
    std::vector<uint8_t> bytes = TellmarkFixture::fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  // Read after the child has ended, so the output is complete.
  run.out = text(outPath);
  run.err = text(errPath);
  return run;
}

TEST_F(TraceReaderTest, ProgramPrintsFileAndReportsDamage) {
  const fs::path program = readerProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "tellmark-read not built at " << program;
  // Besides returning the bytes, this leaves sound.tmk in the test directory for the first run
  // below.
  const std::vector<uint8_t> image = soundImage();
  writeBytes(dir() / "cut.tmk", std::vector<uint8_t>(image.begin(), image.begin() + 200));

  ProgramRun sound = runReader(program, dir() / "sound.tmk", dir());
  ASSERT_TRUE(WIFEXITED(sound.status));
  EXPECT_EQ(WEXITSTATUS(sound.status), 0) << sound.err;
  std::string expected;
  // The program must print exactly the lines that the library returns for the same bytes, each
  // ended by a newline.
  for (const std::string& line : parse(image).lines) expected += line + "\n";
  EXPECT_EQ(sound.out, expected);
  EXPECT_THAT(sound.out, HasSubstr(" Test TraceReaderTest.cpp:"));

  ProgramRun cut = runReader(program, dir() / "cut.tmk", dir());
  // Tells a crash from a reported error: a reader killed by a signal has no exit status to
  // compare.
  ASSERT_TRUE(WIFEXITED(cut.status)) << "reader died on a truncated file";
  EXPECT_EQ(WEXITSTATUS(cut.status), 1);
  EXPECT_THAT(cut.err, HasSubstr("cut.tmk: truncated"));

  ProgramRun missing = runReader(program, dir() / "missing.tmk", dir());
  ASSERT_TRUE(WIFEXITED(missing.status));
  EXPECT_EQ(WEXITSTATUS(missing.status), 1);
  EXPECT_THAT(missing.err, HasSubstr("cannot open"));
}

}  // namespace
