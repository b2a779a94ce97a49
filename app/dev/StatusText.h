#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

class HeldErrors;
class Transport;

// What development mode says in words: the status (bar, beat, the frame
// rate or PAUSED, the speed and the loop), the keys, and the errors that
// still hold; on the screen wrapped to the window's width, and in the title.
class StatusText {
 public:
  StatusText(const Transport& transport, const HeldErrors& errors);

  void CountFrame(uint32_t nowMs);
  // The status and, when asked, the keys, in lines of at most
  // `charactersPerLine`, broken between words.
  std::vector<std::string> StatusLines(float beat, bool withKeys, size_t charactersPerLine) const;
  // The errors as shown on screen: each one in as many lines of at most
  // `charactersPerLine` as it needs, at most a few lines in all.
  std::vector<std::string> ErrorLines(size_t charactersPerLine) const;
  // The status in one line and the first line of the errors.
  std::string Title(const std::string& documentName, float beat) const;

 private:
  std::vector<std::string> StatusFields(float beat) const;

  const Transport& transport_;
  const HeldErrors& errors_;
  bool counting_ = false;
  uint32_t fpsWindowStartMs_ = 0;
  int fpsFrames_ = 0;
  float framesPerSecond_ = 0;
};

// `fields` in lines of at most `width` characters, `separator` between two
// on a line; a field too long for a line is broken between its words, and a
// word too long for one between its letters.
std::vector<std::string> WrapFields(const std::vector<std::string>& fields, const std::string& separator, size_t width);

}  // namespace app
