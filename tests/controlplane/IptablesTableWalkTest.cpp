// The walk of filter-table answers and the reader's lookups, over tables built
// by hand: the chains and positions of the counts, and answers the kernel
// should never give (cut, overlapping, looping) refused without a read past
// their end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include "controlplane/Ip6tablesReader.h"
#include "controlplane/IptablesReader.h"
#include "tests/controlplane/IptablesTableBuilder.h"
#include "zel/Trace.h"

namespace {

using testing::ElementsAre;
using Vantor::TableWalkError;
using VantorTest::IptablesTableBuilder;

constexpr uint64_t kBig = (uint64_t{1} << 33) + 7;

struct Family {
  const char* name;
  const Vantor::IptablesEntryLayout* layout;
};
const Family kFamilies[] = {{"ipv4", &Vantor::kIpv4EntryLayout},
                            {"ipv6", &Vantor::kIpv6EntryLayout}};

// INPUT with two rules, FORWARD and OUTPUT with their policies only, a user
// chain of three rules, and the table's closing entry.
IptablesTableBuilder filterTable(const Vantor::IptablesEntryLayout& layout) {
  IptablesTableBuilder b(layout);
  b.hook(1).rule(3).rule(4).rule(5);
  b.hook(2).rule(6);
  b.hook(3).rule(7);
  b.head("USER").rule(1).rule(2).rule(kBig).rule(9);
  b.close();
  return b;
}

std::vector<uint64_t> countsOf(const Vantor::TableWalkResult& r, const std::string& chain) {
  std::vector<uint64_t> out;
  for (const auto& node : r.counters) {
    if (node.chainName == chain) out.push_back(node.packets);
  }
  return out;
}

// Holds walked counts the way a load does.
class LoadedReader : public Vantor::IptablesReader {
 public:
  void loadWalk(const Vantor::TableWalkResult& r) {
    clear();
    store(r.counters, true);
  }
};

TEST(IptablesTableWalk, CountsEveryChainInKernelOrder) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    IptablesTableBuilder b = filterTable(*f.layout);
    const Vantor::TableWalkResult r = Vantor::walkIptablesTable(b.info(), b.bytes(), *f.layout);
    ASSERT_EQ(r.error, TableWalkError::none);
    EXPECT_THAT(countsOf(r, "INPUT"), ElementsAre(3, 4, 5));
    EXPECT_THAT(countsOf(r, "FORWARD"), ElementsAre(6));
    EXPECT_THAT(countsOf(r, "OUTPUT"), ElementsAre(7));
    // The head is not counted; the closing return is; all 64 bits arrive.
    EXPECT_THAT(countsOf(r, "USER"), ElementsAre(1, 2, kBig, 9));
    EXPECT_EQ(r.counters.size(), 9u);
  }
}

TEST(IptablesTableWalk, EntriesOfOtherHooksAreNotCounted) {
  IptablesTableBuilder b(Vantor::kIpv4EntryLayout);
  b.hook(0).rule(50).rule(51).hook(1).rule(8).hook(4).rule(52).close();
  const auto r = Vantor::walkIptablesTable(b.info(), b.bytes(), b.layout());
  ASSERT_EQ(r.error, TableWalkError::none);
  ASSERT_EQ(r.counters.size(), 1u);
  EXPECT_EQ(r.counters[0].chainName, "INPUT");
  EXPECT_EQ(r.counters[0].packets, 8u);
}

TEST(IptablesTableWalk, TablesWithoutRulesAreEmpty) {
  IptablesTableBuilder none(Vantor::kIpv4EntryLayout);
  EXPECT_EQ(Vantor::walkIptablesTable(none.info(), none.bytes(), none.layout()).error,
            TableWalkError::emptyTable);
  IptablesTableBuilder single(Vantor::kIpv4EntryLayout);
  single.close();
  EXPECT_EQ(Vantor::walkIptablesTable(single.info(), single.bytes(), single.layout()).error,
            TableWalkError::emptyTable);
}

