#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace app {

// The arithmetic of the frame loop, all in single precision as the player
// computes it.
namespace BeatClock {

constexpr float kSecondsPerMinute = 60.0f;
constexpr float kMillisecondsPerSecond = 1000.0f;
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

// A clip's place in the movie, in beats.
struct ClipSpan {
  float start;
  float length;
};

// The beats the warm-up draws before the clock starts: one inside each clip
// that plays between `from` and `to`, the middle of what of it plays, so
// that every scene has made its programs, textures, buffers and the
// driver's own state for them before a timed frame needs them. In the
// clips' order.
inline std::vector<float> WarmUpBeats(const std::vector<ClipSpan>& clips, float from, float to) {
  std::vector<float> beats;
  for (const ClipSpan& clip : clips) {
    const float first = std::max(clip.start, from);
    const float last = std::min(clip.start + clip.length, to);
    if (!(last > first)) continue;
    beats.push_back(first + (last - first) * 0.5f);
  }
  return beats;
}

}  // namespace BeatClock

}  // namespace app
