#pragma once

#include <map>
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
  // including folders made later. False when it cannot be watched.
  bool Watch(const std::string& folder, bool recursive);
  // "folder/name" of each file finished since the last call, once each, in
  // the order they finished.
  std::vector<std::string> TakeChanges();

 private:
  struct Watched {
    std::string folder;  // ends with "/"
    bool recursive;
  };
  int descriptor_ = -1;
  std::map<int, Watched> watched_;
};

}  // namespace platform
