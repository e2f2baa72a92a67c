/*
 * Escapes text byte by byte, appending to a string the caller owns.
 */
#include "zel/PrintableText.h"

namespace Zel {

void appendPrintable(std::string& to, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes would otherwise compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
      // The array has no terminator, hence the size.
      to.append(escaped, sizeof escaped);
    } else if (c == '\\') {
      to += "\\\\";
    } else {
      to += c;
    }
  }
}

std::string printableText(std::string_view text) {
  std::string out;
  // A lower bound: escapes lengthen the result.
  out.reserve(text.size());
  appendPrintable(out, text);
  return out;
}

}  // namespace Zel
