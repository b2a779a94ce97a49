#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Each folder is left behind with a file in it, as a killed run leaves its
// folders: none of them may be handed out again.
TEST(ScratchFolder, IsNewAndEmptyWhileFoldersLeftBehindRemain) {
  std::vector<fs::path> made;
  for (int i = 0; i < 20; ++i) {
    const fs::path folder = MakeScratchFolder("scratch");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << folder;
    std::ofstream(folder / "left.txt") << "from an earlier run";
    made.push_back(folder);
  }
  EXPECT_EQ(std::set<fs::path>(made.begin(), made.end()).size(), made.size());
  for (const fs::path& folder : made) fs::remove_all(folder);
}

}  // namespace
