#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments in UTF-8, the program's name first. Windows hands
// main() its arguments in the system's code page, so there they are read
// from the UTF-16 command line instead. Call it first: on Windows it also
// connects the console the player was started from.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
