/*
 * Checks which file names a production may use and how its files are read. RefusalOf judges a name
 * by its text alone and returns the reason for refusing it, or an empty string when the name is
 * allowed; Read opens a name inside the folder given to SetFolder and returns the bytes or a
 * reason. The name tests need no files, while the reading tests build a scratch folder for each
 * test. Reasons that end in varying detail are compared by their beginning only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ProductionFile.h"
#include "tests/support/ScratchFolder.h"

using namespace core;

namespace {

namespace fs = std::filesystem;

// A production folder holding "textures/wood.png" (3 bytes), beside a
// "secret" file outside it, and links leading out and in.
class ProductionFileTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeScratchFolder("production_file");
    folder_ = scratch_ / "production";
    fs::create_directories(folder_ / "textures");
    std::ofstream(folder_ / "textures" / "wood.png", std::ios::binary) << "abc";
    std::ofstream(scratch_ / "secret", std::ios::binary) << "outside";
    std::error_code code;
    // The overload taking an error code does not throw, so set-up goes on where links cannot be
    // made. The first attempt decides linksMade_, and the link test skips itself when it is false.
    fs::create_symlink(scratch_ / "secret", folder_ / "out-link", code);
    linksMade_ = !code;
    fs::create_symlink(folder_ / "textures" / "wood.png", folder_ / "in-link", code);
    ProductionFile::SetFolder(folder_);
  }
  void TearDown() override {
    // The folder is shared by all users of ProductionFile, so it is reset before the scratch
    // folder is deleted. Otherwise the next test would start with a path that no longer exists.
    ProductionFile::SetFolder({});
    fs::remove_all(scratch_);
  }

  fs::path scratch_, folder_;
  bool linksMade_ = false;
};

struct Refused {
  const char* name;
  const char* path;
  const char* reasonStart;
};

class RefusedNames : public testing::TestWithParam<Refused> {};

// GoogleTest accepts only letters, digits and underscores in these names, so each row carries its
// own name instead of using its path.
std::string RefusedName(const testing::TestParamInfo<Refused>& info) { return info.param.name; }

// Refused by its name alone, before anything is opened: what a document
// names is opened on the viewer's machine.
TEST_P(RefusedNames, AreRefusedForWhatTheyAre) {
  const std::string reason = ProductionFile::RefusalOf(GetParam().path);
  // rfind with position 0 can match only at the very beginning, so this asks whether the reason
  // starts with the expected text. An allowed name gives an empty reason and fails here.
  EXPECT_EQ(reason.rfind(GetParam().reasonStart, 0), 0u) << GetParam().path << ": " << reason;
}

// The device rows show that neither letter case, an extension nor a trailing dot makes a device
// name acceptable, and that only the last step of the path is quoted. "C:/Windows/win.ini" is
// refused for its colon, not as an absolute name.
INSTANTIATE_TEST_SUITE_P(
    PathTable, RefusedNames,
    testing::Values(Refused{"Empty", "", "the file name is empty"},
                    Refused{"Absolute", "/etc/passwd", "the file name is absolute"},
                    Refused{"ParentStep", "textures/../../secret", "the file name has a '..' step"},
                    Refused{"LeadingParentStep", "../secret", "the file name has a '..' step"},
                    Refused{"DriveLetter", "C:/Windows/win.ini", "the file name holds a ':'"},
                    Refused{"DriveRelative", "c:secret", "the file name holds a ':'"},
                    Refused{"AlternateStream", "wood.png:stream", "the file name holds a ':'"},
                    Refused{"Backslash", "textures\\wood.png", "the file name holds a backslash"},
                    Refused{"UncPath", "\\\\server\\share\\x.png", "the file name holds a backslash"},
                    Refused{"DeviceCon", "CON", "the file name 'CON' is a device name"},
                    Refused{"DeviceNulWithExtension", "textures/nul.png", "the file name 'nul.png' is a device name"},
                    Refused{"DeviceCom1", "models/COM1", "the file name 'COM1' is a device name"},
                    Refused{"DeviceLpt9TrailingDot", "lpt9.", "the file name 'lpt9.' is a device name"},
                    Refused{"ControlCharacter", "wood\n.png", "the file name holds a control character"},
                    Refused{"Folder", "textures/", "the file name ends with '/'"}),
    RefusedName);

TEST(ProductionFileNames, OrdinaryNamesAreAllowed) {
  // Near misses of the refused names: "console.png" merely begins with CON, "com10" has one digit
  // too many, and a single '.' step is not a '..' step.
  for (const char* name : {"wood.png", "textures/wood.png", "a b/c.d.e", "./x.png", "console.png", "com10", "Ä.png"}) {
    EXPECT_EQ(ProductionFile::RefusalOf(name), "") << name;
  }
}

TEST_F(ProductionFileTest, ReadsAFileInsideTheFolderWhole) {
  std::vector<uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(ProductionFile::Read("textures/wood.png", &bytes, &reason)) << reason;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
}

TEST_F(ProductionFileTest, AMissingFileIsNamedMissing) {
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_FALSE(ProductionFile::Read("textures/oak.png", &bytes, &reason));
  EXPECT_EQ(reason, "the file is missing");
}

TEST_F(ProductionFileTest, ALinkLeadingOutIsRefusedAndOneStayingInIsRead) {
  if (!linksMade_) GTEST_SKIP() << "this file system makes no symbolic links";
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_FALSE(ProductionFile::Read("out-link", &bytes, &reason));
  // The name itself is harmless, so this refusal depends on where the link leads. The link that
  // stays inside the folder is read through the same call.
  EXPECT_EQ(reason, "the file leads outside the production's folder through a link");
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(ProductionFile::Read("in-link", &bytes, &reason)) << reason;
}

TEST_F(ProductionFileTest, AFolderIsNoFile) {
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_FALSE(ProductionFile::Read("textures", &bytes, &reason));
  // "textures" has no trailing '/', so it passes as a name and fails only when it is opened.
  EXPECT_EQ(reason.rfind("the file cannot be opened", 0), 0u) << reason;
}

// Its size is asked before anything is allocated for it.
TEST_F(ProductionFileTest, AFileLargerThanThePlayerReadsIsRefusedUnread) {
  std::error_code code;
  { std::ofstream(folder_ / "huge.bin", std::ios::binary); }
  // Stretches the empty file to one byte over the limit without writing any data. kMaxBytes is
  // 1073741824, hence the 1073741825 in the expected reason. A file system that cannot do this
  // skips the test.
  fs::resize_file(folder_ / "huge.bin", ProductionFile::kMaxBytes + 1, code);
  if (code) GTEST_SKIP() << "no room for a sparse file: " << code.message();
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_FALSE(ProductionFile::Read("huge.bin", &bytes, &reason));
  EXPECT_EQ(reason.rfind("the file holds 1073741825 bytes, more than the player reads", 0), 0u) << reason;
  // An untouched vector has no capacity. Checking the size alone would miss a buffer that was
  // allocated and then cleared.
  EXPECT_EQ(bytes.capacity(), 0u);
}

}  // namespace
