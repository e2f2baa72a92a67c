#pragma once
// The standard input of a program run by NetnsCommand: the caller's whole
// text in a file that is complete before the program starts, read from its
// first byte.
//
// Where memory files can be made it is one, sealed (no write, no growing or
// shrinking, no further seals). Where they cannot (an older kernel, a
// seccomp filter that refuses memfd_create) it is an unlinked temporary file
// (O_TMPFILE, which no name can ever reach) holding the same whole text,
// handed over read-only. Either way the program finds all of the text from
// its first read, whatever becomes of the caller.

#include <string>

#include "netns/UniqueFd.h"

namespace Mivo {

enum class ToolInputKind {
  any,            // a sealed memory file, else the temporary file
  temporaryFile,  // the temporary file only: what runs where memfd_create is refused
};

// The input, positioned at its start; invalid, with `failure` set, when no
// file can be made to hold it.
UniqueFd toolInput(const std::string& text, ToolInputKind kind, std::string& failure);

}  // namespace Mivo
