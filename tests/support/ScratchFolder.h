#pragma once

#include <filesystem>
#include <string>

// Makes a new, empty folder under the system's temporary folder and returns
// it; the caller removes it. The name is never one that exists already: a
// run that was killed leaves its folders behind, and a later test process
// that happens to get the same process id must not start inside them.
std::filesystem::path MakeScratchFolder(const std::string& prefix);

// A file's bytes whole; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
