// DecodeMusic on any file, from its start and after a seek: whichever of
// the decoders takes it never reads or writes outside its buffers, and
// never hands out more than was asked for.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("music-fuzz-" + std::to_string(getpid()));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::vector<uint8_t> out(16384);
  for (uint64_t from : {uint64_t{0}, uint64_t{1000}}) {
    std::string reason;
    if (platform::DecodeMusic(path.wstring(), 44100, from, out.data(), out.size(), &reason) > out.size()) {
      __builtin_trap();
    }
  }
  return 0;
}
