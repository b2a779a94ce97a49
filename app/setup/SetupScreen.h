#pragma once

#include <string>

namespace app {

struct PlayerOptions;

// The setup a party machine's user meets before the show, in a window of
// the player's own, drawn with its own context and typeface: the monitor,
// full screen or a window and its size, waiting for the display, the
// picture's shape, smooth edges and looping. The choices made last time
// (kept in the user's configuration folder) are where it starts.
//
// True, with the choices in `options` and remembered, when the user asked
// to play; false when they quit, or when the setup could not be shown
// (which is logged).
bool RunSetup(PlayerOptions* options);

// The file the setup remembers its choices in; empty when there is no
// configuration folder.
std::string SetupFile();

}  // namespace app
