#pragma once
// The one printable form of outside texts (names from the state file, packet
// fields, trace file contents) where they reach a line-oriented sink: the text
// trace, the log message sink, the trace file reader's output.
//
// Every control byte (0x00 to 0x1f and 0x7f) is written as "\xNN" with two
// lower-case hex digits, so a line feed becomes "\x0a" and can never start a
// line of its own. A backslash is doubled ("\\"), so a text that holds the
// four characters "\x0a" shows as "\\x0a" and cannot pass for an escaped
// byte. Every other byte, UTF-8 sequences included, is kept as it is.

#include <string>
#include <string_view>

namespace Zel {

void appendPrintable(std::string& to, std::string_view text);
std::string printableText(std::string_view text);

}  // namespace Zel
