/*
 * Paints a movie's clips, beat grid, loop and playhead into a picture and maps between its pixels
 * and beats. ClipBoxesOf reads the movie into plain boxes, SetClips keeps them and works out how
 * far each name may run, and Draw sends a newly painted canvas to the screen through the quad.
 * Zoom and Follow move first_ and last_, the view that BeatAtX, XAtBeat and Paint read. SetClips
 * has to come before them, since it sets the length_ that holds the view within the movie.
 */
#include "app/dev/TimelineStrip.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/BeatClock.h"
#include "app/dev/Canvas.h"
#include "app/dev/OverlayQuad.h"
#include "app/dev/TypeFace.h"
#include "render/RenderTarget.h"
#include "scene/SceneNode.h"
#include "timeline/ClipNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace scene;
using namespace timeline;

namespace app {

namespace {

using Color = Canvas::Color;
constexpr Color kBackground = {24, 20, 20, 230};
constexpr Color kOddLane = {36, 30, 30, 230};
constexpr Color kClip = {170, 115, 60, 255};
constexpr Color kAfterPostprocessClip = {40, 140, 230, 255};
constexpr Color kCopyMark = {90, 210, 70, 255};
constexpr Color kClipEdge = {20, 20, 20, 255};
constexpr Color kLabel = {250, 250, 250, 255};
constexpr Color kQuarterLine = {40, 38, 38, 255};
constexpr Color kBeatLine = {58, 58, 58, 255};
constexpr Color kBarLine = {105, 105, 105, 255};
constexpr Color kBarNumber = {170, 170, 170, 255};
constexpr Color kLoop = {40, 210, 250, 255};
constexpr Color kPlayhead = {255, 255, 255, 255};
// How much of the loop's colour shows over what is under it, off and on.
constexpr float kLoopTint = 0.25f;
constexpr float kLoopOnTint = 0.45f;

constexpr int kCopyMarkRows = 2;
constexpr int kMinBeatSpacing = 4;        // pixels between beat lines, or none are drawn
constexpr int kMinBarNumberSpacing = 28;  // pixels between bar numbers
constexpr float kZoomPerNotch = 0.8f;
constexpr float kMinSpan = 2.0f;  // beats across the strip at the closest zoom
// Where a followed playhead lands, as a share of the view from its left.
constexpr float kFollowLead = 0.1f;

bool IsSet(const FloatSlot& flag) { return flag.GetValue() >= 0.5f; }

std::string LabelOf(ClipNode* clip) {
  SceneNode* scene = clip->scene.Get();
  if (scene && !scene->GetName().empty()) return scene->GetName();
  return clip->GetName();
}

// The smallest power of two of `unit`s whose spacing is at least `minimum`.
float GridStep(float pixelsPerUnit, float unit, int minimum) {
  // A step is step * pixelsPerUnit / unit pixels wide. With 10 pixels for a unit of 4 beats and a
  // minimum of 28, steps of 4, 8 and 16 are 10, 20 and 40 wide, so 16 is returned.
  float step = unit;
  while (step * pixelsPerUnit / unit < minimum) step *= 2;
  return step;
}

}  // namespace

std::vector<ClipBox> ClipBoxesOf(MovieNode* movie) {
  std::vector<ClipBox> boxes;
  if (!movie) return boxes;
  for (int track = 0; track < MovieNode::kTrackCount; ++track) {
    for (ClipNode* clip : movie->GetTrack(track)) {
      const float start = clip->startTime.GetValue();
      const float end = start + clip->clipLength.GetValue();
      // A NaN start would break the ordering SetClips sorts by, and a NaN has no pixel in XAtBeat,
      // so such clips get no box.
      if (!std::isfinite(start) || !std::isfinite(end)) continue;
      boxes.push_back(
          {track, start, end, LabelOf(clip), IsSet(clip->afterPostprocess), IsSet(clip->copyToSecondaryBuffer)});
    }
  }
  return boxes;
}

TimelineStrip::TimelineStrip()
    : quad_(std::make_unique<OverlayQuad>()), face_(std::make_unique<TypeFace>(kLaneHeight + 1)) {}

TimelineStrip::~TimelineStrip() = default;

void TimelineStrip::SetClips(std::vector<ClipBox> clips, float movieLength) {
  clips_ = std::move(clips);
  std::vector<size_t> order(clips_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not the boxes, so labelEnds_ keeps the order of clips_ and Paint can read both
  // with one index.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(clips_[a].track, clips_[a].start) < std::tie(clips_[b].track, clips_[b].start);
  });
  // Backwards along each lane: the first start later than the clip's own.
  labelEnds_.assign(clips_.size(), movieLength);
  int track = -1;
  float groupStart = 0, later = movieLength;
  // Clips that start together share groupStart, and later is the next start after it. With starts
  // 0, 0 and 8 on a lane of a 32-beat movie, the one at 8 may run to 32 and both at 0 run to 8.
  for (size_t i = order.size(); i-- > 0;) {
    const ClipBox& clip = clips_[order[i]];
    if (clip.track != track) {
      track = clip.track;
      later = movieLength;
      groupStart = clip.start;
    } else if (clip.start != groupStart) {
      later = groupStart;
      groupStart = clip.start;
    }
    labelEnds_[order[i]] = std::max(clip.end, later);
  }
  // A movie of no length counts as one beat, so the view set here has a span to divide by.
  const float length = movieLength > 0 ? movieLength : 1.0f;
  if (length != length_) {
    first_ = 0;
    last_ = length;
  }
  length_ = length;
}

float TimelineStrip::BeatAtX(int x, int width) const {
  return first_ + static_cast<float>(x) / static_cast<float>(std::max(width, 1)) * (last_ - first_);
}

