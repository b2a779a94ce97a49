// Loads a library with thread-local data and has glibc allocate its block
// where LeakSanitizer misread such blocks at exit: 16 bytes into a page,
// as the OpenGL driver's LLVM got now and then. The run passes when the
// exit-time leak check neither crashes nor reports the allocation held in
// the block.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kMisreadOffset = 16;
// The sanitizer's allocator hands out a 16-byte request in a 32-byte chunk,
// from the same run of chunks as the library's block.
constexpr size_t kBlockSize = 16;
constexpr uintptr_t kChunkStride = 32;
constexpr int kMostChunks = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* module = dlopen(argv[1], RTLD_NOW);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  auto hold = reinterpret_cast<void* (*)()>(dlsym(module, "HoldAnAllocation"));
  // Take chunks until the next one in line starts 16 bytes into a page.
  std::vector<void*> taken;
  taken.reserve(kMostChunks);
  uintptr_t last = 0;
  for (int i = 0; i < kMostChunks; ++i) {
    void* chunk = std::malloc(kBlockSize);
    taken.push_back(chunk);
    const auto address = reinterpret_cast<uintptr_t>(chunk);
    const bool inLine = last && address - last == kChunkStride;
    last = address;
    if (inLine && (address + kChunkStride) % kPage == kMisreadOffset) break;
  }
  const auto block = reinterpret_cast<uintptr_t>(hold());
  for (void* chunk : taken) std::free(chunk);
  if (block % kPage != kMisreadOffset) {
    std::fprintf(stderr, "the block landed at %#zx, not where it was misread: the allocator changed\n",
                 static_cast<size_t>(block));
    return 1;
  }
  return 0;
}
