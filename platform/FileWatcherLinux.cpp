#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/FileWatcher.h"

namespace platform {

namespace {

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// A watched folder that goes away or moves: its watch no longer tells about
// the path it was made for.
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// A link from a folder back to itself must not make the walk endless.
constexpr int kMaxDepth = 32;

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The folders and the files directly in `folder`.
void ListEntries(const std::string& folder, std::vector<std::string>* folders, std::vector<std::string>* files) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    bool isFile = entry->d_type == DT_REG;
    // Some file systems leave the type to be asked for.
    struct stat info;
    if (entry->d_type == DT_UNKNOWN && stat((folder + name).c_str(), &info) == 0) {
      isFolder = S_ISDIR(info.st_mode);
      isFile = S_ISREG(info.st_mode);
    }
    if (isFolder) folders->push_back(folder + name + "/");
    if (isFile && files) files->push_back(folder + name);
  }
  closedir(dir);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void AddOnce(std::vector<std::string>* changes, const std::string& path) {
  if (std::find(changes->begin(), changes->end(), path) == changes->end()) changes->push_back(path);
}

}  // namespace

struct FileWatcher::State {
  struct Watched {
    std::string folder;  // ends with "/"
    bool recursive;
  };
  // Watches `folder` and below; files already there go to `found`.
  bool AddWatches(const std::string& folder, bool recursive, std::vector<std::string>* found);
  // One notification: the watch it came from, what happened, and the name
  // of the entry (empty for the watched folder itself).
  void HandleEvent(int watch, uint32_t mask, const std::string& name, std::vector<std::string>* changes);
  void RenewLostRoots(std::vector<std::string>* changes);
  bool IsWatched(const std::string& folder) const;

  // The queue overflowed: which files changed is lost, so every file of
  // every watched folder counts as changed.
  void ReadAllAgain(std::vector<std::string>* changes);

  int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::map<int, Watched> watches;
  std::vector<Watched> roots;
  std::vector<std::string> overflowed;
};

FileWatcher::FileWatcher() : state_(std::make_unique<State>()) {}

FileWatcher::~FileWatcher() {
  if (state_->descriptor >= 0) close(state_->descriptor);
}

bool FileWatcher::Watch(const std::string& folder, bool recursive) {
  if (state_->descriptor < 0) return false;
  const std::string root = WithSlash(folder);
  state_->roots.push_back({root, recursive});
  return state_->AddWatches(root, recursive, nullptr);
}

bool FileWatcher::State::AddWatches(const std::string& folder, bool recursive, std::vector<std::string>* found) {
  std::vector<std::pair<std::string, int>> pending{{folder, 0}};
  bool watchedTop = false;
  while (!pending.empty()) {
    auto [path, depth] = pending.back();
    pending.pop_back();
    int wd = inotify_add_watch(descriptor, path.c_str(), kFileEvents | kFolderEvents | kSelfEvents);
    if (wd < 0) continue;
    watchedTop = watchedTop || depth == 0;
    watches[wd] = {path, recursive};
    std::vector<std::string> folders;
    ListEntries(path, &folders, found);
    if (!recursive || depth >= kMaxDepth) continue;
    for (const std::string& sub : folders) pending.emplace_back(sub, depth + 1);
  }
  return watchedTop;
}

std::vector<std::string> FileWatcher::TakeChanges() {
  std::vector<std::string> changes;
  const int descriptor = state_->descriptor;
  if (descriptor < 0) return changes;
  alignas(inotify_event) char buffer[16384];
  bool overflow = false;
  while (true) {
    ssize_t length = read(descriptor, buffer, sizeof buffer);
    if (length <= 0) break;
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      overflow = overflow || (event->mask & IN_Q_OVERFLOW);
      state_->HandleEvent(event->wd, event->mask, event->len ? std::string(event->name) : std::string(), &changes);
    }
  }
  if (overflow) state_->ReadAllAgain(&changes);
  state_->RenewLostRoots(&changes);
  return changes;
}

void FileWatcher::State::HandleEvent(int watch, uint32_t mask, const std::string& name,
                                     std::vector<std::string>* changes) {
  auto found = watches.find(watch);
  if (found == watches.end()) return;
  const Watched watched = found->second;
  if (mask & (kSelfEvents | IN_IGNORED)) {
    // The folders below went with it; their watches would name old paths.
    for (auto it = watches.begin(); it != watches.end();) {
      if (it->second.folder.rfind(watched.folder, 0) != 0) {
        ++it;
        continue;
      }
      inotify_rm_watch(descriptor, it->first);
      it = watches.erase(it);
    }
    return;
  }
  if (name.empty()) return;
  std::string path = watched.folder + name;
  if (mask & IN_ISDIR) {
    // Files can land in a new folder before its watch exists (mkdir -p and a
    // copy, cp -r, a moved folder): what is there already counts as new.
    if (watched.recursive && (mask & (IN_CREATE | IN_MOVED_TO))) {
      std::vector<std::string> files;
      AddWatches(path + "/", true, &files);
      for (const std::string& file : files) AddOnce(changes, file);
    }
    return;
  }
  if (mask & kFileEvents) AddOnce(changes, path);
}

void FileWatcher::State::ReadAllAgain(std::vector<std::string>* changes) {
  for (const auto& [watch, watched] : watches) {
    std::vector<std::string> folders, files;
    ListEntries(watched.folder, &folders, &files);
    for (const std::string& file : files) AddOnce(changes, file);
    if (std::find(overflowed.begin(), overflowed.end(), watched.folder) == overflowed.end()) {
      overflowed.push_back(watched.folder);
    }
  }
}

std::vector<std::string> FileWatcher::TakeOverflowedFolders() { return std::exchange(state_->overflowed, {}); }

bool FileWatcher::State::IsWatched(const std::string& folder) const {
  return std::any_of(watches.begin(), watches.end(), [&](const auto& entry) { return entry.second.folder == folder; });
}

std::vector<std::string> FileWatcher::MissingFolders() const {
  std::vector<std::string> missing;
  for (const State::Watched& root : state_->roots) {
    if (!state_->IsWatched(root.folder)) missing.push_back(root.folder);
  }
  return missing;
}

// A root that was deleted or moved away is watched again once a folder of
// its name is back, and everything in it counts as new.
void FileWatcher::State::RenewLostRoots(std::vector<std::string>* changes) {
  for (const Watched& root : roots) {
    if (IsWatched(root.folder) || !IsFolder(root.folder)) continue;
    std::vector<std::string> files;
    AddWatches(root.folder, root.recursive, &files);
    for (const std::string& file : files) AddOnce(changes, file);
  }
}

}  // namespace platform
