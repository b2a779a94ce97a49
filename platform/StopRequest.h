#pragma once

namespace platform {

// Takes over the requests to stop, SIGINT (Ctrl+C) and SIGTERM (a batch
// scheduler's cancel or time limit), from the default of ending the process
// at once and from SDL, which would only queue a quit event that nothing
// reads while a document loads or frames are captured. The player then
// stops in order at its next check.
void CatchStopRequests();

// The signal that asked the process to stop, or 0.
int StopRequested();

// The exit code of a process that stopped for `signal`: 130 for SIGINT,
// 143 for SIGTERM, as shells report a process the signal ended.
int StopExitCode(int signal);

// "SIGINT", "SIGTERM", or "a signal".
const char* StopSignalName(int signal);

}  // namespace platform
