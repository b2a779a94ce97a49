#pragma once

#include <cstdint>

#include "app/dev/TimelineStrip.h"
#include "platform/Audio.h"
#include "platform/Window.h"

namespace app {

// Where development mode plays and how: the beat, which runs on with the
// clock while playing, the speed, the loop and the range, with the music
// kept at the picture's place.
class Transport {
 public:
  static constexpr float kMinSpeed = 1.0f / 8;
  static constexpr float kMaxSpeed = 1;

  Transport(platform::AudioOutput& audio, platform::AudioOutput::Stream music);

  // After each load: how long the movie is and how fast its beats go.
  void SetMovie(float length, float tempoFactor);
  float MovieLength() const { return length_; }
  // Playing past `end` (0: the end of the movie) starts again at `start`.
  void SetRange(float start, float end);
  float BeatAt(uint32_t nowMs) const;
  // The beat to draw at `nowMs`: played past the loop's end, or the range's,
  // the playhead starts again at its start.
  float BeatToDraw(uint32_t nowMs);
  void TogglePause(uint32_t nowMs);
  // Moves picture and music to `beat`, kept within the movie.
  void SeekTo(float beat, uint32_t nowMs);
  // A seek the maker asked for, with the keys or on the strip.
  void SeekByHand(float beat, uint32_t nowMs);
  // From 1/8 to 1; the music plays at 1 alone.
  void SetSpeed(float speed, uint32_t nowMs);
  // An empty range is no loop: the range stays as it was.
  void SetLoopRange(float start, float end);
  // The keys that move, pause, loop and slow the playhead; false for others.
  bool ApplyKey(platform::Key key, uint32_t nowMs);

  bool IsPaused() const { return paused_; }
  float Speed() const { return speed_; }
  const LoopRange& Loop() const { return loop_; }
  // Whether the picture changed since the last call: a seek, a pause, a
  // change of speed or of the loop.
  bool TakeMoved();

 private:
  void ToggleLoop(uint32_t nowMs);
  void PlayMusicFrom(float beat);

  platform::AudioOutput& audio_;
  platform::AudioOutput::Stream music_;
  float length_ = 0;
  float tempoFactor_ = 0;
  float speed_ = kMaxSpeed;
  LoopRange loop_;
  float rangeStart_ = 0;
  float rangeEnd_ = 0;
  // The beat at `anchorMs`; while playing the beat runs on from there.
  float anchorBeat_ = 0;
  uint32_t anchorMs_ = 0;
  bool paused_ = false;
  bool moved_ = true;
};

}  // namespace app
