/*
 * Puts the transport's state, the frame rate and the held errors into words for the screen and the
 * window title. StatusFields makes the separate pieces, which StatusLines wraps to a width and
 * Title joins in one line. CountFrame has to be called for each frame drawn, as it supplies the
 * rate. The wrapping helpers append finished lines and keep the line being filled apart until the
 * next piece no longer fits.
 */
#include "app/dev/StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/BeatClock.h"
#include "app/dev/HeldErrors.h"
#include "app/dev/Transport.h"

namespace app {

namespace {

constexpr uint32_t kFpsWindowMs = 500;
// Enough for a compiler's first few messages; more would hide the picture.
constexpr size_t kMaxErrorLines = 6;
constexpr const char* kFieldSeparator = "  ";
constexpr const char* kKeySeparator = "   ";
constexpr const char* kKeys[] = {
    "SPACE PAUSE",
    "LEFT/RIGHT A BEAT",
    "PAGE UP/DOWN A BAR",
    "HOME START",
    "L LOOP THE RANGE",
    "[ ] HALF / DOUBLE SPEED",
    "F12 SAVE THE FRAME",
    "TAB TIMELINE",
    "F1 THESE KEYS",
    "ESCAPE QUIT",
    "TIMELINE: CLICK OR DRAG SEEKS (SHIFT: NO SNAP),",
    "WHEEL ZOOMS,",
    "RIGHT DRAG SELECTS THE LOOP RANGE",
};

// The words of `text` in lines of at most `width`.
void WrapWords(const std::string& text, size_t width, std::vector<std::string>& lines) {
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    // Without another space find gives npos, which is cut to the end of the text; at then passes
    // the end and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // Two spaces in a row give an empty word, so runs of spaces shrink to one.
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // A moved-from string has no promised content, so it is cleared before it is used again.
    line.clear();
    // At width 4, "abcdefghij" gives "abcd" and "efgh"; "ij" starts the next line, where a
    // following word may join it. A width of 0 would never end this loop, so callers pass at least
    // 1.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line = std::move(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapFields(const std::vector<std::string>& fields, const std::string& separator,
                                    size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& field : fields) {
    // The separator counts only between two fields on a line: "PAUSED" and "SPEED 1/2" with two
    // spaces need 6 + 2 + 9 = 17 characters, and at 16 the second starts a new line.
    if (!line.empty() && line.size() + separator.size() + field.size() <= width) {
      line += separator + field;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    if (field.size() <= width) {
      line = field;
      continue;
    }
    // WrapWords also pushes its last, partly filled line, so the next field starts on a new one.
    WrapWords(field, width, lines);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

StatusText::StatusText(const Transport& transport, const HeldErrors& errors) : transport_(transport), errors_(errors) {}

void StatusText::CountFrame(uint32_t nowMs) {
  // The first call starts the window, so the time before it does not lower the rate.
  if (!counting_) {
    counting_ = true;
    fpsWindowStartMs_ = nowMs;
  }
  ++fpsFrames_;
  // Unsigned subtraction stays right when the millisecond counter wraps around to 0.
  const uint32_t elapsed = nowMs - fpsWindowStartMs_;
  if (elapsed < kFpsWindowMs) return;
  // 30 frames in 500 ms give 60. The actual elapsed time is used, as a window ends on a frame and
  // may run longer. Until the first window ends, the rate reads 0.
  framesPerSecond_ = fpsFrames_ * 1000.0f / static_cast<float>(elapsed);
  fpsFrames_ = 0;
  fpsWindowStartMs_ = nowMs;
}

std::vector<std::string> StatusText::StatusFields(float beat) const {
  char text[96];
  // Bars and beats are counted from 1. With four beats to a bar, beat 5.25 reads "BAR 2 BEAT 2
  // (5.25)".
  const int bar = static_cast<int>(std::floor(beat / BeatClock::kBeatsPerBar)) + 1;
  const int beatInBar = static_cast<int>(std::floor(beat)) % BeatClock::kBeatsPerBar + 1;
  std::snprintf(text, sizeof text, "BAR %d BEAT %d (%.2f)", bar, beatInBar, beat);
  std::vector<std::string> fields{text};
  // Paused, the frame rate counts only the odd redraw: it says nothing.
  if (transport_.IsPaused()) {
    fields.emplace_back("PAUSED");
  } else {
    std::snprintf(text, sizeof text, "%.0f FPS", framesPerSecond_);
    fields.emplace_back(text);
  }
  if (transport_.Speed() != Transport::kMaxSpeed) {
    // The speed is shown as a fraction, rounded to a whole divisor: 0.25 gives "SPEED 1/4".
    fields.push_back("SPEED 1/" + std::to_string(static_cast<int>(std::lround(1 / transport_.Speed()))));
  }
  const LoopRange& loop = transport_.Loop();
  if (loop.IsSet()) {
    std::snprintf(text, sizeof text, "LOOP %.2f-%.2f%s", loop.start, loop.end, loop.on ? "" : " (L: OFF)");
    fields.emplace_back(text);
  }
  return fields;
}

std::vector<std::string> StatusText::StatusLines(float beat, bool withKeys, size_t charactersPerLine) const {
  std::vector<std::string> lines = WrapFields(StatusFields(beat), kFieldSeparator, charactersPerLine);
  if (withKeys) {
    // Wrapped apart from the status, so that the keys start on a line of their own.
    std::vector<std::string> keys = WrapFields({std::begin(kKeys), std::end(kKeys)}, kKeySeparator, charactersPerLine);
    lines.insert(lines.end(), keys.begin(), keys.end());
  }
  return lines;
}

std::vector<std::string> StatusText::ErrorLines(size_t charactersPerLine) const {
  std::vector<std::string> lines;
  for (const std::string& error : errors_.Texts()) {
    size_t start = 0;
    // start may equal the size, after a newline at the end; substr then gives an empty text, which
    // adds no line.
    while (start <= error.size()) {
      const size_t end = std::min(error.find('\n', start), error.size());
      WrapWords(error.substr(start, end - start), std::max<size_t>(charactersPerLine, 1), lines);
      start = end + 1;
    }
  }
  // Texts gives the oldest error first, so the lines cut here are those of the newer errors.
  if (lines.size() > kMaxErrorLines) lines.resize(kMaxErrorLines);
  return lines;
}

std::string StatusText::Title(const std::string& documentName, float beat) const {
  std::string title = documentName + " - ";
  const std::vector<std::string> fields = StatusFields(beat);
  for (size_t i = 0; i < fields.size(); ++i) title += (i ? kFieldSeparator : "") + fields[i];
  const std::vector<std::string> errors = errors_.Texts();
  // The oldest error that holds; without a newline find gives npos and substr takes the whole
  // text.
  if (!errors.empty()) title += " - " + errors.front().substr(0, errors.front().find('\n'));
  return title;
}

}  // namespace app
