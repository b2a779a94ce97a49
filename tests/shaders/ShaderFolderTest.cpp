#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ScanShaderFolder, RegistersStubsByRelativePathAndLogsEverythingElse) {
  const fs::path root = MakeScratchFolder("shaders");
  fs::create_directories(root / "engine/main/post");
  std::ofstream(root / "engine/main/a.shader") << ":name \"a\"\n";
  std::ofstream(root / "engine/main/post/blur.shader", std::ios::binary) << ":name \"blur\"\n";
  std::ofstream(root / "engine/main/post/GLOW.SHADER") << "";
  std::ofstream(root / "engine/main/notes.txt") << "";
  // Named in UTF-8, as development mode names it after an edit.
  fs::create_directories(root / "engine/main" / fs::path(u8"n\u00f6\u00e9 dir"));
  std::ofstream(root / "engine/main" / fs::path(u8"n\u00f6\u00e9 dir/\u00fc.shader")) << ":name \"u\"\n";
  // Wine cannot make links; the loop is checked where they can be made.
  std::error_code noLinks;
  fs::create_directory_symlink(root / "engine/main", root / "engine/main/post/loop", noLinks);
  fs::path before = fs::current_path();
  fs::current_path(root);
  stubLibrary = new StubLibrary();
  LogCapture log;
  ScanShaderFolder(L"engine/main/");
  EXPECT_EQ(fs::current_path(), root);
  fs::current_path(before);
  EXPECT_TRUE(stubLibrary->HasStub("a"));
  EXPECT_TRUE(stubLibrary->HasStub("post/blur"));
  EXPECT_TRUE(stubLibrary->HasStub("n\xC3\xB6\xC3\xA9 dir/\xC3\xBC"));
  EXPECT_EQ(stubLibrary->GetStub("post/blur")->source.GetValue(), ":name \"blur\"\n");
  EXPECT_TRUE(log.Contains("[System::ReadFilesInFolder():41]: Cannot read folder: engine/main/post/GLOW.SHADER/"));
  EXPECT_TRUE(log.Contains("[System::ReadFilesInFolder():41]: Cannot read folder: engine/main/notes.txt/"));
  if (!noLinks) {
    EXPECT_TRUE(log.Contains("nest deeper than")) << "a link looping back ends the walk";
  }
  delete stubLibrary;
  stubLibrary = nullptr;
  fs::remove_all(root);
}

TEST(ScanShaderFolder, MissingFolderIsLogged) {
  stubLibrary = new StubLibrary();
  LogCapture log;
  ScanShaderFolder(L"/nonexistent/engine/main/");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{
                              "[System::ReadFilesInFolder():41]: Cannot read folder: /nonexistent/engine/main/"});
  delete stubLibrary;
  stubLibrary = nullptr;
}

}  // namespace
