#pragma once
// The process-wide loader of plug-ins (shared objects) and keeper of the
// context they are given.
//
// loadPlugins(kind, ...) opens, in name order, every "*.so" file of the
// folder <dir>/<kind>, where <dir> is the environment setting
// VANTOR_PLUGIN_DIR. No setting, no such folder or no such file: nothing is
// loaded, silently. A kind that is not one plain folder name (empty, ".",
// "..", or holding '/') loads nothing and is traced. A file that does not
// open is traced and skipped. A file already loaded is not loaded again.
// After opening a plug-in the loader calls its entry point, when it exports
// one: extern "C" void vantorPluginInit(Acl::PluginContext*, const char* kind,
// const char* arg1, const char* arg2, const char* arg3). Plug-ins stay loaded
// for the life of the process.
//
// contextIs holds a counted reference to the context until it is replaced, so
// the context outlives its creator's reference for as long as plug-ins may
// use it.

#include <cstddef>
#include <vector>

#include "acl/PluginContext.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/String8.h"

namespace Acl {

class DefaultPluginLoader {
 public:
  static constexpr const char* dirVariable = "VANTOR_PLUGIN_DIR";
  static constexpr const char* entryPoint = "vantorPluginInit";
  using EntryPoint = void (*)(PluginContext*, const char*, const char*, const char*, const char*);

  static DefaultPluginLoader& instance();

  PluginContext* context() const { return context_.ptr(); }
  void contextIs(PluginContext* context) { context_ = context; }

  // Loads the plug-ins of that kind; returns how many this call loaded.
  size_t loadPlugins(const Zel::String8& kind, const Zel::String8& arg1, const Zel::String8& arg2,
                     const Zel::String8& arg3 = "");
  // The files loaded so far, in load order.
  const std::vector<Zel::String8>& loaded() const { return loaded_; }

 private:
  DefaultPluginLoader() = default;
  bool loadOne(const Zel::String8& path, const Zel::String8& kind, const Zel::String8& arg1,
               const Zel::String8& arg2, const Zel::String8& arg3);

  Zel::Ptr<PluginContext> context_;
  std::vector<Zel::String8> loaded_;
  Zel::HashMap<Zel::String8, bool> loadedSet_;
};

}  // namespace Acl
