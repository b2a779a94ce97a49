/*
 * Turns SIGINT and SIGTERM into a number that the program polls. The handler only stores the
 * signal, so a later one replaces an earlier one, and nothing here resets it to 0.
 */
#include "platform/StopRequest.h"

#include <SDL.h>

#include <csignal>

namespace platform {

namespace {

constexpr int kSignalExitBase = 128;
// A signal handler may portably write this type.
volatile std::sig_atomic_t requested = 0;

extern "C" void OnStopSignal(int signal) { requested = signal; }

}  // namespace

void CatchStopRequests() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

int StopRequested() { return requested; }

int StopExitCode(int signal) { return kSignalExitBase + signal; }

const char* StopSignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "a signal";
}

}  // namespace platform
