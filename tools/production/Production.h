#pragma once

#include <string>

// Writes the included productions, reading the engine's stub texts from
// `stubFolder` for the passes they customise. Lattice, whose pictures the
// tests hold still:
std::string MakeLoadingDocument(const std::string& stubFolder);
std::string MakeDemoDocument(const std::string& stubFolder);
// Spectrum, the showcase the player plays:
std::string MakeShowcaseLoadingDocument(const std::string& stubFolder);
std::string MakeShowcaseDocument(const std::string& stubFolder);
