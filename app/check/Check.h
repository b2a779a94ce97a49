#pragma once

namespace app {

struct PlayerOptions;

// Reads the production in the working folder as playing it would, without
// playing it: both documents, every stub, the music; brings every node up
// to date and builds every pass. Prints every problem found, one a line (or
// as JSON), and a count. 0 without errors, 1 with errors (or, strictly,
// with warnings).
int RunCheck(const PlayerOptions& options);

}  // namespace app
