#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace core {

// The files a production's documents name (a texture's image, a mesh's
// model, a stub's source). A name is relative to the production's folder,
// with '/' between its parts, and may not lead out of it: the document may
// come from anyone, and what it names is opened on the viewer's machine.
namespace ProductionFile {

// The folder names are relative to; the working folder until one is set.
void SetFolder(const std::filesystem::path& folder);
std::filesystem::path Folder();

// Why `name` is refused before anything is opened (absolute, a drive, a
// ".." step, a device, a backslash, a control character); empty when it is
// a name a production may use.
std::string RefusalOf(const std::string& name);

// The largest file read whole.
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

// Reads the named file whole into `bytes`. On failure the reason (refused,
// missing, leading outside through a link, unreadable, too large) is put
// in `reason`, and nothing is logged: the caller names what wanted it.
bool Read(const std::string& name, std::vector<uint8_t>* bytes, std::string* reason);

// The path of `name` inside the folder, when it is one Read would open;
// empty with the reason otherwise.
std::filesystem::path Resolve(const std::string& name, std::string* reason);

// `name`'s folder part with its trailing '/', or "" for a name without one.
std::string FolderOf(const std::string& name);

}  // namespace ProductionFile

}  // namespace core
