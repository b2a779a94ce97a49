#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Opens a file for binary reading; null on failure.
FILE* OpenFileForRead(const std::wstring& path);

// Opens (creates or empties) a file for binary writing; null on failure.
FILE* OpenFileForWrite(const std::wstring& path);

// The names in `folder` that match the shell pattern ("*" and "?"), in the order the file
// system gives them, "." and ".." included. False when it cannot be read.
// The working directory is left alone.
bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names);

// The folder the running program's file is in; empty when unknown.
std::filesystem::path ExecutableFolder();

}  // namespace platform
