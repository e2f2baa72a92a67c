#pragma once
// The frame filter the host gives its packet-access devices, so that each
// holds only the frames a logged rule of its interface's ACLs can match, as
// a switch's CPU queue does.
//
// The test is the loaded system library's own (registered under
// "Vantor::LoggedFrameFilter"), over the store's ACL configuration and
// interface bindings, looked up the first time a frame is tested once both
// are in the store (a reload changes them in place). Without the library's
// test the result is empty: devices then hold every frame.

#include "pamdevice/PamFrameFilter.h"
#include "statefile/StatePaths.h"
#include "zel/Ptr.h"
#include "zorbel/EntityManager.h"

namespace VantorHost {

Mivo::PamFrameFilter loggedFrameFilter(const Zel::Ptr<Zorbel::EntityManager>& store,
                                       const StateFile::StatePaths& paths);

}  // namespace VantorHost
