// tellmark-read: prints a trace file as text, oldest record first.
//
//   tellmark-read FILE
//
// Exit status 0 when the whole file was read, 1 when it is damaged or cannot
// be read (the records before the damage are still printed), 2 on misuse.

#include <cstdio>

#include "tellmark/TraceFileReader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tellmark-read FILE\n");
    return 2;
  }
  Tellmark::TraceText text = Tellmark::readTraceFile(argv[1]);
  for (const std::string& line : text.lines) std::printf("%s\n", line.c_str());
  if (std::fflush(stdout) != 0) {
    std::perror("tellmark-read: writing output");
    return 1;
  }
  if (!text.ok()) {
    std::fprintf(stderr, "tellmark-read: %s: %s\n", argv[1], text.error.c_str());
    return 1;
  }
  return 0;
}
