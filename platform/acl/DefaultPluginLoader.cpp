/*
 * Finds the shared objects of one plug-in kind, opens each at most once per path and hands it the
 * context and the caller's arguments. loadPlugins checks the kind, collects and sorts the paths,
 * then passes them one by one to loadOne, which opens, records and initialises a plug-in before
 * the next is opened. The context must be set with contextIs before loadPlugins, because entry
 * points receive whatever it holds at that moment.
 */
#include "acl/DefaultPluginLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "zel/TextForm.h"
#include "zel/Trace.h"

namespace Acl {

namespace {

// A kind names one folder below the plug-in folder and nothing else.
bool plainFolderName(std::string_view kind) {
  // A '/' or ".." would lead out of the plug-in folder, and an embedded NUL would cut the path
  // short once it is passed on as a C string.
  return !kind.empty() && kind != "." && kind != ".." && kind.find('/') == std::string_view::npos &&
         kind.find('\0') == std::string_view::npos;
}

bool isPluginFile(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  // The suffix must end the name, so "a.so" passes while "a.so.1", ".so" and hidden files do not.
  if (name.size() <= 3 || name.front() == '.' || !name.ends_with(".so")) return false;
  std::error_code ec;
  // Symbolic links are followed, so a link to a regular file counts; with the error code, a failed
  // query reads as false instead of throwing.
  return entry.is_regular_file(ec);
}

}  // namespace

DefaultPluginLoader& DefaultPluginLoader::instance() {
  // Never destroyed: plug-ins stay loaded and may use the context until the
  // process ends.
  static DefaultPluginLoader* loader = new DefaultPluginLoader;
  return *loader;
}

size_t DefaultPluginLoader::loadPlugins(const Zel::String8& kind, const Zel::String8& arg1,
                                        const Zel::String8& arg2, const Zel::String8& arg3) {
  const char* dir = std::getenv(dirVariable);
  if (!dir || !*dir) return 0;
  if (!plainFolderName(kind)) {
    ZEL_TRACE("Acl", 0, "DefaultPluginLoader", "refusing plug-in kind " << Zel::quoteText(kind));
    return 0;
  }
  const std::filesystem::path folder = std::filesystem::path(dir) / std::string(kind);
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return 0;  // no folder for this kind: nothing to load
  std::vector<Zel::String8> paths;
  for (const auto& entry : it) {
    if (isPluginFile(entry)) paths.emplace_back(entry.path().string());
  }
  // Directory iteration has no defined order; sorting makes the load order, and so the order of
  // entry point calls, repeatable.
  std::sort(paths.begin(), paths.end());
  size_t count = 0;
  for (const Zel::String8& path : paths) {
    if (loadOne(path, kind, arg1, arg2, arg3)) ++count;
  }
  return count;
}

bool DefaultPluginLoader::loadOne(const Zel::String8& path, const Zel::String8& kind,
                                  const Zel::String8& arg1, const Zel::String8& arg2,
                                  const Zel::String8& arg3) {
  // Only successful opens are recorded, so a file that failed earlier is tried again by a later
  // call.
  if (loadedSet_.contains(path)) return false;
  // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
  // keeps a plug-in's symbols from resolving references in objects loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    ZEL_TRACE("Acl", 0, "DefaultPluginLoader",
              "failed to load plug-in " << path << ": " << (error ? error : "unknown error"));
    return false;
  }
  // Recorded before the entry point runs, so an entry point that calls loadPlugins itself does not
  // start this file a second time.
  loadedSet_.insert_or_assign(path, true);
  loaded_.push_back(path);
  ZEL_TRACE("Acl", 1, "DefaultPluginLoader", "loaded plug-in " << path);
  // A plug-in without the entry point still counts as loaded.
  if (auto init = reinterpret_cast<EntryPoint>(dlsym(handle, entryPoint))) {
    init(context_.ptr(), kind.c_str(), arg1.c_str(), arg2.c_str(), arg3.c_str());
  }
  return true;
}

}  // namespace Acl
