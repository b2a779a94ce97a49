#pragma once

#include <string>
#include <vector>

namespace core {
struct LogRecord;
}

namespace app {

// The errors that still hold, one for each file that has one. The first
// error logged after a file is read says what went wrong with it, and what
// follows only repeats it; it holds until that file is read again, whatever
// other files are read meanwhile.
class HeldErrors {
 public:
  HeldErrors();
  ~HeldErrors();
  HeldErrors(const HeldErrors&) = delete;
  HeldErrors& operator=(const HeldErrors&) = delete;

  // Errors from here on are the file's, and its earlier one no longer holds.
  void ReadingAgain(const std::string& file);
  // While it lives, errors are about `thing` (such as saving a frame) and
  // its earlier one no longer holds; then they are the file's again.
  class About {
   public:
    About(HeldErrors& errors, const std::string& thing);
    ~About();
    About(const About&) = delete;
    About& operator=(const About&) = delete;

   private:
    HeldErrors& errors_;
    std::string previous_;
  };
  // The newest, as logged; empty when none holds.
  std::string Newest() const;
  // Oldest first, without the log prefix, which names our function and not
  // the maker's mistake.
  std::vector<std::string> Texts() const;

 private:
  static void OnLog(HeldErrors* self, core::LogRecord record);

  struct HeldError {
    std::string file;
    std::string text;
  };
  std::vector<HeldError> errors_;
  std::string file_;
};

}  // namespace app
