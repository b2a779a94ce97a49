#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Opens a file for binary reading; null on failure.
FILE* OpenFileForRead(const std::wstring& path);

}  // namespace platform
