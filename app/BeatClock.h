#pragma once

#include <cmath>
#include <cstdint>

// The arithmetic of the frame loop, all in single precision as the player
// computes it.
namespace BeatClock {

constexpr float kSecondsPerMinute = 60.0f;
constexpr float kMillisecondsPerSecond = 1000.0f;
constexpr float kWarmUpEnd = 2.0f;
constexpr float kWarmUpStep = 0.01f;
// Bars as the development tools count them: the ruler and the page keys.
constexpr int kBeatsPerBar = 4;

inline float TempoFactor(float beatsPerMinute) { return beatsPerMinute / kSecondsPerMinute; }

// Beats since `start`; the clock may wrap, so the difference is unsigned.
inline float BeatTime(uint32_t start, uint32_t now, float tempoFactor) {
  uint32_t elapsed = now - start;
  return static_cast<float>(elapsed) * tempoFactor / kMillisecondsPerSecond;
}

// The frame at exactly the movie length still plays.
inline bool HasEnded(float beatTime, float movieLength) { return beatTime > movieLength; }

// More frames than a capture can be asked for: ten years at 1000 fps.
constexpr int64_t kMaxCaptureFrames = int64_t{10} * 366 * 24 * 3600 * 1000;

// The frames a capture of `beats` beats has, the last one partly covered
// included, at least one; -1 when it has more than kMaxCaptureFrames (or
// none can be counted: a tempo of 0, an endless span).
inline int64_t CaptureFrameCount(double beats, float beatsPerMinute, double framesPerSecond) {
  const double seconds = beats * kSecondsPerMinute / static_cast<double>(beatsPerMinute);
  // Compared as doubles, before any conversion: a NaN fails too.
  const double frames = std::ceil(seconds * framesPerSecond - 1e-9);
  if (!(frames <= static_cast<double>(kMaxCaptureFrames))) return -1;
  return frames < 1 ? 1 : static_cast<int64_t>(frames);
}

// Calls frame(t) for every warm-up frame and returns how many there were.
template <typename Frame>
int WarmUp(Frame&& frame) {
  int count = 0;
  float t = 0.0f;
  do {
    frame(t);
    ++count;
    t += kWarmUpStep;
  } while (t < kWarmUpEnd);
  return count;
}

}  // namespace BeatClock
