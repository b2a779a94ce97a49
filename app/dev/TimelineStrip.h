#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace timeline {
class MovieNode;
}
namespace render {
class RenderTarget;
}

namespace app {

class Canvas;
class OverlayQuad;
class TypeFace;

// What the strip shows of one clip.
struct ClipBox {
  int track = 0;
  float start = 0;
  float end = 0;
  std::string label;  // its scene's name, or the clip's where the scene has none
  bool afterPostprocess = false;
  bool copyToSecondary = false;
};

std::vector<ClipBox> ClipBoxesOf(timeline::MovieNode* movie);

// The loop range as the strip shows it; empty when none is set.
struct LoopRange {
  float start = 0;
  float end = 0;
  bool on = false;
  bool IsSet() const { return end > start; }
};

// The development mode's timeline along the bottom of the window: a ruler
// with the beat grid and bar numbers, eight lanes with a box for each clip,
// the loop range and the playhead. It spans the whole movie until zoomed,
// and maps between its pixels and beats. Needs the engine started.
class TimelineStrip {
 public:
  static constexpr int kRulerHeight = 11;
  static constexpr int kLaneHeight = 11;
  static constexpr int kHeight = kRulerHeight + 8 * kLaneHeight + 1;
  // A click lands on the nearest quarter beat, and the grid shows them
  // where they are far enough apart.
  static constexpr float kSnapsPerBeat = 4;

  TimelineStrip();
  ~TimelineStrip();
  TimelineStrip(const TimelineStrip&) = delete;
  TimelineStrip& operator=(const TimelineStrip&) = delete;

  // After each load; the view keeps its zoom while the movie is as long.
  void SetClips(std::vector<ClipBox> clips, float movieLength);
  // Whether window row `y` of a window `height` rows tall is on the strip.
  static bool Contains(int y, int height) { return y >= height - kHeight && y < height; }
  float BeatAtX(int x, int width) const;
  int XAtBeat(float beat, int width) const;
  // The beats at the strip's left and right edges.
  float FirstBeat() const { return first_; }
  float LastBeat() const { return last_; }
  // Zooms in by `notches` of the wheel (out when negative), keeping the beat
  // under `x` where it is.
  void Zoom(int notches, int x, int width);
  // Pages the view on when `beat` has left it, as a playing movie does, so
  // the playhead stays in sight.
  void Follow(float beat);
  // Along the bottom of `screen`.
  void Draw(render::RenderTarget& screen, float playhead, const LoopRange& loop);

 private:
  Canvas Paint(int width, float playhead, const LoopRange& loop) const;

  std::unique_ptr<OverlayQuad> quad_;
  // Bar numbers and clip names, a lane high.
  std::unique_ptr<TypeFace> face_;
  std::vector<ClipBox> clips_;
  // Where each clip's label may run to: the next clip on its lane, so the
  // name of a short clip goes on over the empty lane after it.
  std::vector<float> labelEnds_;
  float length_ = 0;
  float first_ = 0;  // the beats at the strip's left and right edges
  float last_ = 1;
};

}  // namespace app
