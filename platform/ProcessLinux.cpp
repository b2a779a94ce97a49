/*
 * Runs a program with posix_spawnp and feeds it through a pipe whose writing end stays here. Start
 * makes the pipe and the process, Write pushes bytes in, and Finish closes the pipe so the program
 * sees the end of its input, then reaps it. The destructor calls Finish, so dropping the object
 * can block until the program exits.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Process.h"

extern char** environ;

namespace platform {

struct ChildProcess::Handles {
  pid_t pid = -1;
  int input = -1;
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments, Output output) {
  if (arguments.empty()) return nullptr;
  // A reader that quits early must not kill us with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  // An open copy of the writing end in the child would keep it from ever seeing the end of its
  // input.
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  if (output == Output::kDiscarded) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With no reader left here, writes fail once the child is gone instead of filling the pipe and
  // blocking.
  close(pipeEnds[0]);
  if (result != 0) {
    close(pipeEnds[1]);
    return nullptr;
  }
  std::unique_ptr<ChildProcess> process(new ChildProcess());
  process->handles_->pid = pid;
  process->handles_->input = pipeEnds[1];
  return process;
}

ChildProcess::~ChildProcess() { Finish(); }

bool ChildProcess::Write(const void* data, size_t bytes) {
  const int input = handles_->input;
  const char* p = static_cast<const char*>(data);
  while (bytes > 0 && input >= 0) {
    // A write may take only part: if 4096 of 10000 bytes go, the next pass offers the other 5904.
    ssize_t written = write(input, p, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    bytes -= static_cast<size_t>(written);
  }
  return input >= 0;
}

int ChildProcess::Finish() {
  Handles& handles = *handles_;
  if (handles.input >= 0) {
    close(handles.input);
    handles.input = -1;
  }
  if (handles.pid < 0) return -1;
  int status = 0;
  while (waitpid(handles.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A second Finish, such as the destructor's, then returns -1 without waiting on a number the
  // system may have reused.
  handles.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
  // The check matters because kill with -1 would signal every process we may signal. The pid is
  // kept for Finish to reap.
  if (handles_->pid >= 0) kill(handles_->pid, SIGKILL);
}

std::string InstallAdvice(const std::string& program) {
  return "install it (apt-get install ffmpeg, which brings " + program + ") or put " + program + " on the PATH";
}

}  // namespace platform
