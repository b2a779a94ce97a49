#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/File.h"
#include "platform/FileWatcher.h"
#include "platform/Text.h"

namespace platform {

namespace {

constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
constexpr DWORD kBufferBytes = 64 * 1024;
// A link from a folder back to itself must not make the walk endless.
constexpr int kMaxDepth = 32;

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::wstring Wide(const std::string& path) { return FromUtf8(path); }

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void AddOnce(std::vector<std::string>* list, const std::string& path) {
  if (std::find(list->begin(), list->end(), path) == list->end()) list->push_back(path);
}

// Windows tells of every write, not of the file's close: a file another
// program still holds open for writing is reported once it lets go.
bool IsBeingWritten(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

// Which folder a path names now: a moved-away root keeps its handle, so the
// path is compared with the handle's folder.
bool SameFolder(HANDLE handle, const std::string& path) {
  HANDLE other = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION mine, theirs;
  bool same = GetFileInformationByHandle(handle, &mine) && GetFileInformationByHandle(other, &theirs) &&
              mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
              mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
  CloseHandle(other);
  return same;
}

// One folder with its outstanding request for changes. Each folder has its
// own: Wine does not tell of changes below the folders a watch of a whole
// tree found when it began.
class FolderWatch {
 public:
  explicit FolderWatch(std::string folder) : folder_(std::move(folder)), buffer_(kBufferBytes / sizeof(DWORD)) {}
  ~FolderWatch() { Close(); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  const std::string& Folder() const { return folder_; }
  bool IsOpen() const { return directory_ != INVALID_HANDLE_VALUE; }
  // More changed than the buffer held since the last call: which files did
  // is lost, so every file of the folder counts as changed.
  bool TakeOverflow() { return std::exchange(overflowed_, false); }

  bool Open() {
    directory_ =
        CreateFileW(Wide(folder_).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory_ == INVALID_HANDLE_VALUE) return false;
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped_.hEvent || !Request()) {
      Close();
      return false;
    }
    return true;
  }

  // Paths of the files written or moved in since the last call, and of the
  // folders that arrived. Closes itself when its folder is gone or was
  // replaced.
  void Poll(std::vector<std::string>* files, std::vector<std::string>* folders) {
    // The wait, even of no time, lets the system finish the request: Wine
    // completes it only then.
    while (IsOpen() && WaitForSingleObject(overlapped_.hEvent, 0) == WAIT_OBJECT_0) {
      DWORD bytes = 0;
      if (!GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) break;
        if (error != ERROR_NOTIFY_ENUM_DIR) {
          Close();
          break;
        }
        bytes = 0;
      }
      if (bytes == 0) overflowed_ = true;
      Read(bytes, files, folders);
      if (!Request()) Close();
    }
    if (IsOpen() && !SameFolder(directory_, folder_)) Close();
  }

 private:
  bool Request() {
    ResetEvent(overlapped_.hEvent);
    return ReadDirectoryChangesW(directory_, buffer_.data(), kBufferBytes, FALSE, kNotifyFilter, nullptr, &overlapped_,
                                 nullptr);
  }

  void Close() {
    if (directory_ != INVALID_HANDLE_VALUE) {
      DWORD bytes = 0;
      if (CancelIoEx(directory_, &overlapped_) || GetLastError() != ERROR_NOT_FOUND) {
        GetOverlappedResult(directory_, &overlapped_, &bytes, TRUE);
      }
      CloseHandle(directory_);
      directory_ = INVALID_HANDLE_VALUE;
    }
    if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
    overlapped_.hEvent = nullptr;
  }

  void Read(DWORD bytes, std::vector<std::string>* files, std::vector<std::string>* folders) {
    const auto* at = reinterpret_cast<const char*>(buffer_.data());
    while (bytes > 0) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      const DWORD action = entry->Action;
      if (action == FILE_ACTION_ADDED || action == FILE_ACTION_MODIFIED || action == FILE_ACTION_RENAMED_NEW_NAME) {
        const std::string path = folder_ + ToUtf8(std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)));
        if (!IsFolder(path)) {
          AddOnce(files, path);
        } else if (action != FILE_ACTION_MODIFIED) {
          AddOnce(folders, path + "/");
        }
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }

  std::string folder_;  // ends with "/"
  bool overflowed_ = false;
  HANDLE directory_ = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped_ = {};
  std::vector<DWORD> buffer_;  // DWORD-aligned, as the call requires
};

}  // namespace

struct FileWatcher::State {
  struct Root {
    std::string folder;  // ends with "/"
    bool recursive;
  };
  // Watches `folder` and, when `recursive`, the folders below; files already
  // there go to `found`. False when `folder` itself cannot be watched.
  bool AddWatches(const std::string& folder, bool recursive, std::vector<std::string>* found);
  bool IsWatched(const std::string& folder) const;
  bool IsRecursive(const std::string& folder) const;

