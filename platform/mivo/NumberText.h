#pragma once
// Strict unsigned number texts, shared by the value parsers of this library.
//
// A decimal text is one or more digits 0-9 and nothing else: no sign, no
// blank, no prefix. A hexadecimal text is "0x" or "0X" followed by one or more
// hex digits. A value above the caller's maximum is refused, and so is any
// text that would overflow on the way.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Mivo {

// True when the text is one or more decimal digits.
bool isDecimalDigits(std::string_view text);

std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max);

// Hexadecimal digits without a prefix.
std::optional<uint64_t> parseHex(std::string_view text, uint64_t max);

// Decimal, or hexadecimal with the "0x"/"0X" prefix.
std::optional<uint64_t> parseDecimalOrHex(std::string_view text, uint64_t max);

}  // namespace Mivo
