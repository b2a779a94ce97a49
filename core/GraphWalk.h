#pragma once

#include <cstdint>

// A fresh mark for one walk over the graph; nodes carrying it were seen.
inline uint32_t NextGraphWalkMark() {
  static uint32_t mark = 0;
  return ++mark;
}