  std::vector<Root> roots;
  std::vector<std::unique_ptr<FolderWatch>> watches;
  // Written files whose writer has not let go yet, in the order they came.
  std::vector<std::string> pending;
  std::vector<std::string> overflowed;
};

namespace {

// The files directly in `folder`, for a watch that lost count.
void ListFiles(const std::string& folder, std::vector<std::string>* files) {
  std::vector<std::wstring> names;
  if (!ListFolder(Wide(folder), L"*", &names)) return;
  for (const std::wstring& name : names) {
    const std::string path = folder + ToUtf8(name);
    if (!IsFolder(path)) AddOnce(files, path);
  }
}

}  // namespace

bool FileWatcher::State::AddWatches(const std::string& folder, bool recursive, std::vector<std::string>* found) {
  std::vector<std::pair<std::string, int>> folders{{folder, 0}};
  bool watchedTop = false;
  while (!folders.empty()) {
    auto [path, depth] = folders.back();
    folders.pop_back();
    if (IsWatched(path)) continue;
    auto watch = std::make_unique<FolderWatch>(path);
    if (!watch->Open()) continue;
    watchedTop = watchedTop || depth == 0;
    watches.push_back(std::move(watch));
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Wide(path + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string name = ToUtf8(entry.cFileName);
      if (name == "." || name == "..") continue;
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (found) AddOnce(found, path + name);
      } else if (recursive && depth < kMaxDepth) {
        folders.emplace_back(path + name + "/", depth + 1);
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  return watchedTop;
}

bool FileWatcher::State::IsWatched(const std::string& folder) const {
  return std::any_of(watches.begin(), watches.end(),
                     [&](const auto& watch) { return watch->IsOpen() && watch->Folder() == folder; });
}

// A folder lies in a recursive root's tree.
bool FileWatcher::State::IsRecursive(const std::string& folder) const {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const Root& root) { return root.recursive && folder.rfind(root.folder, 0) == 0; });
}

FileWatcher::FileWatcher() : state_(std::make_unique<State>()) {}

FileWatcher::~FileWatcher() = default;

bool FileWatcher::Watch(const std::string& folder, bool recursive) {
  const std::string root = WithSlash(folder);
  state_->roots.push_back({root, recursive});
  return state_->AddWatches(root, recursive, nullptr);
}

std::vector<std::string> FileWatcher::TakeChanges() {
  State& state = *state_;
  std::vector<std::string> changes, newFolders;
  for (const auto& watch : state.watches) {
    watch->Poll(&state.pending, &newFolders);
    if (!watch->TakeOverflow()) continue;
    AddOnce(&state.overflowed, watch->Folder());
    ListFiles(watch->Folder(), &state.pending);
  }
  // A folder that went away takes the watches below it along; their paths
  // would name what is not there. One still there is watched again below,
  // everything in it counting as new.
  std::vector<std::string> lost;
  for (const auto& watch : state.watches) {
    if (!watch->IsOpen()) lost.push_back(watch->Folder());
  }
  std::erase_if(state.watches, [&](const auto& watch) {
    return std::any_of(lost.begin(), lost.end(),
                       [&](const std::string& folder) { return watch->Folder().rfind(folder, 0) == 0; });
  });
  // Files can land in a new folder before we hear of it (a copied or moved
  // folder): what is there already counts as new.
  for (const std::string& folder : newFolders) {
    if (state.IsRecursive(folder)) state.AddWatches(folder, true, &changes);
  }
  for (const std::string& folder : lost) {
    if (state.IsRecursive(folder) && IsFolder(folder)) state.AddWatches(folder, true, &changes);
  }
  // A root that was deleted or moved away is watched again once a folder of
  // its name is back, and everything in it counts as new.
  for (const State::Root& root : state.roots) {
    if (!state.IsWatched(root.folder) && IsFolder(root.folder)) state.AddWatches(root.folder, root.recursive, &changes);
  }
  std::vector<std::string> stillOpen;
  for (const std::string& path : state.pending) {
    if (IsBeingWritten(path)) {
      stillOpen.push_back(path);
    } else {
      AddOnce(&changes, path);
    }
  }
  state.pending = std::move(stillOpen);
  return changes;
}

std::vector<std::string> FileWatcher::TakeOverflowedFolders() { return std::exchange(state_->overflowed, {}); }

std::vector<std::string> FileWatcher::MissingFolders() const {
  std::vector<std::string> missing;
  for (const State::Root& root : state_->roots) {
    if (!state_->IsWatched(root.folder)) missing.push_back(root.folder);
  }
  return missing;
}

}  // namespace platform
