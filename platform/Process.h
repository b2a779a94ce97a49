#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A program started directly (no shell, so no argument is ever interpreted),
// fed through its standard input.
class ChildProcess {
 public:
  // Null when the program cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments);
  ~ChildProcess();

  bool Write(const void* data, size_t bytes);
  // Closes its input and waits; the exit code, or -1.
  int Finish();

 private:
  ChildProcess() = default;
  int pid_ = -1;
  int input_ = -1;
};

}  // namespace platform
