/*
 * Exercises System::ReadFile and System::ReadTextFile on real files in a scratch folder that is
 * made before each test and removed after it. Tests write raw bytes through the fixture, read them
 * back and compare the result. Where messages matter, a LogCapture is created before the read so
 * that it catches them. The text cases reuse the same fixture for a table that gives bytes in and
 * either text or an error out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/System.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace core;

namespace {

namespace fs = std::filesystem;

class SystemReadFile : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeScratchFolder("read_file"); }
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode keeps "\r\n" as two bytes on Windows too. The temporary stream ends with its
  // statement, which flushes and closes the file before the path is handed out for reading.
  std::wstring Write(const char* name, const std::string& bytes) {
    fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.wstring();
  }

  fs::path folder_;
};

TEST_F(SystemReadFile, ReturnsTheBytesFollowedByAZero) {
  // The explicit 5 is needed because the literal would otherwise be cut at its embedded NUL.
  std::string bytes("a\0b\r\n", 5);
  size_t length = 0;
  LogCapture log;
  auto buffer = System::ReadFile(Write("x.bin", bytes), &length);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(length, 5u);
  // Compares six bytes: the five of content and the terminator, which the reported length leaves
  // out.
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
  // Counts messages of every kind, so this one error also proves that no info line was logged.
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

#ifndef _WIN32
// Opening a pipe for reading would wait for a writer for ever.
TEST_F(SystemReadFile, APipeIsRefusedWithoutWaiting) {
  LogCapture log;
  ASSERT_EQ(mkfifo((folder_ / "demo.qmx").c_str(), 0600), 0);
  EXPECT_FALSE(System::ReadFile((folder_ / "demo.qmx").wstring()));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Cannot open file for read: "), std::string::npos) << log.Errors()[0];
}
#endif

struct TextCase {
  const char* name;
  std::string bytes;
  std::string text;   // as read
  // When set, the read must fail with this fragment in its single error, and text is not compared.
  const char* error;  // or null
};

class SystemReadTextFile : public SystemReadFile, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SystemReadTextFile, ReadsTheWholeTextWithoutAByteOrderMark) {
  LogCapture log;
  std::string text;
  const bool read = System::ReadTextFile(Write("demo.qmx", GetParam().bytes), &text);
  if (GetParam().error) {
    EXPECT_FALSE(read);
    ASSERT_EQ(log.Errors().size(), 1u) << log.All();
    EXPECT_NE(log.Errors()[0].find(GetParam().error), std::string::npos) << log.Errors()[0];
    return;
  }
  ASSERT_TRUE(read) << log.All();
  EXPECT_EQ(text, GetParam().text);
}

// Only a leading FF FE or FE FF makes a text refused: "{\0}\0" has no mark and comes back as its
// four bytes. Of two UTF-8 marks, six bytes, the last three remain.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemReadTextFile,
    ::testing::Values(TextCase{"Plain", "{}", "{}", nullptr},
                      TextCase{"NulBytesAreContent", std::string("{\0}\0", 4), std::string("{\0}\0", 4), nullptr},
                      TextCase{"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF{}", "{}", nullptr},
                      TextCase{"OnlyTheFirstMarkSkipped", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF", nullptr},
                      TextCase{"Utf16LittleEndian", std::string("\xFF\xFE{\0}\0", 6), "", "demo.qmx is UTF-16 text"},
                      TextCase{"Utf16BigEndian", std::string("\xFE\xFF\0{\0}", 6), "", "demo.qmx is UTF-16 text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
