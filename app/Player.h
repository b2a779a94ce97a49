#pragma once

#include "app/Options.h"

namespace app {

// Plays the production in the working directory: "demo.mp3", "loading.qmx",
// "demo.qmx" and the stubs under "engine/main/"; or captures it to frames or
// a video. Returns the exit code.
int RunPlayer(const PlayerOptions& options);

}  // namespace app
