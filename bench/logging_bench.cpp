// The cost of decoding one logged frame of a packet-access device
// (decodeLoggedFrame: drops, strips, header checks, network and transport
// views), tracing off, for an 802.1Q-tagged IPv4 TCP frame and an IPv6 UDP
// frame.
//
// Each benchmark measures its floor in the same run: the frame put into the
// packet (as a device does for every frame) and the same fields read at
// their fixed offsets, which is what a decoder cannot do with less. The
// counter "ratio" is the decoder's time per frame over the floor's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "logging/LoggedFrame.h"
#include "packet/IpChecksum.h"
#include "packet/PktManager.h"

namespace {

std::string taggedIpv4Tcp() {
  std::string f(14 + 4 + 20 + 20, '\0');
  auto* b = reinterpret_cast<uint8_t*>(f.data());
  b[5] = 2;
  b[11] = 1;
  b[12] = 0x81;
  b[14] = 0x00;
  b[15] = 100;
  b[16] = 0x08;
  uint8_t* ip = b + 18;
  ip[0] = 0x45;
  ip[8] = 64;
  ip[9] = 6;
  ip[12] = 10;
  ip[15] = 1;
  ip[16] = 10;
  ip[19] = 2;
  const uint16_t sum = Mivo::IpChecksum::over(ip, 20).value();
  ip[10] = static_cast<uint8_t>(sum >> 8);
  ip[11] = static_cast<uint8_t>(sum);
  ip[22] = 0;
  ip[23] = 22;
  return f;
}

std::string ipv6Udp() {
  std::string f(14 + 40 + 8, '\0');
  auto* b = reinterpret_cast<uint8_t*>(f.data());
  b[5] = 2;
  b[11] = 1;
  b[12] = 0x86;
  b[13] = 0xdd;
  uint8_t* ip6 = b + 14;
  ip6[0] = 0x60;
  ip6[6] = 17;
  ip6[8] = 0x20;
  ip6[24] = 0x20;
  ip6[43] = 53;
  return f;
}

// The floor: the copy into the packet and the fields read at fixed offsets.
uint32_t flatRead(const Mivo::Pkt& pkt, size_t l3, bool ipv6) {
  const uint8_t* b = pkt.firstByte();
  uint32_t acc = b[0] ^ b[11] ^ b[12] ^ b[l3 - 2];
  acc ^= ipv6 ? b[l3 + 6] ^ b[l3 + 8] ^ b[l3 + 24] : b[l3 + 9] ^ b[l3 + 12] ^ b[l3 + 16];
  const size_t l4 = l3 + (ipv6 ? 40 : 20);
  return acc ^ b[l4 + 1] ^ b[l4 + 3];
}

// Nanoseconds per call of `f`, over a fixed number of calls.
template <class F>
double nanosPer(F f) {
  constexpr int kCalls = 200000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) f();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kCalls;
}

void BM_DecodeLoggedFrame(benchmark::State& state) {
  const bool ipv6 = state.range(0) != 0;
  const std::string frame = ipv6 ? ipv6Udp() : taggedIpv4Tcp();
  const size_t l3 = ipv6 ? 14 : 18;
  Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
  const double floor = nanosPer([&] {
    pkt->stringValueIs(frame);
    benchmark::DoNotOptimize(flatRead(*pkt, l3, ipv6));
  });
  for (auto _ : state) {
    pkt->stringValueIs(frame);
    const Vantor::LoggedFrame decoded = Vantor::decodeLoggedFrame(pkt);
    benchmark::DoNotOptimize(decoded.matchable);
  }
  const double decode = nanosPer([&] {
    pkt->stringValueIs(frame);
    benchmark::DoNotOptimize(Vantor::decodeLoggedFrame(pkt).matchable);
  });
  state.counters["floor_ns"] = floor;
  state.counters["ratio"] = decode / floor;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeLoggedFrame)->ArgName("ipv6")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
