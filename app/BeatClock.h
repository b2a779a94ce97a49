#pragma once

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
