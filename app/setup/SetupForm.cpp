/*
 * Holds the setup's choices as rows of texts with one chosen index each, and turns keys, clicks
 * and remembered lines into new indexes. ApplyKey and Click also answer whether to go on choosing,
 * play or quit; ApplyTo then translates the indexes into player options, while Remembered and
 * Recall carry them to and from text. It draws nothing and touches no file. The index one past the
 * last row stands for the buttons.
 */
#include "app/setup/SetupForm.h"

#include <cstdlib>
#include <sstream>

#include "app/Options.h"

namespace app {

namespace {

// Indexes both `rows_` and kKeys, so a new row needs a key at the same place and values in the
// constructor.
enum RowIndex : size_t { kDisplay, kMode, kSize, kVsync, kAspect, kSmoothing, kLoop, kRowCount };

// The names the remembered file gives the rows, in row order.
constexpr const char* kKeys[kRowCount] = {"display", "mode", "size", "vsync", "aspect", "msaa", "loop"};

// The first value is the default, as `chosen` starts at 0. ApplyTo parses these texts and Recall
// matches them exactly, so a reworded value is no longer recalled from an older file.
const std::vector<std::string> kSizes = {"1280x720", "1920x1080", "2560x1440", "3840x2160",
                                         "1600x900", "1024x768",  "800x600",   "960x540"};
const std::vector<std::string> kAspects = {"the screen's", "16:9", "16:10", "4:3", "21:9", "2.39:1"};
// In the order of kSampleCounts in ApplyTo; change both together.
const std::vector<std::string> kSamples = {"4 samples", "8 samples", "2 samples", "off"};

}  // namespace

SetupForm::SetupForm(const std::vector<std::string>& displays) {
  rows_.resize(kRowCount);
  rows_[kDisplay] = {"Monitor", displays.empty() ? std::vector<std::string>{"the first"} : displays};
  rows_[kMode] = {"Show", {"full screen", "in a window"}};
  rows_[kSize] = {"Window size", kSizes};
  rows_[kVsync] = {"Wait for the display", {"yes", "no"}};
  rows_[kAspect] = {"Picture shape", kAspects};
  rows_[kSmoothing] = {"Smooth edges", kSamples};
  rows_[kLoop] = {"Loop", {"no", "yes"}};
}

bool SetupForm::Applies(size_t row) const { return row != kSize || rows_[kMode].chosen == 1; }

SetupForm::Outcome SetupForm::ApplyKey(platform::Key key) {
  using platform::Key;
  // The buttons sit below the rows, as one more place to be.
  const size_t places = rows_.size() + 1;
  switch (key) {
    // Adding `places` first keeps the unsigned index from going below zero: with 7 rows, Up from
    // row 0 gives (0 + 8 - 1) % 8 = 7, the buttons.
    case Key::Up: selected_ = (selected_ + places - 1) % places; break;
    case Key::Down: selected_ = (selected_ + 1) % places; break;
    case Key::Left:
    case Key::Right:
    case Key::Space: {
      if (selected_ == rows_.size()) return key == Key::Space ? Outcome::kPlay : Outcome::kChoosing;
      Row& row = rows_[selected_];
      const size_t count = row.values.size();
      // Going on by count - 1 is one step back around the ring: of 4 values, Left from 0 gives 3.
      row.chosen = (row.chosen + (key == Key::Left ? count - 1 : 1)) % count;
      break;
    }
    case Key::Enter: return Outcome::kPlay;
    default: break;
  }
  return Outcome::kChoosing;
}

SetupForm::Outcome SetupForm::Click(size_t row, bool onQuit) {
  if (row >= rows_.size()) return onQuit ? Outcome::kQuit : Outcome::kPlay;
  selected_ = row;
  rows_[row].chosen = (rows_[row].chosen + 1) % rows_[row].values.size();
  return Outcome::kChoosing;
}

void SetupForm::ApplyTo(PlayerOptions* options) const {
  options->display = static_cast<int>(rows_[kDisplay].chosen);
  options->windowed = rows_[kMode].chosen == 1;
  // In full screen the caller's width and height are left as they were.
  if (options->windowed) {
    const std::string& size = rows_[kSize].values[rows_[kSize].chosen];
    options->width = std::atoi(size.c_str());
    // For "1920x1080" the first atoi stops at the 'x', and this one starts just after it and reads
    // 1080.
    options->height = std::atoi(size.c_str() + size.find('x') + 1);
  }
  options->vsync = rows_[kVsync].chosen == 0;
  const std::string& aspect = rows_[kAspect].values[rows_[kAspect].chosen];
  const size_t colon = aspect.find(':');
  // Only a value with a colon is a ratio: "16:10" gives 16 / 10 = 1.6, and "the screen's" gives 0.
  options->aspect = colon == std::string::npos ? 0 : std::atof(aspect.c_str()) / std::atof(aspect.c_str() + colon + 1);
  constexpr int kSampleCounts[] = {4, 8, 2, 1};
  options->msaaSamples = kSampleCounts[rows_[kSmoothing].chosen];
  options->loop = rows_[kLoop].chosen == 1;
}

std::string SetupForm::Remembered() const {
  std::string text;
  for (size_t row = 0; row < rows_.size(); ++row) {
    // A monitor is remembered by its place: names carry its size, which
    // changes with the desktop.
    const std::string value =
        row == kDisplay ? std::to_string(rows_[row].chosen) : rows_[row].values[rows_[row].chosen];
    text += std::string(kKeys[row]) + " " + value + "\n";
  }
  return text;
}

void SetupForm::Recall(const std::string& remembered) {
  std::istringstream lines(remembered);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    // Split at the first space only, so that values such as "in a window" stay whole.
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    for (size_t row = 0; row < rows_.size(); ++row) {
      if (key != kKeys[row]) continue;
      if (row == kDisplay) {
        char* end = nullptr;
        const long index = std::strtol(value.c_str(), &end, 10);
        // Takes only a whole number that names a monitor present now: "2" with two monitors leaves
        // the row as it was.
        if (end != value.c_str() && *end == '\0' && index >= 0 &&
            static_cast<size_t>(index) < rows_[row].values.size()) {
          rows_[row].chosen = static_cast<size_t>(index);
        }
        continue;
      }
      for (size_t v = 0; v < rows_[row].values.size(); ++v) {
        if (rows_[row].values[v] == value) rows_[row].chosen = v;
      }
    }
  }
}

}  // namespace app
