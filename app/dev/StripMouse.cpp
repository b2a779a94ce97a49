#include "app/dev/StripMouse.h"

#include <algorithm>
#include <cmath>

#include "app/dev/TimelineStrip.h"
#include "app/dev/Transport.h"

namespace app {

StripMouse::StripMouse(TimelineStrip& strip, Transport& transport) : strip_(strip), transport_(transport) {}

// The nearest quarter beat, unless Shift; a point inside the window snaps to
// a beat inside the view, so a click at its right edge does not page it on.
float StripMouse::BeatUnder(const platform::MouseEvent& event, int width) const {
  // A drag may go on past the window's edges.
  const float exact = std::clamp(strip_.BeatAtX(event.x, width), 0.0f, transport_.MovieLength());
  if (event.shift) return exact;
  const float snapped = std::round(exact * TimelineStrip::kSnapsPerBeat) / TimelineStrip::kSnapsPerBeat;
  if (event.x < width && snapped >= strip_.LastBeat()) {
    return std::floor(exact * TimelineStrip::kSnapsPerBeat) / TimelineStrip::kSnapsPerBeat;
  }
  return snapped;
}

bool StripMouse::Apply(const platform::MouseEvent& event, int width, int height, bool stripShown, uint32_t nowMs) {
  using Kind = platform::MouseEvent::Kind;
  using Button = platform::MouseEvent::Button;
  const bool onStrip = stripShown && TimelineStrip::Contains(event.y, height);
  if (event.kind == Kind::Wheel) {
    if (onStrip) strip_.Zoom(event.wheel, event.x, width);
    return onStrip;
  }
  const float beat = BeatUnder(event, width);
  if (event.kind == Kind::Press && onStrip) {
    drag_ = event.button == Button::Left ? Drag::Seek : event.button == Button::Right ? Drag::Loop : Drag::None;
    loopAnchor_ = beat;
  }
  if (drag_ == Drag::Seek) transport_.SeekByHand(beat, nowMs);
  // A right click that does not move selects nothing: the range stays as
  // it was, never empty.
  if (drag_ == Drag::Loop) transport_.SetLoopRange(std::min(loopAnchor_, beat), std::max(loopAnchor_, beat));
  if (event.kind == Kind::Release) drag_ = Drag::None;
  return false;
}

}  // namespace app
