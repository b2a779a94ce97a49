#pragma once

#include <cstdint>

namespace core {

// A fresh mark for one walk over the graph; nodes carrying it were seen.
inline uint32_t NextGraphWalkMark() {
  static uint32_t mark = 0;
  return ++mark;
}

}  // namespace core
