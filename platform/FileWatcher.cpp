/*
 * Reports finished files in watched folders through one non-blocking inotify descriptor. Watch
 * registers a folder, and its subfolders if asked, and records each watch number with its path in
 * watched_. TakeChanges drains the queued events, turns watch numbers back into paths through that
 * map, and calls Watch again for folders that appear under a recursive one.
 */
#include "platform/FileWatcher.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

namespace {

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// IN_ONLYDIR is no event: it makes adding a watch fail when the path is not a folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// A link from a folder back to itself must not make the walk endless.
constexpr int kMaxDepth = 32;

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> folders;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return folders;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    // Some file systems leave the type to be asked for.
    struct stat info;
    // stat follows links, but an entry typed as a link never gets here and is not walked into.
    if (entry->d_type == DT_UNKNOWN) isFolder = stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (isFolder) folders.push_back(folder + name + "/");
  }
  closedir(dir);
  return folders;
}

}  // namespace

FileWatcher::FileWatcher() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool FileWatcher::Watch(const std::string& folder, bool recursive) {
  if (descriptor_ < 0) return false;
  std::vector<std::pair<std::string, int>> pending{{WithSlash(folder), 0}};
  bool watchedRoot = false;
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back destroys the element.
    auto [path, depth] = pending.back();
    pending.pop_back();
    int wd = inotify_add_watch(descriptor_, path.c_str(), kFileEvents | kFolderEvents);
    if (wd < 0) continue;
    watchedRoot = watchedRoot || depth == 0;
    // inotify returns the same number for a folder already watched, so a repeated Watch replaces
    // its path and `recursive` flag.
    watched_[wd] = {path, recursive};
    // A folder at depth 32 is still watched; only its subfolders are left out.
    if (!recursive || depth >= kMaxDepth) continue;
    for (const std::string& sub : SubFolders(path)) pending.emplace_back(sub, depth + 1);
  }
  return watchedRoot;
}

std::vector<std::string> FileWatcher::TakeChanges() {
  std::vector<std::string> changes;
  if (descriptor_ < 0) return changes;
  alignas(inotify_event) char buffer[16384];
  while (true) {
    ssize_t length = read(descriptor_, buffer, sizeof buffer);
    // An empty queue makes the non-blocking read return -1, the usual way out.
    if (length <= 0) break;
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // `len` counts the name with its null padding, so this lands on the next event.
      at += sizeof(inotify_event) + event->len;
      auto found = watched_.find(event->wd);
      if (found == watched_.end() || event->len == 0) continue;
      const Watched watched = found->second;
      std::string path = watched.folder + event->name;
      if (event->mask & IN_ISDIR) {
        if (watched.recursive && (event->mask & (IN_CREATE | IN_MOVED_TO))) Watch(path, true);
        continue;
      }
      if (!(event->mask & kFileEvents)) continue;
      if (std::find(changes.begin(), changes.end(), path) == changes.end()) changes.push_back(path);
    }
  }
  return changes;
}

}  // namespace platform
