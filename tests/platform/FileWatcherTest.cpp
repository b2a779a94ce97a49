/*
 * Changes real files in a scratch folder and polls platform::FileWatcher until it names the
 * expected path. The fixture watches a folder called main before each test, and its helper gathers
 * the reported changes in a list that the tests search, count or clear. The cases go from a single
 * edit through folders that appear later and bursts of files to a watched root that is moved away
 * and replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/FileWatcher.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class FileWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("file_watcher");
    fs::create_directories(root());
    ASSERT_TRUE(watcher_->Watch(root(), true));
  }
  // Windows keeps a watched folder until its watcher lets go.
  void TearDown() override {
    watcher_.reset();
    fs::remove_all(folder_);
  }

  // Ends in a slash because the tests append relative paths to it, and the result must equal the
  // reported text exactly.
  std::string root() const { return (folder_ / "main").string() + "/"; }
  static void Write(const fs::path& path) { std::ofstream(path) << "text"; }
  // Collects changes until `path` shows up or a second has passed.
  bool Reported(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
      // Taken changes are kept, so a path that arrived during an earlier call is found at once in
      // a later one.
      for (const std::string& change : watcher_->TakeChanges()) seen_.push_back(change);
      if (std::find(seen_.begin(), seen_.end(), path) != seen_.end()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path folder_;
  std::unique_ptr<platform::FileWatcher> watcher_ = std::make_unique<platform::FileWatcher>();
  std::vector<std::string> seen_;
};

TEST_F(FileWatcherTest, AFileEditedInPlaceIsReportedOnce) {
  // Its folder was there before the watch began.
  fs::create_directories(folder_ / "other" / "post");
  Write(folder_ / "other" / "post" / "blend.shader");
  const std::string other = (folder_ / "other").string() + "/";
  watcher_ = std::make_unique<platform::FileWatcher>();
  ASSERT_TRUE(watcher_->Watch(other, true));
  Write(folder_ / "other" / "post" / "blend.shader");
  EXPECT_TRUE(Reported(other + "post/blend.shader"));
  // Opening truncates the file and writing fills it, yet both must come out as one change.
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), other + "post/blend.shader"), 1);
}

TEST_F(FileWatcherTest, AFileInAFolderMadeLaterIsReported) {
  fs::create_directories(fs::path(root()) / "post");
  Write(fs::path(root()) / "post" / "blend.shader");
  EXPECT_TRUE(Reported(root() + "post/blend.shader"));
  // The file may land before or after the watcher gets to the new folder; either way it must be
  // told once.
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), root() + "post/blend.shader"), 1);
}

TEST_F(FileWatcherTest, FilesThatArriveWithANewFolderAreReported) {
  // Made before the watcher hears of the folders, as mkdir -p and cp do.
  fs::path staged = folder_ / "staged";
  fs::create_directories(staged / "b");
  Write(staged / "b" / "x.shader");
  // The tree is built outside the root and moved in whole, so x.shader is never written under the
  // watched path and has to be found inside the new folder.
  fs::rename(staged, fs::path(root()) / "a");
  EXPECT_TRUE(Reported(root() + "a/b/x.shader"));
  Write(fs::path(root()) / "a" / "b" / "y.shader");
  EXPECT_TRUE(Reported(root() + "a/b/y.shader")) << "the new folders are watched from then on";
}

class FileWatcherBurst : public FileWatcherTest, public ::testing::WithParamInterface<int> {};

// Thousands of files copied into a folder and deleted again overflow what
// the system can tell one by one; the folder must still be heard after.
TEST_P(FileWatcherBurst, AFolderIsStillHeardAfterABurstOfFiles) {
  const fs::path sub = fs::path(root()) / "sub";
  fs::create_directories(sub);
  Write(sub / "stub.shader");
  // Waiting for this report makes sure the watcher knows the subfolder before the burst begins.
  ASSERT_TRUE(Reported(root() + "sub/stub.shader"));
  const int files = GetParam();
  for (int i = 0; i < files; ++i) Write(sub / ("burst-" + std::to_string(i) + ".txt"));
  for (int i = 0; i < files; ++i) fs::remove(sub / ("burst-" + std::to_string(i) + ".txt"));
  // Until the burst has been told, one way or the other.
  for (int quiet = 0, round = 0; quiet < 3 && round < 500; ++round) {
    // Three empty takes in a row, 20 ms apart, count as quiet; a new change starts the count
    // again, and 500 rounds are the limit. What is taken here is thrown away.
    quiet = watcher_->TakeChanges().empty() ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  watcher_->TakeOverflowedFolders();
  // The stub's path is still in the list from the first report, so without this the check below
  // would pass without a new change.
  seen_.clear();
  Write(sub / "stub.shader");
  EXPECT_TRUE(Reported(root() + "sub/stub.shader")) << "after " << files << " files";
}

INSTANTIATE_TEST_SUITE_P(Files, FileWatcherBurst, ::testing::Values(100, 3000),
                         [](const auto& info) { return "Of" + std::to_string(info.param) + "Files"; });

TEST_F(FileWatcherTest, AReplacedRootIsWatchedAgain) {
  fs::rename(root(), folder_ / "old");
  // No file has this name, so the call serves as a wait of about a second in which the watcher is
  // polled and can notice the loss.
  Reported(root() + "nothing");
  EXPECT_EQ(watcher_->MissingFolders(), std::vector<std::string>{root()}) << "the root is missing for now";
  fs::create_directories(folder_ / "new");
  // Written before the folder takes the root's name, so the file has no write of its own under the
  // root.
  Write(folder_ / "new" / "kept.shader");
  fs::rename(folder_ / "new", root());
  EXPECT_TRUE(Reported(root() + "kept.shader")) << "what the new root holds counts as new";
  EXPECT_TRUE(watcher_->MissingFolders().empty());
  Write(fs::path(root()) / "edited.shader");
  EXPECT_TRUE(Reported(root() + "edited.shader")) << "and edits in it are seen";
  // The moved folder still exists under its new name; a watch left on it would report this file
  // under the root's path.
  Write(folder_ / "old" / "stale.shader");
  EXPECT_FALSE(Reported(root() + "stale.shader")) << "the old folder no longer speaks for the root";
}

}  // namespace
