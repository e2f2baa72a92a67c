#include "agent/PhysicalHardwareProbe.h"

#include <fstream>
#include <string>

namespace Vantor {

Zel::String8 probePhysicalHardware(const Zel::String8& cmdlinePath) {
  std::ifstream in(cmdlinePath);
  if (!in) return {};
  static const std::string kKey = "platform=";
  std::string word;
  // operator>> cuts at every white-space character, so a last word followed by
  // the file's line feed compares without it.
  while (in >> word) {
    const size_t at = word.find(kKey);
    if (at != std::string::npos) return Zel::String8(word.substr(at + kKey.size()));
  }
  return {};
}

}  // namespace Vantor
