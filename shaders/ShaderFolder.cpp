#include "shaders/ShaderFolder.h"

#include <memory>
#include <vector>

#include "core/Logger.h"
#include "core/System.h"
#include "platform/Text.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

namespace {

const std::wstring kStubExtension = L".shader";
// Deeper trees only come from links that loop back into the folder.
constexpr int kMaxFolderDepth = 32;

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// In UTF-8, as development mode names a stub it reads again after an edit.
std::string StubName(const std::wstring& entry, size_t rootLength) {
  const size_t end = entry.size() - kStubExtension.size();
  return platform::ToUtf8(entry.substr(rootLength, end - rootLength));
}

void ScanFolder(const std::wstring& folder, size_t rootLength, int depth) {
  if (depth > kMaxFolderDepth) {
    Logger::PrintW(LogLevel::Error, LOG_PREFIX(L"ScanShaderFolder"),
                   L"Shader folders nest deeper than %d levels; %s is skipped.", kMaxFolderDepth, folder.c_str());
    return;
  }
  std::vector<std::wstring> entries;
  System::ReadFilesInFolder(folder, L"*", entries);
  for (const std::wstring& entry : entries) {
    if (entry.back() == L'.') continue;
    if (!EndsWith(entry, kStubExtension)) {
      ScanFolder(entry + L"/", rootLength, depth + 1);
      continue;
    }
    std::unique_ptr<char[]> buffer = System::ReadFile(entry);
    if (!buffer) continue;
    std::string text(buffer.get());
    buffer.reset();
    if (!stubLibrary) continue;
    const std::string name = StubName(entry, rootLength);
    stubLibrary->AddStub(name, text);
    // Its messages name the file to open.
    stubLibrary->GetStub(name)->SetFile(InternFileName(platform::ToUtf8(entry)));
  }
}

}  // namespace

void ScanShaderFolder(const std::wstring& folder) { ScanFolder(folder, folder.size(), 0); }
