#pragma once

#include <string>

// Writes the included production: the loading screen and the demo, reading
// the engine's stub texts from `stubFolder` for the passes they customise.
std::string MakeLoadingDocument(const std::string& stubFolder);
std::string MakeDemoDocument(const std::string& stubFolder);
