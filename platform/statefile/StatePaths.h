#pragma once
// The state-database paths a state file describes, for one cell.
//
// The cell-local paths are "cell/<cell>/<path>"; the kernel network
// information of a namespace is at "kni/ns/<namespace>/status".

#include <optional>
#include <string>
#include <string_view>

#include "mivo/NamespaceName.h"
#include "zel/String8.h"

namespace StateFile {

class StatePaths {
 public:
  explicit StatePaths(int cell);

  // Read by the agent, taken from the file.
  const Zel::String8 aclConfig{"acl/config"};
  const Zel::String8 intfConfig{"acl/intf/config/all"};
  const Zel::String8 logging{"logging/config"};
  const Zel::String8 allIntfStatus{"interface/status/all"};
  const Zel::String8 ethIntfStatus{"interface/status/eth/intf"};
  const Zel::String8 ipStatus{"ip/status"};
  const Zel::String8 redundancy{"redundancy/status"};
  const Zel::String8 statusDp;
  const Zel::String8 localIntfStatus;
  const Zel::String8 vrfStatusLocal;
  // Written by the agent: created empty, never written by the loader.
  const Zel::String8 aclStatusAll{"acl/status/all"};
  const Zel::String8 statusCp;

  static Zel::String8 kernelNetInfo(const Mivo::NamespaceName& ns);
  // The namespace text of a "kni/ns/<namespace>/status" path; none for any
  // other path.
  static std::optional<std::string> kernelNetInfoNamespace(std::string_view path);
};

}  // namespace StateFile
