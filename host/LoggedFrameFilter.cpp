/*
 * Wraps the registered frame test in one that creates it late: the registry is asked at once
 * whether the type exists, but the test itself is made on the first frame that finds both
 * configurations in the store.
 */
#include "LoggedFrameFilter.h"

#include <memory>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "zel/TypeRegistry.h"

namespace VantorHost {

namespace {

constexpr const char* kFilterType = "Vantor::LoggedFrameFilter";

}  // namespace

Mivo::PamFrameFilter loggedFrameFilter(const Zel::Ptr<Zorbel::EntityManager>& store,
                                       const StateFile::StatePaths& paths) {
  // Asked once, at the call: a type registered later does not change an empty result already
  // returned.
  if (!Zel::typeRegistry()
           .hasFactory<Mivo::PamFrameFilter, Zel::PtrConst<Acl::Config>,
                       Zel::PtrConst<Acl::IntfConfig>>(Zel::Name(kFilterType))) {
    return Mivo::PamFrameFilter();
  }
  // Held by shared pointer so that copies of the returned filter use one test, and so that the
  // lambda, whose captures are const, can still fill it in.
  auto test = std::make_shared<Mivo::PamFrameFilter>();
  return [store, aclPath = paths.aclConfig, intfPath = paths.intfConfig, test](
             const Mivo::IntfId& intf, Mivo::PamDirection direction, std::string_view frame) {
    if (!*test) {
      auto config = Zel::ptr_cast<const Acl::Config>(store->getEntity(aclPath));
      auto intfConfig = Zel::ptr_cast<const Acl::IntfConfig>(store->getEntity(intfPath));
      // Nothing is logged without both.
      if (!config || !intfConfig) return false;
      *test =
          Zel::typeRegistry()
              .create<Mivo::PamFrameFilter, Zel::PtrConst<Acl::Config>,
                      Zel::PtrConst<Acl::IntfConfig>>(Zel::Name(kFilterType), config, intfConfig);
    }
    return (*test)(intf, direction, frame);
  };
}

}  // namespace VantorHost