// Each case spoils one thing of a good table.
TEST(IptablesTableWalk, MalformedTablesAreRefusedWhole) {
  using Spoil = std::function<void(IptablesTableBuilder&)>;
  const auto& L = Vantor::kIpv4EntryLayout;
  const struct {
    const char* what;
    Spoil spoil;
  } cases[] = {
      {"buffer shorter than the size", [](auto& b) { b.bytes().resize(b.bytes().size() - 1); }},
      {"size cuts the last entry", [](auto& b) { b.info().size -= 8; }},
      {"size cuts a middle entry", [](auto& b) { b.info().size = b.entryOffset(4) + 10; }},
      {"next offset 0", [&](auto& b) { b.u16At(b.entryOffset(2) + L.nextOffsetAt, 0); }},
      {"next offset past the end",
       [&](auto& b) { b.u16At(b.entryOffset(5) + L.nextOffsetAt, 0xffff); }},
      {"target inside the fixed part",
       [&](auto& b) { b.u16At(b.entryOffset(1) + L.targetOffsetAt, 8); }},
      {"target header past the entry",
       [&](auto& b) { b.u16At(b.entryOffset(1) + L.targetOffsetAt, 0xfff0); }},
      {"next offset inside the target header",
       [&](auto& b) { b.u16At(b.entryOffset(3) + L.nextOffsetAt, L.entrySize + 8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IptablesTableBuilder b = filterTable(L);
    c.spoil(b);
    // The walk may look only at the size it is told, so hand it exactly that.
    std::vector<uint8_t> exact(
        b.bytes().begin(), b.bytes().begin() + std::min<size_t>(b.bytes().size(), b.info().size));
    const auto r = Vantor::walkIptablesTable(b.info(), exact, L);
    EXPECT_EQ(r.error, TableWalkError::malformed);
    EXPECT_TRUE(r.counters.empty());
  }
}

// Garbage never makes the walk read outside the buffer (checked by the
// sanitizers) or loop: it ends with some verdict.
TEST(IptablesTableWalk, GarbageEndsWithAVerdict) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 2000; ++round) {
    IptablesTableBuilder b =
        filterTable(round % 2 ? Vantor::kIpv6EntryLayout : Vantor::kIpv4EntryLayout);
    std::vector<uint8_t>& bytes = b.bytes();
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    if (round % 7 == 0) b.info().size = static_cast<uint32_t>(random() % (bytes.size() + 1));
    std::vector<uint8_t> exact(bytes.begin(),
                               bytes.begin() + std::min<size_t>(bytes.size(), b.info().size));
    const auto r = Vantor::walkIptablesTable(b.info(), exact, b.layout());
    if (r.error != TableWalkError::none) {
      EXPECT_TRUE(r.counters.empty());
    }
  }
}

TEST(IptablesTableInfo, ShortAnswerIsRefused) {
  std::vector<uint8_t> answer(84, 0);
  answer[32] = 0x0e;  // INPUT, FORWARD, OUTPUT
  answer[80] = 0x10;
  const auto info = Vantor::parseIptablesTableInfo(answer);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->validHooks, 0x0eu);
  EXPECT_EQ(info->size, 0x10u);
  answer.resize(83);
  EXPECT_FALSE(Vantor::parseIptablesTableInfo(answer));
}

TEST(IptablesReader, LooksUpByChainAndPosition) {
  IptablesTableBuilder b = filterTable(Vantor::kIpv4EntryLayout);
  LoadedReader reader;
  reader.loadWalk(Vantor::walkIptablesTable(b.info(), b.bytes(), b.layout()));
  Zel::TraceCapture capture;
  EXPECT_EQ(reader.readCounter("INPUT", 2), 5u);
  EXPECT_EQ(reader.readCounter("USER", 2), kBig);
  EXPECT_EQ(reader.readCounter("USER", 4), 0u);
  EXPECT_TRUE(capture.contains("invalid counter index 4", 3));
  EXPECT_EQ(reader.readCounter("NOPE", 0), 0u);
  EXPECT_TRUE(capture.contains("invalid chain name NOPE", 3));
}

