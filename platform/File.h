#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Opens a file for binary reading; null on failure, and for anything but
// a regular file (a folder, or a pipe, which would wait for a writer).
FILE* OpenFileForRead(const std::wstring& path);

// Opens (creates or empties) a file for binary writing; null on failure.
FILE* OpenFileForWrite(const std::wstring& path);

// The names in `folder` that match the shell pattern ("*" and "?"), in the order the file
// system gives them, "." and ".." included. False when it cannot be read.
// The working directory is left alone.
bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names);

// What a path names, links followed.
enum class EntryKind { kMissing, kFolder, kFile, kOther };
EntryKind KindOf(const std::wstring& path);

// One name for a folder however it is reached (through links, or "..");
// empty when it cannot be told.
std::wstring CanonicalFolder(const std::wstring& path);

// The folder the running program's file is in; empty when unknown.
std::filesystem::path ExecutableFolder();

// Where the player keeps what a user chose (the setup's choices), made if
// missing: %APPDATA%\demo-player on Windows, $XDG_CONFIG_HOME/demo-player
// (~/.config/demo-player when unset) elsewhere. Empty when there is none.
std::filesystem::path ConfigFolder();

}  // namespace platform
