/*
 * Lays out scratch folders on disk, runs ScanShaderFolder on them and checks which files become
 * stubs and what is logged. The scan adds to the global stubLibrary, so each test installs a new
 * library first, then deletes it and resets the pointer. A stub is named by its path below the
 * scanned folder, with forward slashes and no extension. The tests for pipes and for names that
 * are not UTF-8 are built only off Windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/Text.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace core;
using namespace shaders;

namespace {

namespace fs = std::filesystem;

TEST(ScanShaderFolder, RegistersStubsByRelativePathAndSkipsEverythingElse) {
  const fs::path root = MakeScratchFolder("shaders");
  fs::create_directories(root / "engine/main/post");
  std::ofstream(root / "engine/main/a.shader") << ":name \"a\"\n";
  // Binary mode keeps Windows from writing "\r\n", since the stored source is compared byte for
  // byte below.
  std::ofstream(root / "engine/main/post/blur.shader", std::ios::binary) << ":name \"blur\"\n";
  std::ofstream(root / "engine/main/post/GLOW.SHADER") << "";
  std::ofstream(root / "engine/main/README.txt") << "";
  std::ofstream(root / "engine/main/uber.shader~") << "";
  // Named in UTF-8, as development mode names it after an edit.
  fs::create_directories(root / "engine/main" / fs::path(u8"n\u00f6\u00e9 dir"));
  std::ofstream(root / "engine/main" / fs::path(u8"n\u00f6\u00e9 dir/\u00fc.shader")) << ":name \"u\"\n";
  // Two links back to their own folder would make 2^32 paths. Wine cannot
  // make links; they are checked where they can be made.
  std::error_code noLinks;
  // A relative link target is resolved from the link's own folder, so "." makes post/a and post/b
  // lead back to post.
  fs::create_directory_symlink(".", root / "engine/main/post/a", noLinks);
  fs::create_directory_symlink(".", root / "engine/main/post/b", noLinks);
  // The scan is given a relative path, so the working directory has to be the scratch root while
  // it runs. The check after the scan shows that the scan left it alone.
  fs::path before = fs::current_path();
  fs::current_path(root);
  stubLibrary = new StubLibrary();
  LogCapture log;
  ScanShaderFolder(L"engine/main/");
  EXPECT_EQ(fs::current_path(), root);
  fs::current_path(before);
  EXPECT_TRUE(stubLibrary->HasStub("a"));
  EXPECT_TRUE(stubLibrary->HasStub("post/blur"));
  // Library names are UTF-8 on each platform: C3 B6, C3 A9 and C3 BC are the three accented
  // letters of the path created above.
  EXPECT_TRUE(stubLibrary->HasStub("n\xC3\xB6\xC3\xA9 dir/\xC3\xBC"));
  EXPECT_EQ(stubLibrary->GetStub("post/blur")->source.GetValue(), ":name \"blur\"\n");
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_TRUE(log.Warnings().empty()) << log.All();
  if (!noLinks) {
    EXPECT_TRUE(log.Contains("engine/main/post/a/ leads to a folder read already; skipped."));
    EXPECT_TRUE(log.Contains("engine/main/post/b/ leads to a folder read already; skipped."));
  }
  delete stubLibrary;
  stubLibrary = nullptr;
  fs::remove_all(root);
}

#ifndef _WIN32
// A pipe named like a stub would wait for a writer for ever.
TEST(ScanShaderFolder, SkipsAPipeNamedLikeAStubWithAWarning) {
  const fs::path root = MakeScratchFolder("shaders-pipe");
  fs::create_directories(root / "main");
  ASSERT_EQ(mkfifo((root / "main/x.shader").c_str(), 0600), 0);
  // A normal stub beside the pipe shows that the scan carries on after skipping an entry.
  std::ofstream(root / "main/y.shader") << ":name \"y\"\n";
  stubLibrary = new StubLibrary();
  LogCapture log;
  // The scan takes a wide string, so the path goes through UTF-8 first, and the closing slash is
  // added by hand.
  ScanShaderFolder(platform::FromUtf8(platform::Utf8FromPath(root / "main")) + L"/");
  EXPECT_TRUE(stubLibrary->HasStub("y"));
  EXPECT_FALSE(stubLibrary->HasStub("x"));
  // This has to be an ASSERT, because the next line reads element 0.
  ASSERT_EQ(log.Warnings().size(), 1u) << log.All();
  EXPECT_NE(log.Warnings()[0].find("x.shader is not a regular file; skipped."), std::string::npos);
  delete stubLibrary;
  stubLibrary = nullptr;
  fs::remove_all(root);
}

// Linux names are bytes: a stub in a folder whose name is no UTF-8 is read
// where it is.
TEST(ScanShaderFolder, ReadsAFolderWhoseNameIsNotUtf8) {
  const fs::path root = MakeScratchFolder("shaders-bytes");
  // E9 followed by a slash is not a valid UTF-8 sequence. The byte must survive the conversion to
  // a wide string and back, both to open the file and to name the stub.
  fs::create_directories(root / "main/caf\xE9");
  std::ofstream(root / "main/caf\xE9/z.shader") << ":name \"z\"\n";
  stubLibrary = new StubLibrary();
  LogCapture log;
  ScanShaderFolder(platform::FromUtf8(platform::Utf8FromPath(root / "main")) + L"/");
  EXPECT_TRUE(stubLibrary->HasStub("caf\xE9/z")) << log.All();
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete stubLibrary;
  stubLibrary = nullptr;
  fs::remove_all(root);
}
#endif

// A missing folder gives exactly one error, which repeats the path as it was passed, and no
// exception.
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
