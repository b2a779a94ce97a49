/*
 * Keeps the playing document and the shader stubs in step with their files on disk.
 * ReadChangedFiles sorts the watcher's paths: stubs are rebuilt at once, while the document and
 * the files it names set flags that lead to one LoadDocument after the loop. What worked before is
 * held until the new text or document has been tried, and the logger's error count helps decide
 * which stays. HeldErrors is told the file first, so errors are filed under it. A successful load
 * renews the named paths that later changes are matched against.
 */
#include "app/dev/FileReloader.h"

#include <algorithm>

#include "app/Engine.h"
#include "app/dev/HeldErrors.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "core/ProductionFile.h"
#include "core/System.h"
#include "platform/Text.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace shaders;

namespace app {

namespace {

constexpr const char* kStubExtension = ".shader";

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first: for a shorter text the subtraction would wrap around and compare
  // would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::string folder = platform::Utf8FromPath(platform::PathFromUtf8(path).parent_path());
  // "data/demo.xml" gives "data/", and a bare "demo.xml" gives "./", so a file name can be
  // appended to the result directly.
  return folder.empty() ? "./" : folder + "/";
}

std::string FileNameOf(const std::string& path) {
  return platform::Utf8FromPath(platform::PathFromUtf8(path).filename());
}

FileReloader::FileReloader(const Files& files, HeldErrors& errors)
    : files_(files), documentFolder_(FolderOf(files.document)), errors_(errors) {
  ProductionFile::SetFolder(platform::PathFromUtf8(documentFolder_));
  // Entered here so that WatchNamedFiles does not watch it a second time for files beside the
  // document.
  watchedFolders_.push_back(documentFolder_);
  if (!watcher_.Watch(files_.shaderFolder, true) || !watcher_.Watch(documentFolder_, false)) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::FileReloader"),
                  "Cannot watch %s and %s; files are not reloaded.", files_.shaderFolder.c_str(),
                  documentFolder_.c_str());
  }
}

FileReloader::~FileReloader() { ProductionFile::SetFolder({}); }

FileReloader::Changes FileReloader::ReadChangedFiles() {
  Changes changes;
  const std::vector<std::string> paths = watcher_.TakeChanges();
  for (const std::string& folder : watcher_.TakeOverflowedFolders()) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::ReadChangedFiles"),
                  "More changed at once in %s than could be told apart; every file there is read again.",
                  folder.c_str());
  }
  ReportMissingFolders();
  // However many of its files a save touched, the document loads once.
  bool documentChanged = false, namedFileChanged = false;
  for (const std::string& path : paths) {
    // The stub test comes first, so a stub in the shader folder goes through the library and does
    // not load the document, even if the document names it.
    if (path.rfind(files_.shaderFolder, 0) == 0 && EndsWith(path, kStubExtension)) {
      ReloadStub(path);
      changes.any = true;
    } else if (platform::SameFileName(FolderOf(path), documentFolder_) &&
               platform::SameFileName(FileNameOf(path), FileNameOf(files_.document))) {
      documentChanged = true;
    } else if (IsNamedFile(path)) {
      Logger::Print(LogLevel::Info, LOG_PREFIX(L"FileReloader::ReadChangedFiles"), "%s changed.", path.c_str());
      namedFileChanged = true;
    }
  }
  if (documentChanged || namedFileChanged) {
    // An edit of the document itself is taken even with new errors; when only named files changed,
    // new errors keep the playing one.
    changes.documentLoaded = LoadDocument(!documentChanged);
    // Set even when the load failed; documentLoaded tells whether the document was replaced.
    changes.any = true;
  }
  return changes;
}

bool FileReloader::IsNamedFile(const std::string& path) const {
  return std::any_of(namedPaths_.begin(), namedPaths_.end(), [&](const std::string& named) {
    return platform::SameFileName(FolderOf(path), FolderOf(named)) &&
           platform::SameFileName(FileNameOf(path), FileNameOf(named));
  });
}

// Each folder once: a file named again after a reload may be in a new one.
void FileReloader::WatchNamedFiles() {
  // Names the new document no longer has stop causing reloads, though their folders stay watched.
  namedPaths_.clear();
  if (!document_) return;
  for (const std::string& name : document_->GetNamedFiles()) {
    const std::string path = documentFolder_ + name;
    namedPaths_.push_back(path);
    const std::string folder = FolderOf(path);
    if (std::find(watchedFolders_.begin(), watchedFolders_.end(), folder) != watchedFolders_.end()) continue;
    // Entered before the watch is tried, so a folder that cannot be watched is warned of once and
    // not after each load.
    watchedFolders_.push_back(folder);
    if (!watcher_.Watch(folder, false)) {
      Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::WatchNamedFiles"),
                    "Cannot watch %s; its files are not reloaded.", folder.c_str());
    }
  }
}