int TimelineStrip::XAtBeat(float beat, int width) const {
  // A clip of a document may end a billion beats on; what is off the strip
  // is one pixel off it.
  const double x = std::floor((static_cast<double>(beat) - first_) / (last_ - first_) * width);
  // Clamped while still a double, since casting a value beyond int's range is undefined.
  return static_cast<int>(std::clamp(x, -1.0, static_cast<double>(width) + 1));
}

void TimelineStrip::Zoom(int notches, int x, int width) {
  const float anchor = BeatAtX(x, width);
  const float span = std::clamp((last_ - first_) * std::pow(kZoomPerNotch, static_cast<float>(notches)),
                                std::min(kMinSpan, length_), length_);
  // The pointer keeps its share of the view: from 0 to 100 with the pointer at 50, one notch gives
  // a span of 80 and a view of 10 to 90. At the movie's ends the clamp wins, and the beat under
  // the pointer may shift.
  const float share = (anchor - first_) / (last_ - first_);
  first_ = std::clamp(anchor - share * span, 0.0f, length_ - span);
  last_ = first_ + span;
}

void TimelineStrip::Follow(float beat) {
  // last_ itself counts as out of view. At beat 32 a view of 0 to 32 moves to 28.8 to 60.8, if the
  // movie is that long; near its end the view stops at length_.
  if (beat >= first_ && beat < last_) return;
  const float span = last_ - first_;
  first_ = std::clamp(beat - span * kFollowLead, 0.0f, length_ - span);
  last_ = first_ + span;
}

void TimelineStrip::Draw(RenderTarget& screen, float playhead, const LoopRange& loop) {
  // A minimised window can be no pixels wide.
  if (screen.Width() <= 0 || screen.Height() < kHeight) return;
  const Canvas canvas = Paint(screen.Width(), playhead, loop);
  quad_->SetPicture(canvas.Texels(), canvas.Width(), canvas.Height());
  quad_->Draw(screen, 0, screen.Height() - kHeight);
}

Canvas TimelineStrip::Paint(int width, float playhead, const LoopRange& loop) const {
  Canvas canvas(width, kHeight);
  canvas.Fill(0, 0, width, kHeight, kBackground);
  for (int lane = 1; lane < MovieNode::kTrackCount; lane += 2) {
    const int top = kRulerHeight + lane * kLaneHeight;
    canvas.Fill(0, top, width, top + kLaneHeight, kOddLane);
  }
  // The grid: beats where they are far enough apart, bars, bar numbers.
  const float pixelsPerBeat = static_cast<float>(width) / (last_ - first_);
  const bool beatLines = pixelsPerBeat >= kMinBeatSpacing;
  const bool quarterLines = pixelsPerBeat / kSnapsPerBeat >= kMinBeatSpacing;
  const float barStep = GridStep(pixelsPerBeat * BeatClock::kBeatsPerBar, BeatClock::kBeatsPerBar, kMinBeatSpacing);
  const float numberStep =
      GridStep(pixelsPerBeat * BeatClock::kBeatsPerBar, BeatClock::kBeatsPerBar, kMinBarNumberSpacing);
  const float step = quarterLines ? 1.0f / kSnapsPerBeat : beatLines ? 1.0f : barStep;
  // Starts at a multiple of step at or before the left edge, so lines stay on their beats as the
  // view moves.
  for (float beat = std::floor(first_ / step) * step; beat <= last_; beat += step) {
    const bool bar = std::fmod(beat, barStep) == 0;
    const bool whole = std::floor(beat) == beat;
    const int x = XAtBeat(beat, width);
    const Color& line = bar ? kBarLine : whole ? kBeatLine : kQuarterLine;
    canvas.Fill(x, bar ? 0 : kRulerHeight, x + 1, kHeight, line);
    if (std::fmod(beat, numberStep) == 0) {
      canvas.Text(x + 2, 0, std::to_string(static_cast<int>(beat) / BeatClock::kBeatsPerBar + 1), kBarNumber, width,
                  *face_);
    }
  }
  for (size_t i = 0; i < clips_.size(); ++i) {
    const ClipBox& clip = clips_[i];
    // Even a clip shorter than a pixel gets one column.
    const int left = XAtBeat(clip.start, width), right = std::max(XAtBeat(clip.end, width), left + 1);
    // The lane's first row stays free as a gap: lane 0 covers rows 11 to 21 and its box 12 to 21.
    const int top = kRulerHeight + clip.track * kLaneHeight + 1, bottom = top + kLaneHeight - 1;
    canvas.Fill(left, top, right, bottom, clip.afterPostprocess ? kAfterPostprocessClip : kClip);
    if (clip.copyToSecondary) canvas.Fill(left, top, right, top + kCopyMarkRows, kCopyMark);
    canvas.Fill(left, top, left + 1, bottom, kClipEdge);
    const int labelRight = std::max(XAtBeat(labelEnds_[i], width), right);
    // A name whose clip starts left of the view is written from the strip's left edge. It begins a
    // row above the box because the face's lines are one row taller than a lane.
    canvas.Text(std::max(left, 0) + 2, top - 1, clip.label, kLabel, labelRight - 1, *face_);
  }
  if (loop.IsSet()) {
    canvas.Fill(XAtBeat(loop.start, width), 0, XAtBeat(loop.end, width) + 1, kHeight, kLoop,
                loop.on ? kLoopOnTint : kLoopTint);
  }
  const int x = XAtBeat(playhead, width);
  canvas.Fill(x, 0, x + 1, kHeight, kPlayhead);
  return canvas;
}

}  // namespace app
