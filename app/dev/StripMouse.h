#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace app {

class TimelineStrip;
class Transport;

// The mouse on the timeline strip: a click or a left drag seeks, a right
// drag selects the loop range, the wheel zooms the view.
class StripMouse {
 public:
  StripMouse(TimelineStrip& strip, Transport& transport);

  // In a window of `width` by `height`; true when the strip's picture
  // changed. Only a press on the strip starts a drag.
  bool Apply(const platform::MouseEvent& event, int width, int height, bool stripShown, uint32_t nowMs);
  // A drag holds the view still under the pointer.
  bool Dragging() const { return drag_ != Drag::None; }

 private:
  float BeatUnder(const platform::MouseEvent& event, int width) const;

  TimelineStrip& strip_;
  Transport& transport_;
  enum class Drag { None, Seek, Loop } drag_ = Drag::None;
  // Where a right drag began.
  float loopAnchor_ = 0;
};

}  // namespace app
