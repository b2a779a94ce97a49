#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileWatcher.h"

namespace core {
class Document;
}

namespace app {

class HeldErrors;

// Watches the stub folder, the document's folder and the folders of every
// file the document names (images, models, stub files), and reads again
// what changed. A changed stub goes through the stub library, so only the
// passes built from it rebuild, and a broken one leaves their last working
// program in place; a changed document is loaded beside the playing one,
// which stays when the new one does not load. A changed named file loads
// the document again, which replaces the playing one unless the file
// brought new errors. The document's folder is the production's: the
// folder named files are read from while the reloader lives.
class FileReloader {
 public:
  struct Files {
    std::string shaderFolder;  // ends with "/"
    std::string document;
  };
  // What one look at the files did.
  struct Changes {
    bool any = false;
    bool documentLoaded = false;
  };

  FileReloader(const Files& files, HeldErrors& errors);
  ~FileReloader();
  FileReloader(const FileReloader&) = delete;
  FileReloader& operator=(const FileReloader&) = delete;

  Changes ReadChangedFiles();
  // False, with the reason logged, when the document does not load, or,
  // when `keepOnNewErrors`, loads with more errors than the playing one did.
  bool LoadDocument(bool keepOnNewErrors = false);
  core::Document* GetDocument() const { return document_.get(); }
  const Files& GetFiles() const { return files_; }
  // As the watcher names it: with "/" after it.
  const std::string& DocumentFolder() const { return documentFolder_; }

 private:
  void ReportMissingFolders();
  bool IsNamedFile(const std::string& path) const;
  void WatchNamedFiles();
  void ReloadStub(const std::string& path);
  // Builds every pass of the stubs whose files changed with their new texts
  // together (a rename in two stubs links only once both are saved). When
  // that logs an error, the stubs go back to the texts that built, so
  // passes built meanwhile (a document saved while a stub is broken) build
  // from those; the error is the triggering file's until it is read again.
  void TryChangedStubs(const std::string& triggeringPath);

  Files files_;
  std::string documentFolder_;
  HeldErrors& errors_;
  platform::FileWatcher watcher_;
  std::vector<std::string> missingFolders_;
  std::unique_ptr<core::Document> document_;
  // By stub name: the text of its file that has not built yet.
  std::map<std::string, std::string> untakenTexts_;
  // The files the playing document names, as the watcher names them, and
  // the folders watched for them.
  std::vector<std::string> namedPaths_;
  std::vector<std::string> watchedFolders_;
  // Errors its load logged: a reload for a named file that logs more keeps
  // it playing.
  uint64_t playingLoadErrors_ = 0;
};

// The folder of `path` as the watcher names it: as given, with "/" after
// it. A path may separate its folders with a backslash too, where the
// system does.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

}  // namespace app
