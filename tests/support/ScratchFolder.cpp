#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kAttempts = 100;

std::string RandomSuffix() {
  // The clock as well, where the random device is not random (older MinGW).
  static std::mt19937_64 pick(std::random_device{}() ^
                              static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(pick()));
  return text;
}

}  // namespace

fs::path MakeScratchFolder(const std::string& prefix) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    fs::path folder = fs::temp_directory_path() / (prefix + "_" + RandomSuffix());
    // Creating is the check: it fails for a name that is already taken.
    if (fs::create_directory(folder)) return folder;
  }
  throw std::runtime_error("no new scratch folder for " + prefix);
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
