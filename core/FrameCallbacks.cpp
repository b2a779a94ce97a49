/*
 * Keeps one callback set, created on first call and never destroyed, so static constructors and
 * destructors can use it.
 */
#include "core/FrameCallbacks.h"

std::set<FrameCallback>& FrameCallbacks() {
  static std::set<FrameCallback>* const callbacks = new std::set<FrameCallback>();
  return *callbacks;
}
