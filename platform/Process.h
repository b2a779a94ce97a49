#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A program started directly (no shell, so no argument is ever interpreted),
// fed through its standard input. A bare program name is looked up on the
// PATH alone, never in the working folder.
class ChildProcess {
 public:
  // Null when the program cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments);
  ~ChildProcess();

  bool Write(const void* data, size_t bytes);
  // Closes its input and waits; the exit code, or -1.
  int Finish();

 private:
  ChildProcess();
  // The process and the writing end of its input pipe.
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// How to get `program` (such as "ffprobe") onto the PATH on this system.
std::string InstallAdvice(const std::string& program);

}  // namespace platform