// A socket that cannot answer leaves no counts from an earlier load.
TEST(IptablesReader, FailedLoadLeavesNoCounts) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<Vantor::IptablesReader> reader;
    if (f.layout == &Vantor::kIpv4EntryLayout) {
      reader = std::make_unique<Vantor::IptablesReader>();
    } else {
      reader = std::make_unique<Vantor::Ip6tablesReader>();
    }
    Zel::TraceCapture capture;
    EXPECT_FALSE(reader->updateCounters(-1));
    EXPECT_EQ(reader->error(), EBADF);
    EXPECT_EQ(reader->chainCount(), 0u);
    EXPECT_TRUE(capture.contains("Failed to get counters: Bad file descriptor", 3));
  }
}

}  // namespace

namespace {

// A socket whose table changes between the two requests of the first
// `changes` reads; the reads after that answer the table.
struct ChangingTable {
  static inline IptablesTableBuilder* table = nullptr;
  static inline int changes = 0;
  static inline int infoRequests = 0;
  static int request(int, int, int option, void* value, socklen_t* len) {
    auto* bytes = static_cast<uint8_t*>(value);
    if (option == Vantor::kIpv4EntryLayout.getInfo) {
      ++infoRequests;
      std::memcpy(bytes + 32, &table->info().validHooks, 4);
      std::memcpy(bytes + 36, table->info().hookEntry.data(), 20);
      std::memcpy(bytes + 80, &table->info().size, 4);
      return 0;
    }
    if (changes > 0) {
      --changes;
      errno = EAGAIN;
      return -1;
    }
    std::memcpy(bytes + (*len - table->info().size), table->bytes().data(), table->info().size);
    return 0;
  }
};

class ChangingTableReader : public Vantor::IptablesReader {
 public:
  ChangingTableReader() { tableRequestIs(&ChangingTable::request); }
};

}  // namespace

// The read starts again while the table keeps changing, but not for ever.
TEST(IptablesReader, TableChangingDuringEveryReadFailsAfterBoundedAttempts) {
  IptablesTableBuilder b = filterTable(Vantor::kIpv4EntryLayout);
  ChangingTable::table = &b;
  for (int changes : {Vantor::kTableReadAttempts - 1, Vantor::kTableReadAttempts + 5}) {
    SCOPED_TRACE(changes);
    ChangingTable::changes = changes;
    ChangingTable::infoRequests = 0;
    ChangingTableReader reader;
    Zel::TraceCapture capture;
    const bool loaded = reader.updateCounters(3);
    EXPECT_EQ(ChangingTable::infoRequests, Vantor::kTableReadAttempts);
    if (changes < Vantor::kTableReadAttempts) {
      ASSERT_TRUE(loaded);
      EXPECT_THAT(std::vector<uint64_t>(reader.chainCounts("USER").begin(),
                                        reader.chainCounts("USER").end()),
                  ElementsAre(1, 2, kBig, 9));
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(reader.error(), EAGAIN);
      EXPECT_EQ(reader.chainCount(), 0u);
      EXPECT_TRUE(capture.contains("The table changed during each of 8 attempts to read it", 3));
      EXPECT_TRUE(capture.contains("Failed to get counters: Resource temporarily unavailable", 3));
    }
  }
  ChangingTable::table = nullptr;
}

// A chain that comes back after another one is not one stretch of counts:
// the table is refused rather than read wrongly.
TEST(IptablesReader, ChainMetTwiceIsRefused) {
  IptablesTableBuilder b(Vantor::kIpv4EntryLayout);
  b.hook(1).rule(1).head("USER").rule(2).head("USER2").rule(3).head("USER").rule(4).close();
  ChangingTable::table = &b;
  ChangingTable::changes = 0;
  ChangingTableReader reader;
  EXPECT_FALSE(reader.updateCounters(3));
  EXPECT_EQ(reader.error(), EBADMSG);
  EXPECT_EQ(reader.chainCount(), 0u);
  ChangingTable::table = nullptr;
}
