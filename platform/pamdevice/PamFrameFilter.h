#pragma once
// The test a packet-access device puts each frame of its interface to before
// it holds it for its reader, as a switch's CPU queue holds only the frames
// that hit a trapping rule.
//
// Given the device's interface, its direction and the frame as on the wire;
// true keeps the frame. Called on the activity loop's thread, once per frame
// the kernel delivers; it must not read past the frame's bytes.

#include <functional>
#include <string_view>

#include "mivo/IntfId.h"
#include "pamdevice/PamDirection.h"

namespace Mivo {

using PamFrameFilter =
    std::function<bool(const IntfId& intfId, PamDirection direction, std::string_view frame)>;

}  // namespace Mivo
