#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments in UTF-8, the program's name first. Windows hands
// main() its arguments in the system's code page, so there they are read
// from the UTF-16 command line instead. Call it first: on Windows it also
// connects the console the player was started from.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A Windows command line split into arguments as Windows programs split it,
// but for one case: a quoted argument that ends in a backslash before its
// closing quote ("C:\x y\"), as PowerShell and a completed folder name
// pass it, keeps the backslash and ends there, where the usual rules would
// read a literal quote and take every option after it into the argument.
// No argument of ours holds a quote.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

}  // namespace platform