// A watched folder that was deleted or moved away cannot tell of edits until
// it is back; said once each way.
void FileReloader::ReportMissingFolders() {
  std::vector<std::string> missing = watcher_.MissingFolders();
  // Called on each look at the files, so an unchanged list must stay silent. Otherwise the two
  // loops log the differences: from {a} to {b}, b is gone and a is back.
  if (missing == missingFolders_) return;
  for (const std::string& folder : missing) {
    if (std::find(missingFolders_.begin(), missingFolders_.end(), folder) != missingFolders_.end()) continue;
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::ReportMissingFolders"),
                  "%s is gone; its files are read again once it is back.", folder.c_str());
  }
  for (const std::string& folder : missingFolders_) {
    if (std::find(missing.begin(), missing.end(), folder) != missing.end()) continue;
    Logger::Print(LogLevel::Info, LOG_PREFIX(L"FileReloader::ReportMissingFolders"), "%s is back and read again.",
                  folder.c_str());
  }
  missingFolders_ = std::move(missing);
}

void FileReloader::ReloadStub(const std::string& path) {
  std::string text;
  if (!System::ReadTextFile(platform::FromUtf8(path), &text) || !stubLibrary) return;
  // For "shaders/blur.shader" in "shaders/" this is 19 - 8 - 7 = 4, the length of "blur". A
  // subfolder stays part of the name.
  const size_t nameLength = path.size() - files_.shaderFolder.size() - std::string(kStubExtension).size();
  const std::string name = path.substr(files_.shaderFolder.size(), nameLength);
  Logger::Print(LogLevel::Info, LOG_PREFIX(L"FileReloader::ReloadStub"), "Stub \"%s\" changed.", name.c_str());
  // A later save of the same stub replaces its waiting text; the other waiting stubs are tried
  // again along with it.
  untakenTexts_[name] = std::move(text);
  TryChangedStubs(path);
}

void FileReloader::TryChangedStubs(const std::string& triggeringPath) {
  std::map<std::string, std::string> builtTexts;
  for (const auto& [name, text] : untakenTexts_) {
    // Copied before AddStub below puts the new texts in, since these are what a failed build goes
    // back to.
    if (stubLibrary->HasStub(name)) builtTexts[name] = *stubLibrary->GetStub(name)->source.DefaultNode().GetValue();
    errors_.ReadingAgain(files_.shaderFolder + name + kStubExtension);
  }
  // Must come after the loop, which leaves the last stub's file as the current one; errors from
  // the build belong to the file just saved.
  errors_.ReadingAgain(triggeringPath);
  const uint64_t errorsBefore = Logger::ErrorCount();
  // All texts go in before the first rebuild, so that stubs that depend on each other's edits are
  // built together.
  for (const auto& [name, text] : untakenTexts_) stubLibrary->AddStub(name, text);
  // Every pass built from the stubs rebuilds now, not when it next draws: a
  // pass that had not drawn since a good edit would otherwise fall back on
  // its first program after a broken one.
  for (const auto& entry : untakenTexts_) stubLibrary->RebuildPassesOf(entry.first);
  if (Logger::ErrorCount() == errorsBefore) {
    untakenTexts_.clear();
    return;
  }
  // untakenTexts_ is kept on this path: the next save of a stub tries these texts again with it.
  for (const auto& [name, text] : builtTexts) {
    stubLibrary->AddStub(name, text);
    stubLibrary->RebuildPassesOf(name);
  }
}

bool FileReloader::LoadDocument(bool keepOnNewErrors) {
  errors_.ReadingAgain(files_.document);
  const uint64_t errorsBefore = Logger::ErrorCount();
  std::unique_ptr<Document> loaded(LoadDocumentFile(platform::FromUtf8(files_.document).c_str()));
  if (!loaded) {
    // The loader has logged why; that stays the error on screen.
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::LoadDocument"),
                  "%s did not load; the playing document stays.", files_.document.c_str());
    // The named paths and the error count still describe the playing document, so they stay as
    // they are.
    return false;
  }
  // Done before the errors are counted, so that those it logs weigh in the decision too.
  BringUpToDate(loaded.get());
  const uint64_t loadErrors = Logger::ErrorCount() - errorsBefore;
  // If the playing document loaded with 1 error, a reload with 1 is taken and one with 2 is
  // dropped. With no document playing, there is nothing to keep and the new one is taken.
  if (keepOnNewErrors && document_ && loadErrors > playingLoadErrors_) {
    // A file saved half-way, or broken, must not take its texture or model
    // from the picture; its error stays on screen until it is fixed.
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"FileReloader::LoadDocument"),
                  "A file %s names did not read; the playing document stays.", files_.document.c_str());
    return false;
  }
  playingLoadErrors_ = loadErrors;
  // The former document is destroyed here, so pointers from an earlier GetDocument are no longer
  // valid.
  document_ = std::move(loaded);
  WatchNamedFiles();
  return true;
}

}  // namespace app
