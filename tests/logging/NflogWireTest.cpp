// The NFLOG configuration requests, the receive-buffer size and the walk
// over one received buffer.

#include <gtest/gtest.h>
#include <linux/netfilter/nfnetlink_log.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "logging/NflogWire.h"
#include "tests/logging/NflogMessageBytes.h"
#include "zel/Trace.h"

namespace {

using Vantor::NflogWalkEnd;
using VantorTest::netlinkMessage;

std::string requestBytes(const nlmsghdr* nlh) {
  return std::string(reinterpret_cast<const char*>(nlh), nlh->nlmsg_len);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xf];
  }
  return out;
}

TEST(NflogWire, ConfigurationRequestsHaveTheKernelLayout) {
  alignas(nlmsghdr) char buffer[64];
  // len type flags seq pid | family version res_id | nla_len nla_type | payload, padding
  // The command requests differ only in the group (res_id) and the command.
  const struct {
    std::string request;
    const char* familyVersionGroup;
    const char* command;
  } commands[] = {
      {hex(requestBytes(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_UNBIND))), "02000000",
       "04000000"},
      {hex(requestBytes(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_BIND))), "02000000",
       "03000000"},
      {hex(requestBytes(nflogBuildCfgRequest(buffer, NFULNL_CFG_CMD_BIND, 2))), "02000002",
       "01000000"},
  };
  for (const auto& c : commands) {
    EXPECT_EQ(c.request, std::string("1c000000"
                                     "0104"
                                     "0100"
                                     "00000000"
                                     "00000000") +
                             c.familyVersionGroup +
                             "0500"
                             "0100" +
                             c.command);
  }
  EXPECT_EQ(hex(requestBytes(nflogBuildCfgParams(buffer, NFULNL_COPY_PACKET, 0xFFFF, 2))),
            "20000000"
            "0104"
            "0100"
            "00000000"
            "00000000"
            "00000002"
            "0a00"
            "0200"
            "0000ffff"
            "0200"
            "0000");
}

TEST(NflogWire, ReceiveBufferSizeTakesOnlyAWholeNumberInRange) {
  const struct {
    const char* text;
    int size;
  } cases[] = {
      {nullptr, 4194304},       {"", 4194304},        {"0", 4194304},
      {"-5", 4194304},          {"4194305", 4194304}, {"65536k", 4194304},
      {"99999999999", 4194304}, {"4194304", 4194304}, {"1", 1},
      {" 65536", 65536},        {"+70000", 70000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Vantor::nflogRcvBufSize(c.text), c.size) << (c.text ? c.text : "(unset)");
  }
}

struct Walk {
  std::vector<uint32_t> seqs;  // the packet messages handed over, by sequence number
  NflogWalkEnd end = NflogWalkEnd::exhausted;
};

Walk walk(const std::string& bytes, uint32_t portId = 100) {
  // An exactly sized, aligned buffer: a read past the bytes is a sanitizer fault.
  std::unique_ptr<uint32_t[]> storage(new uint32_t[(bytes.size() + 3) / 4]);
  std::memcpy(storage.get(), bytes.data(), bytes.size());
  Walk w;
  w.end = Vantor::nflogWalkBuffer(storage.get(), bytes.size(), portId,
                                  [&w](const nlmsghdr* nlh) { w.seqs.push_back(nlh->nlmsg_seq); });
  return w;
}

std::string packetMessage(uint32_t seq, uint32_t pid = 0) {
  std::string m = netlinkMessage(0x0400, std::string(8, '\0'), pid);
  std::memcpy(&m[8], &seq, 4);
  return m;
}

std::string errorMessage(int32_t code) {
  std::string payload(20, '\0');
  std::memcpy(&payload[0], &code, 4);
  return netlinkMessage(NLMSG_ERROR, payload);
}

TEST(NflogWire, WalkHandsOverEveryPacketInOrderPastErrorsAndControlMessages) {
  Zel::TraceCapture traces;
  const Walk w = walk(packetMessage(1) + errorMessage(-EBUSY) + netlinkMessage(NLMSG_NOOP) +
                      netlinkMessage(NLMSG_OVERRUN) + packetMessage(2, 100) + packetMessage(3));
  EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(w.end, NflogWalkEnd::exhausted);
  EXPECT_TRUE(traces.contains(std::string("Error NLMSG_ERROR ") + std::strerror(EBUSY), 0));
  EXPECT_EQ(traces.count("nlmsg_len 24 nlmsg_flags 0 nlmsg_seq 1 nlmsg_pid 0", 9), 1u);
}

TEST(NflogWire, DoneEndsTheBatch) {
  Zel::TraceCapture traces;
  const Walk w = walk(packetMessage(1) + packetMessage(2) + netlinkMessage(NLMSG_DONE, "\0\0\0\0") +
                      packetMessage(3));
  EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(w.end, NflogWalkEnd::done);
  EXPECT_TRUE(traces.contains("End of multipart message", 0));
}

TEST(NflogWire, ForeignPortDropsTheRest) {
  Zel::TraceCapture traces;
  const Walk w = walk(packetMessage(1) + packetMessage(2, 7) + packetMessage(3));
  EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1}));
  EXPECT_EQ(w.end, NflogWalkEnd::foreignPort);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(traces.contains(std::string("Error in port id: ") + std::strerror(ESRCH), 0));
}

TEST(NflogWire, MessageLongerThanTheRestEndsTheWalkSilently) {
  // 0x80000018 and beyond: lengths that read as negative in a signed int.
  for (uint32_t claimed : {4000u, 0x80000018u, 0xfffffff0u}) {
    Zel::TraceCapture traces;
    std::string cut = packetMessage(2);
    std::memcpy(&cut[0], &claimed, 4);
    const Walk w = walk(packetMessage(1) + cut + packetMessage(3));
    EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1})) << claimed;
    EXPECT_EQ(w.end, NflogWalkEnd::exhausted) << claimed;
    EXPECT_FALSE(traces.contains("Error", 0)) << claimed;
  }
}

TEST(NflogWire, UnalignedLastMessageEndsTheWalk) {
  // A last message whose length is not a multiple of 4, its padding not read.
  std::string last = netlinkMessage(0x0400, std::string(3, '\0'));
  last.resize(19);
  const Walk w = walk(packetMessage(1) + last);
  EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1, 0}));
}

TEST(NflogWire, ErrorMessageShorterThanItsErrorHeaderIsNotRead) {
  Zel::TraceCapture traces;
  // A bare 16-byte NLMSG_ERROR, last in the buffer: its code would lie past it.
  const Walk w = walk(packetMessage(1) + netlinkMessage(NLMSG_ERROR));
  EXPECT_EQ(w.seqs, (std::vector<uint32_t>{1}));
  EXPECT_FALSE(traces.contains("Error NLMSG_ERROR"));
  EXPECT_TRUE(traces.contains("Truncated NLMSG_ERROR message of length 16", 0));
}

}  // namespace
