#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeScratchFolder("child_process"); }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(folder_);
  }
  std::string Output() const {
    std::ifstream in(folder_ / "echo.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path before_ = fs::current_path();
  fs::path folder_;
};

// No shell stands between: blanks, quotes, backslashes, shell syntax and
// UTF-8 arrive as they were given, on Windows through its quoting rules.
TEST_F(ChildProcessTest, ArgumentsAndInputArriveAsTheyWereGiven) {
  const std::vector<std::string> given = {
      "plain", "two words",  "", "quote\"inside", "trailing\\", "back\\\\\"slash\\", "$HOME; echo no > x",
      "*",     "caf\xC3\xA9"};
  std::vector<std::string> command = {ARGUMENT_ECHO, (folder_ / "echo.txt").string()};
  command.insert(command.end(), given.begin(), given.end());
  auto process = platform::ChildProcess::Start(command);
  ASSERT_TRUE(process);
  EXPECT_TRUE(process->Write("frames", 6));
  // The echo program reads its input to the end before it exits, so Finish must also close that
  // input.
  EXPECT_EQ(process->Finish(), 0);
  std::string expected;
  // Lengths count bytes: the empty argument gives "0:" and the accented word, four letters long,
  // "5:" and its text.
  for (const std::string& argument : given) expected += std::to_string(argument.size()) + ":" + argument + "\n";
  expected += "input 6:frames\n";
  EXPECT_EQ(Output(), expected);
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

// A production folder must not bring its own program of the name.
TEST_F(ChildProcessTest, ABareNameIsNotLookedUpInTheWorkingFolder) {
  const fs::path echo(ARGUMENT_ECHO);
  const std::string name = "argument_echo_copy";
  // The extension is kept so that the copy can still be run where programs need one.
  fs::copy_file(echo, folder_ / (name + echo.extension().string()));
  // The copy is made executable, so a refused start comes from the lookup and not from its
  // permissions.
  fs::permissions(folder_ / (name + echo.extension().string()), fs::perms::owner_all);
  fs::current_path(folder_);
  EXPECT_FALSE(platform::ChildProcess::Start({name, (folder_ / "echo.txt").string()}));
  EXPECT_FALSE(fs::exists(folder_ / "echo.txt"));
}

// Windows installers write folders with blanks into the PATH in quotes,
// which the system's own search drops; a semicolon inside them is part of
// the folder's name.
TEST_F(ChildProcessTest, ABareNameIsFoundInAQuotedPathEntry) {
  const fs::path echo(ARGUMENT_ECHO);
  const fs::path tools = folder_ / "ffmpeg 7;x" / "bin";
  fs::create_directories(tools);
  const std::string name = "argument_echo_on_path";
  fs::copy_file(echo, tools / (name + echo.extension().string()));
  fs::permissions(tools / (name + echo.extension().string()), fs::perms::owner_all);
  const char* old = std::getenv("PATH");
  const std::string before = old ? old : "";
#ifdef _WIN32
  const char separator = ';';
#else
  const char separator = ':';
#endif
  const std::string entry = "\"" + tools.string() + "\"";
  const std::string path = "C:\\nowhere" + std::string(1, separator) + entry;
#ifdef _WIN32
  _putenv_s("PATH", path.c_str());
  auto process = platform::ChildProcess::Start({name, (folder_ / "echo.txt").string(), "found"});
  _putenv_s("PATH", before.c_str());
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Finish(), 0);
  EXPECT_EQ(Output(), "5:found\ninput 0:\n");
#else
  // A POSIX PATH has no quoting: the quoted entry names no folder.
  setenv("PATH", path.c_str(), 1);
  auto process = platform::ChildProcess::Start({name, (folder_ / "echo.txt").string(), "found"});
  setenv("PATH", before.c_str(), 1);
  EXPECT_FALSE(process);
#endif
}

}  // namespace
