#include <cstdlib>

// A library's own thread-local data lives in a block glibc allocates on
// first use; what it points to is reachable only through that block.
thread_local void* held = nullptr;

extern "C" void* HoldAnAllocation() {
  held = std::malloc(100);
  return &held;
}
