#pragma once
// Clean-up of the trace files that earlier processes of the same name left,
// so that restarts cannot fill a disk.
//
// A trace file name with one "%d" (the process id) stands for a family of
// files: "Acl-%d.tmk" for "Acl-1234.tmk", "Acl-77.tmk", ... . In a directory,
// the family's files whose process is gone are stale; the kKeptStaleTraceFiles
// most recently written of them are kept (the traces of the last crashes),
// the older ones removed. A file is removed only when all of this holds:
//  - its name is exactly the family's: the text before and after "%d" with
//    a process id (decimal digits, no leading zero) in between;
//  - it is a regular file (a link, directory or other entry stays);
//  - the process of that id is not the calling one and does not exist
//    (kill with signal 0 says so; a process of another user counts as alive).
// A name without "%d", or with more than one, is no family: nothing is
// removed. Failures to read the directory or remove a file are traced
// ("Acl" level 0) and otherwise ignored.

#include <cstddef>
#include <string>

namespace Tellmark {

inline constexpr size_t kKeptStaleTraceFiles = 4;

void removeStaleTraceFiles(const std::string& directory, const std::string& nameTemplate);

}  // namespace Tellmark
