#pragma once
// Where trace files go when TELLMARKDIR does not say: one fixed directory
// for runtime files, never the working directory.
//
// The rule: a process whose effective user is root uses kRootTraceDirectory
// ("/run/tellmark"); any other user uses kUserTraceDirectoryPrefix followed
// by the effective user id ("/tmp/tellmark-1000"). Either one is made on first
// use with mode 0700, and is used only when it is a real directory (not a
// link) owned by that user; one of that user's with a looser mode is set back
// to 0700.

#include <string>

namespace Tellmark {

inline constexpr const char* kRootTraceDirectory = "/run/tellmark";
inline constexpr const char* kUserTraceDirectoryPrefix = "/tmp/tellmark-";

// A fixed runtime directory of the process's effective user: `rootDirectory`
// for root, else `userPrefix` followed by the effective user id (it is not
// made here; preparePrivateDirectory makes it).
std::string effectiveUserDirectory(const char* rootDirectory, const char* userPrefix);

// The fixed directory for the process's effective user (it is not made here).
std::string defaultTraceDirectory();

// Makes `path` a directory of the effective user with mode 0700, if it is not
// one yet. Returns an empty text when the directory is fit for use, else why
// not: it cannot be made, is no directory, is a link, or belongs to another
// user.
std::string preparePrivateDirectory(const std::string& path);

}  // namespace Tellmark
