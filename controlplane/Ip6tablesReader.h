#pragma once
// The packet counters of a VRF's IPv6 "filter" table, by chain and position;
// the same promises as IptablesReader, through the IPv6 requests.

#include "controlplane/IptablesReader.h"

namespace Vantor {

class Ip6tablesReader : public IptablesReader {
 public:
  bool updateCounters(int sockfd) override;
};

}  // namespace Vantor
