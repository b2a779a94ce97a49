#pragma once

// Plays the production in the working directory: "demo.mp3", "loading.qmx",
// "demo.qmx" and the stubs under "engine/main/". Returns the exit code.
int RunPlayer();
