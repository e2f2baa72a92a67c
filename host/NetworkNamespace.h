#pragma once
// Which network namespace the host runs in, for the checks that keep a run
// from rewriting rule sets it was not meant to touch.
//
// A namespace is told by the device and inode of its file (/proc/<pid>/ns/net,
// /var/run/netns/<name>); names say nothing, as one namespace may have many.

#include <optional>
#include <string>

#include "mivo/NamespaceName.h"

namespace VantorHost {

// Whether the process runs in the initial network namespace, the machine's
// own, told by the network settings that namespace alone has; the same in any
// PID namespace. Where the kernel gives that namespace its fixed inode, the
// process's namespace file having it says so too, whatever the settings seem
// to show. None, with the reason in `why`, when that cannot be told (no
// network settings are visible, or they say another namespace while the
// inode says the initial one).
std::optional<bool> inInitialNetworkNamespace(std::string* why);

// A problem text when the named namespace is the one the process runs in
// (which is the default VRF's); empty otherwise, also when the namespace does
// not exist (applying there then fails on its own, with its message).
std::string ownNamespaceProblem(const Mivo::NamespaceName& ns);

}  // namespace VantorHost
