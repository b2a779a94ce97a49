/*
 * Keeps one process-wide callback set, never destroyed, so late destructors can still erase
 * themselves.
 */
#include "core/FrameCallbacks.h"

namespace core {

std::set<FrameCallback>& FrameCallbacks() {
  static std::set<FrameCallback>* const callbacks = new std::set<FrameCallback>();
  return *callbacks;
}

}  // namespace core
