#include "platform/Clock.h"

#include <SDL.h>

namespace platform {

uint32_t Milliseconds() {
  if (!SDL_WasInit(SDL_INIT_TIMER)) SDL_InitSubSystem(SDL_INIT_TIMER);
  return SDL_GetTicks();
}

}  // namespace platform
