/*
 * Works out the beat from an anchor, anchorBeat_ at time anchorMs_, and the clock time since, so
 * nothing has to tick between frames. Pausing, seeking and a new speed each set a new anchor, and
 * the music is placed to match the picture, not the other way round. BeatToDraw may seek too, back
 * to a start when playing has run past an end. Changes gather in moved_ until TakeMoved hands them
 * over.
 */
#include "app/dev/Transport.h"

#include <algorithm>
#include <cmath>

#include "app/BeatClock.h"
#include "core/Logger.h"

using namespace core;

namespace app {

Transport::Transport(platform::AudioOutput& audio, platform::AudioOutput::Stream music)
    : audio_(audio), music_(music) {}

void Transport::SetMovie(float length, float tempoFactor) {
  length_ = length;
  tempoFactor_ = tempoFactor;
}

void Transport::SetRange(float start, float end) {
  rangeStart_ = start;
  rangeEnd_ = end;
}

float Transport::BeatAt(uint32_t nowMs) const {
  if (paused_) return anchorBeat_;
  // From an anchor of 16, 4 beats of clock time at half speed give beat 18.
  return anchorBeat_ + BeatClock::BeatTime(anchorMs_, nowMs, tempoFactor_) * speed_;
}

float Transport::BeatToDraw(uint32_t nowMs) {
  const float beat = BeatAt(nowMs);
  if (paused_) return beat;
  const float end = rangeEnd_ > 0 ? std::min(rangeEnd_, length_) : length_;
  // The loop is looked at before the range, so where both end at 16 the playhead goes to the
  // loop's start.
  if (loop_.on && loop_.IsSet() && beat >= loop_.end) {
    SeekTo(loop_.start, nowMs);
  } else if (end > 0 && beat >= end) {
    SeekTo(rangeStart_, nowMs);
  } else {
    return beat;
  }
  return BeatAt(nowMs);
}

void Transport::TogglePause(uint32_t nowMs) {
  moved_ = true;
  // Read before paused_ flips: afterwards BeatAt would give the old anchor when pausing, and count
  // the paused time when resuming.
  const float beat = BeatAt(nowMs);
  paused_ = !paused_;
  anchorBeat_ = beat;
  anchorMs_ = nowMs;
  if (paused_) {
    audio_.Pause(music_);
  } else {
    PlayMusicFrom(beat);
  }
}

void Transport::SeekTo(float beat, uint32_t nowMs) {
  moved_ = true;
  // At most the last float below length_, since length_ itself is already past the end for
  // BeatToDraw, which would start again at once.
  anchorBeat_ = std::clamp(beat, 0.0f, length_ > 0 ? std::nextafter(length_, 0.0f) : 0.0f);
  anchorMs_ = nowMs;
  if (!paused_) {
    PlayMusicFrom(anchorBeat_);
  } else if (tempoFactor_ > 0) {
    // Paused music still moves, so resuming and the meters agree.
    audio_.SetPosition(music_, audio_.SecondsToBytes(music_, anchorBeat_ / tempoFactor_));
  }
}

// A maker who moves the playhead out of the loop wants to be there: looping
// stops (the range stays, and the status says L turns it on again), where
// it would otherwise take the playhead back without a word.
void Transport::SeekByHand(float beat, uint32_t nowMs) {
  if (loop_.on && (beat < loop_.start || beat >= loop_.end)) {
    loop_.on = false;
    Logger::Print(LogLevel::Info, LOG_PREFIX(L"Transport::SeekByHand"),
                  "Beat %.2f is outside the loop %.2f-%.2f: looping stops (L loops again).", beat, loop_.start,
                  loop_.end);
  }
  SeekTo(beat, nowMs);
}

// Away from full speed the music waits, muted, at the picture's place.
void Transport::PlayMusicFrom(float beat) {
  // Written so that NaN is refused along with zero and negatives, before the division.
  if (!(tempoFactor_ > 0)) return;
  audio_.SetPosition(music_, audio_.SecondsToBytes(music_, beat / tempoFactor_));
  if (speed_ == kMaxSpeed) {
    audio_.Play(music_);
  } else {
    audio_.Pause(music_);
  }
}

void Transport::SetSpeed(float speed, uint32_t nowMs) {
  // The same speed again must not move the music: a seek can be heard.
  if (speed == speed_) return;
  // Taken at the old speed, so the picture goes on from the same beat.
  const float beat = BeatAt(nowMs);
  speed_ = speed;
  anchorBeat_ = beat;
  anchorMs_ = nowMs;
  moved_ = true;
  if (!paused_) PlayMusicFrom(beat);
}

void Transport::SetLoopRange(float start, float end) {
  if (!(end > start)) return;
  loop_.start = start;
  loop_.end = end;
  moved_ = true;
}

void Transport::ToggleLoop(uint32_t nowMs) {
  if (!loop_.IsSet()) return;
  loop_.on = !loop_.on;
  moved_ = true;
  const float beat = BeatAt(nowMs);
  // Turning the loop on from outside its range moves the playhead to its start; turning it off
  // leaves the playhead alone.
  if (loop_.on && (beat < loop_.start || beat >= loop_.end)) SeekTo(loop_.start, nowMs);
}

bool Transport::ApplyKey(platform::Key key, uint32_t nowMs) {
  const float beat = BeatAt(nowMs);
  const float bar = std::floor(beat / BeatClock::kBeatsPerBar);
  switch (key) {
    case platform::Key::Space: TogglePause(nowMs); return true;
    // The floor takes Left from 10.6 to 9 and Right to 11; SeekTo holds a target beyond either end
    // within the movie.
    case platform::Key::Left: SeekByHand(std::floor(beat) - 1, nowMs); return true;
    case platform::Key::Right: SeekByHand(std::floor(beat) + 1, nowMs); return true;
    case platform::Key::PageUp: SeekByHand((bar - 1) * BeatClock::kBeatsPerBar, nowMs); return true;
    case platform::Key::PageDown: SeekByHand((bar + 1) * BeatClock::kBeatsPerBar, nowMs); return true;
    case platform::Key::Home: SeekByHand(0, nowMs); return true;
    case platform::Key::Slower: SetSpeed(std::max(speed_ / 2, kMinSpeed), nowMs); return true;
    case platform::Key::Faster: SetSpeed(std::min(speed_ * 2, kMaxSpeed), nowMs); return true;
    case platform::Key::Loop: ToggleLoop(nowMs); return true;
    default: return false;
  }
}

bool Transport::TakeMoved() {
  const bool moved = moved_;
  moved_ = false;
  return moved;
}

}  // namespace app
