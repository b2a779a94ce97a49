#include "platform/Clock.h"

#include <SDL.h>

namespace platform {

// SDL's tick count starts itself; starting the timer subsystem would only
// add a thread that nobody ends before the process exits.
uint32_t Milliseconds() { return SDL_GetTicks(); }

}  // namespace platform
