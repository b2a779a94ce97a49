#include "shaders/ShaderFolder.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/System.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;

namespace shaders {

namespace {

const std::wstring kStubExtension = L".shader";
// Deeper trees only come from links that loop back into the folder.
constexpr int kMaxFolderDepth = 32;

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// In UTF-8, as development mode names a stub it reads again after an edit.
std::string StubName(const std::wstring& entry, size_t rootLength) {
  // With the root "data/" (5 characters) and the entry "data/post/blur.shader" (21), end is 14 and
  // the 9 characters from 5 give "post/blur".
  const size_t end = entry.size() - kStubExtension.size();
  return platform::ToUtf8(entry.substr(rootLength, end - rootLength));
}

// Every folder is read once, however many links lead to it: two links
// back to their own folder would otherwise make a tree of 2^32 paths.
struct FolderScan {
  size_t rootLength;
  std::set<std::wstring> foldersRead;
};

void ScanFolder(const std::wstring& folder, FolderScan& scan, int depth) {
  if (depth > kMaxFolderDepth) {
    Logger::PrintW(LogLevel::Error, LOG_PREFIX(L"ScanShaderFolder"),
                   L"Shader folders nest deeper than %d levels; %s is skipped.", kMaxFolderDepth, folder.c_str());
    return;
  }
  const std::wstring canonical = platform::CanonicalFolder(folder);
  if (!canonical.empty() && !scan.foldersRead.insert(canonical).second) {
    Logger::PrintW(LogLevel::Info, LOG_PREFIX(L"ScanShaderFolder"), L"%s leads to a folder read already; skipped.",
                   folder.c_str());
    return;
  }
  std::vector<std::wstring> entries;
  System::ReadFilesInFolder(folder, L"*", entries);
  for (const std::wstring& entry : entries) {
    if (entry.back() == L'.') continue;
    const platform::EntryKind kind = platform::KindOf(entry);
    if (kind == platform::EntryKind::kFolder) {
      ScanFolder(entry + L"/", scan, depth + 1);
      continue;
    }
    // Notes, backups and the like sit beside stubs.
    if (!EndsWith(entry, kStubExtension)) continue;
    if (kind != platform::EntryKind::kFile) {
      Logger::PrintW(LogLevel::Warning, LOG_PREFIX(L"ScanShaderFolder"), L"%s is not a regular file; skipped.",
                     entry.c_str());
      continue;
    }
    std::string text;
    if (!System::ReadTextFile(entry, &text) || !stubLibrary) continue;
    const std::string name = StubName(entry, scan.rootLength);
    stubLibrary->AddStub(name, text);
    // Its messages name the file to open.
    stubLibrary->GetStub(name)->SetFile(InternFileName(platform::ToUtf8(entry)));
  }
}

}  // namespace

void ScanShaderFolder(const std::wstring& folder) {
  FolderScan scan{folder.size(), {}};
  ScanFolder(folder, scan, 0);
}

}  // namespace shaders
