#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A program started directly (no shell, so no argument is ever interpreted),
// fed through its standard input. A bare program name is looked up on the
// PATH alone, never in the working folder. What it prints goes to our
// standard error: our standard output carries only what was asked of us.
class ChildProcess {
 public:
  // Where what it prints goes: a tool asked only whether it starts has
  // nothing worth reading.
  enum class Output { kStandardError, kDiscarded };

  // Null when the program cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                             Output output = Output::kStandardError);
  ~ChildProcess();

  bool Write(const void* data, size_t bytes);
  // Closes its input and waits; the exit code, or -1.
  int Finish();
  // Ends it at once, without letting it finish what it has been given;
  // writes then fail. Safe while another thread writes; Finish still waits.
  void Kill();

 private:
  ChildProcess();
  // The process and the writing end of its input pipe.
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// How to get `program` (such as "ffprobe") onto the PATH on this system.
std::string InstallAdvice(const std::string& program);

}  // namespace platform
