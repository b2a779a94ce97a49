#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Tells which files in watched folders were written or moved in, without
// blocking: editors save in place or write a copy and rename it, and both
// must count.
class FileWatcher {
 public:
  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Watches `folder` and, when `recursive`, every folder below it,
  // including folders made later and `folder` itself when it is replaced.
  // False when it cannot be watched now.
  bool Watch(const std::string& folder, bool recursive);
  // "folder/name" of each file finished since the last call, once each, in
  // the order they finished.
  std::vector<std::string> TakeChanges();
  // The watched folders that are gone now (deleted or moved away), as of
  // the last TakeChanges; they are watched again once they are back.
  std::vector<std::string> MissingFolders() const;
  // Watched folders where more changed at once than the system could tell
  // one by one, since the last call: every file in them was among the
  // changes of TakeChanges, as if all were new.
  std::vector<std::string> TakeOverflowedFolders();

 private:
  // inotify on Linux, ReadDirectoryChangesW on Windows.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
