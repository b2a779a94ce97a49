#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/System.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

class SystemReadFile : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeScratchFolder("read_file"); }
  void TearDown() override { fs::remove_all(folder_); }

  std::wstring Write(const char* name, const std::string& bytes) {
    fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.wstring();
  }

  fs::path folder_;
};

TEST_F(SystemReadFile, ReturnsTheBytesFollowedByAZero) {
  std::string bytes("a\0b\r\n", 5);
  size_t length = 0;
  LogCapture log;
  auto buffer = System::ReadFile(Write("x.bin", bytes), &length);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::string(buffer.get(), 6), bytes + '\0');
  EXPECT_TRUE(log.Contains("[System::ReadFile():27]: Reading file done: "));
}

TEST_F(SystemReadFile, EmptyFileGivesASingleZeroByte) {
  auto buffer = System::ReadFile(Write("empty", ""));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(SystemReadFile, MissingFileLogsOneErrorAndNoInfo) {
  LogCapture log;
  std::wstring path = (folder_ / "missing.qmx").wstring();
  EXPECT_FALSE(System::ReadFile(path));
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Errors()[0],
            "[System::ReadFile():9]: Cannot open file for read: " + (folder_ / "missing.qmx").string());
}

TEST_F(SystemReadFile, FolderCannotBeOpenedForRead) {
  LogCapture log;
  std::filesystem::create_directory(folder_ / "x.shader");
  EXPECT_FALSE(System::ReadFile((folder_ / "x.shader").wstring()));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Cannot open file for read: "), std::string::npos) << log.Errors()[0];
}

}  // namespace
