#pragma once

namespace app {

struct PlayerOptions;

// Writes a self-contained copy of the production in the working folder
// into the folder `options.packFolder` names: both documents with every file
// an entry names embedded as the entry's own payload, the stubs under
// engine/main/ and the music. A player that reads nothing else plays it as
// it plays the original. 0 when written; 1, with each problem logged once
// and nothing left behind, when not.
int RunPack(const PlayerOptions& options);

}  // namespace app
