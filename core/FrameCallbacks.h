#pragma once

#include <set>

#include "core/Delegate.h"

namespace core {

// Called once per played frame with the frame's beat time, before the movie
// draws. Registrants add themselves when created and erase themselves when
// destroyed; the frame loop only iterates.
using FrameCallback = Delegate<float>;
std::set<FrameCallback>& FrameCallbacks();

}  // namespace core
