#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

// A walk over a large graph reads objects scattered through memory, most of
// them no longer in the cache. Asked for some steps ahead, the memory's
// answers arrive while the steps between are taken, instead of each read
// waiting for the one before.

// Steps ahead: enough for an answer to arrive while the ones between are
// taken, few enough that what arrives is not pushed out again first.
constexpr size_t kLookAhead = 8;

constexpr size_t kCacheLine = 64;

inline void AskMemoryFor(const void* address) { __builtin_prefetch(address); }

// Every cache line of the `bytes` from `start`: an object may straddle
// lines, and a read of its last field waits as long as one of its first.
inline void AskMemoryFor(const void* start, size_t bytes) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~uintptr_t{kCacheLine - 1};
  const uintptr_t last = reinterpret_cast<uintptr_t>(start) + bytes - 1;
  for (uintptr_t line = first; line <= last; line += kCacheLine) AskMemoryFor(reinterpret_cast<const void*>(line));
}

// Visits items 0 to count - 1 in order. `askFar(i)` runs two look-aheads
// before item i is visited and `askNear(i)` one before, for reads whose
// address is itself read from memory: the far ask brings what the near one
// follows.
template <class AskFar, class AskNear, class Visit>
void VisitLookingAhead(size_t count, AskFar askFar, AskNear askNear, Visit visit) {
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kLookAhead < count) askFar(i + 2 * kLookAhead);
    if (i + kLookAhead < count) askNear(i + kLookAhead);
    visit(i);
  }
}

// The same for reads three deep: `askFarthest(i)` runs three look-aheads
// before item i is visited and brings what `askFar(i)` follows, which brings
// what `askNear(i)` follows.
template <class AskFarthest, class AskFar, class AskNear, class Visit>
void VisitLookingAhead(size_t count, AskFarthest askFarthest, AskFar askFar, AskNear askNear, Visit visit) {
  for (size_t i = 0; i < count; ++i) {
    if (i + 3 * kLookAhead < count) askFarthest(i + 3 * kLookAhead);
    if (i + 2 * kLookAhead < count) askFar(i + 2 * kLookAhead);
    if (i + kLookAhead < count) askNear(i + kLookAhead);
    visit(i);
  }
}

}  // namespace core
