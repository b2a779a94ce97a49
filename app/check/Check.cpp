/*
 * Runs the production's checks by letting the log speak: the steps return no result, and whatever
 * they log as a warning or an error becomes a finding. A hidden window gives the OpenGL context,
 * an Engine on top of it loads and updates the stubs and documents, and Report prints what was
 * gathered. The collector must exist before the window and the engine, and the exit code is worked
 * out from its counts at the end.
 */
#include "app/check/Check.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/MusicFile.h"
#include "app/Options.h"
#include "app/check/DocumentLint.h"
#include "app/check/Findings.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "platform/Audio.h"
#include "platform/DebugOutput.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace shaders;

namespace app {

namespace {

constexpr const wchar_t* kShaderFolder = L"engine/main/";
constexpr int kCheckSize = 64;
constexpr int kFailure = 1;

// Each library stub once, so a stub no pass reads is checked too.
void AnalyseLibraryStubs() {
  for (StubNode* stub : stubLibrary->Stubs()) stub->Update();
}

void CheckMusic() {
  std::string reason;
  const std::string file = MusicFileName();
  if (platform::CanDecodeMusic(platform::PathFromUtf8(file).wstring(), &reason)) return;
  // With a file and no node in the scope, the finding carries the music's file name and leaves its
  // node fields empty.
  LogSubjectScope subject(InternFileName(file), nullptr);
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"Check::Music"), "%s; the production plays without music.",
                reason.c_str());
}

// The loading screen is only ever drawn at its first moment: its movie and
// tempo are not looked at.
void CheckDocument(const wchar_t* path, bool isProduction) {
  std::unique_ptr<Document> document(LoadDocumentFile(path));
  if (!document) return;
  // LintDocument reads slot values, so the update has to come before it.
  BringUpToDate(document.get());
  if (!isProduction) return;
  LintDocument(document.get());
  LogSubjectScope subject(nullptr, document.get());
  ReadTempo(document.get());  // says which tempo it plays at when it has no properties
}

void Report(const PlayerOptions& options, const FindingCollector& findings) {
  if (options.checkJson) {
    platform::WriteStandardOutput(FindingsJson(findings.Findings()));
  } else {
    std::string lines;
    for (const Finding& finding : findings.Findings()) lines += FindingLine(finding) + "\n";
    platform::WriteStandardOutput(lines);
  }
  platform::SayLine("check: %zu errors, %zu warnings", findings.Count(LogLevel::Error),
                    findings.Count(LogLevel::Warning));
}

}  // namespace

int RunCheck(const PlayerOptions& options) {
  FindingCollector findings;
  std::string error;
  std::unique_ptr<platform::Window> window =
      platform::Window::Create(platform::WindowOptions::Hidden(kCheckSize, kCheckSize), &error);
  if (!window) {
    // Logged and not printed directly, so that it becomes a finding, reported and counted like the
    // others.
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunCheck"), "Cannot make an OpenGL context to build shaders in: %s.",
                  error.c_str());
    Report(options, findings);
    return kFailure;
  }
  {
    // The block ends the engine before the report, so what it logs while closing is still
    // collected. The window outlives it, and the OpenGL context with it.
    Engine engine;
    if (engine.Start(kShaderFolder)) {
      AnalyseLibraryStubs();
      CheckMusic();
      CheckDocument(L"loading.qmx", false);
      CheckDocument(L"demo.qmx", true);
    }
  }
  Report(options, findings);
  // With 0 errors and 2 warnings this is false, or true under checkStrict; one error makes it true
  // either way.
  const bool failed =
      findings.Count(LogLevel::Error) > 0 || (options.checkStrict && findings.Count(LogLevel::Warning) > 0);
  return failed ? kFailure : 0;
}

}  // namespace app
