/*
 * Plays a movie by choosing, for a given beat time, the active clip of each track and drawing the
 * chosen clips in track order. The clips slot holds them unsorted; sorted per-track lists are
 * derived from it on demand and kept until a message marks them stale. The movie decides when
 * post-processing runs and passes this on through gDirectToScreen in the shared globals, which a
 * clip reads to pick the buffer it clears.
 */
#include "timeline/MovieNode.h"

#include <algorithm>
#include <cmath>

#include "core/NodeClass.h"
#include "pipeline/RenderPipeline.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "scene/SceneNode.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace pipeline;
using namespace scene;

namespace timeline {

namespace {

const SlotName kScene = MakeSlotName("scene");
const SlotName kStartTime = MakeSlotName("Start time");
const SlotName kClipLength = MakeSlotName("Clip Length");
const SlotName kTrack = MakeSlotName("Track");
const SlotName kClearColorBuffer = MakeSlotName("Clear color buffer");
const SlotName kClearDepthBuffer = MakeSlotName("Clear depth buffer");
const SlotName kCopyToSecondaryBuffer = MakeSlotName("Copy to secondary buffer");
const SlotName kAfterPostprocess = MakeSlotName("After postprocess");
const SlotName kClips = MakeSlotName("clips");
// Switches, 0 or 1.
constexpr float kFlagMinimum = 0.0f;
constexpr float kFlagMaximum = 1.0f;
// The range an editor's slider offers for a clip's place; the values go
// past it as the movie needs, in beats and tracks.
constexpr float kPlaceSliderMinimum = 0.0f;
constexpr float kPlaceSliderMaximum = 1.0f;
constexpr float kFlagSet = 0.5f;
constexpr uint32_t kBlack = 0x000000;

bool IsSet(const FloatSlot& flag) { return flag.GetValue() >= kFlagSet; }

// Maps a track value to a valid list index: 2.9 gives 2, while -0.5 and NaN give 0.
int TrackIndex(float track) {
  // Truncation first, then clamping, so NaN and huge values stay in range.
  if (!(track > -1.0f)) return 0;
  // The limit is tested as a float because converting a float too large for int is undefined.
  if (track >= static_cast<float>(MovieNode::kTrackCount)) return MovieNode::kTrackCount - 1;
  return static_cast<int>(track);
}

// NaN start times sort last, keeping the order strict for the sort.
bool StartsEarlier(ClipNode* a, ClipNode* b) {
  float sa = a->startTime.GetValue(), sb = b->startTime.GetValue();
  if (std::isnan(sa)) return false;
  if (std::isnan(sb)) return true;
  return sa < sb;
}

}  // namespace

ClipNode::ClipNode()
    : Node(NodeType::Clip),
      scene(this, kScene, false),
      startTime(this, kStartTime, true, kPlaceSliderMinimum, kPlaceSliderMaximum),
      clipLength(this, kClipLength, true, kPlaceSliderMinimum, kPlaceSliderMaximum),
      track(this, kTrack, true, kPlaceSliderMinimum, kPlaceSliderMaximum),
      clearColorBuffer(this, kClearColorBuffer, true, kFlagMinimum, kFlagMaximum),
      clearDepthBuffer(this, kClearDepthBuffer, true, kFlagMinimum, kFlagMaximum),
      copyToSecondaryBuffer(this, kCopyToSecondaryBuffer, true, kFlagMinimum, kFlagMaximum),
      afterPostprocess(this, kAfterPostprocess, true, kFlagMinimum, kFlagMaximum) {}

// The order matters: the copy must be taken before the clears wipe the frame so far, and the scene
// draws last. With no scene connected, the copy and clears still happen.
void ClipNode::Draw(RenderTarget& target, GlobalUniforms& globals, float clipTime) {
  if (IsSet(copyToSecondaryBuffer)) {
    const int32_t w = static_cast<int32_t>(globals.gRenderTargetSize.x);
    const int32_t h = static_cast<int32_t>(globals.gRenderTargetSize.y);
    openGLAPI->BlitFrameBuffer(target.gBufferFramebuffer, target.secondaryFramebuffer, 0, 0, w, h, 0, 0, w, h);
    // The clip draws into the G-buffer, as it would have without the copy.
    openGLAPI->BindFrameBuffer(target.gBufferFramebuffer);
  }
  const bool color = IsSet(clearColorBuffer), depth = IsSet(clearDepthBuffer);
  if (color || depth) {
    // Clear acts on the bound framebuffer, so the one this clip draws to is bound first.
    if (globals.gDirectToScreen >= kFlagSet) {
      target.BindScreen(globals);
    } else {
      target.BindGBuffer(globals);
    }
    openGLAPI->Clear(color, depth, kBlack);
  }
  if (SceneNode* shown = scene.Get()) {
    // The time is set before rendering so that the scene is drawn at the clip's own time, which
    // starts at 0 when the clip begins.
    shown->SetTime(clipTime);
    shown->Render(target, globals);
  }
}

void ClipNode::HandleMessage(const NodeMessage& message) {
  // A new connection changes what a slot yields as much as a new value does;
  // the movie must hear of both to keep its tracks sorted.
  if (message.kind == MessageKind::ValueChanged || message.kind == MessageKind::ConnectionChanged) {
    Notify(MessageKind::ValueChanged);
  }
}

MovieNode::MovieNode() : Node(NodeType::Movie), clips(this, kClips, true) {}

// Sorting waits until the lists are needed, so many edits in a row cost one rebuild.
const MovieNode::TrackList& MovieNode::Tracks() const {
  if (tracksStale_) RebuildTracks();
  return tracks_;
}

void MovieNode::RebuildTracks() const {
  // Cleared before the work starts, so a change reported during the rebuild marks the lists stale
  // again.
  tracksStale_ = false;
  for (auto& track : tracks_) track.clear();
  for (size_t i = 0; i < clips.GetNodeCount(); ++i) {
    ClipNode* clip = clips.Get(i);
    tracks_[TrackIndex(clip->track.GetValue())].push_back(clip);
  }
  for (auto& track : tracks_) {
    // Clips with equal start times keep their order from the clips slot, so which of them gets
    // drawn does not vary between rebuilds.
    std::stable_sort(track.begin(), track.end(), StartsEarlier);
  }
}

void MovieNode::Draw(RenderTarget& target, float time) {
  // The globals outlive the frame, so the switch set by a clip after post-processing has to be
  // reset here.
  globals_.gDirectToScreen = 0;
  bool drawn = false, postProcessed = false;
  for (const auto& track : Tracks()) {
    for (ClipNode* clip : track) {
      const float start = clip->startTime.GetValue();
      const float length = clip->clipLength.GetValue();
      // The end is exclusive: a clip at 4 with length 4 covers times from 4 up to but not
      // including 8, and a clip starting at 8 takes over without a shared frame.
      if (start <= time && time < start + length) {
        if (IsSet(clip->afterPostprocess)) {
          // Post-processing has to finish before this clip is drawn, so that the clip lands on top
          // of its result. The switch then stays on for the later tracks of this frame.
          if (renderPipeline) renderPipeline->PostProcess(target, globals_);
          globals_.gDirectToScreen = 1.0f;
          postProcessed = true;
        }
        clip->Draw(target, globals_, time - start);
        drawn = true;
        // One clip per track is drawn; where two overlap, the one that starts earlier wins.
        break;
      }
      // The list is sorted by start, so no later clip can have begun yet.
      if (start > time) break;
    }
  }
  if (drawn) {
    // No clip asked for post-processing earlier, so it runs once after all tracks.
    if (!postProcessed && renderPipeline) renderPipeline->PostProcess(target, globals_);
    return;
  }
  // In a gap between clips the screen is cleared to black, so the previous picture does not
  // linger.
  target.BindScreen(globals_);
  openGLAPI->Clear(true, true, kBlack);
}

// Looks at every clip, because the one that starts last need not end last: clips 0 to 10 and 4 to
// 6 give 10. An empty movie has length 0, and a NaN end is passed over because the comparison
// fails.
float MovieNode::GetLength() const {
  float length = 0;
  for (const auto& track : Tracks()) {
    for (ClipNode* clip : track) {
      float end = clip->startTime.GetValue() + clip->clipLength.GetValue();
      if (end > length) length = end;
    }
  }
  return length;
}

// Only marks the lists stale; the next Draw or GetLength rebuilds them. Clips forward their own
// slot changes as ValueChanged, so a moved clip is re-sorted as well.
void MovieNode::HandleMessage(const NodeMessage& message) {
  bool changed = message.kind == MessageKind::ConnectionChanged || message.kind == MessageKind::ValueChanged;
  if (changed && message.slot == &clips) tracksStale_ = true;
}

static NodeClassOf<MovieNode> NodeClass_MovieNode(
    "Movie", {"The edit: clips on eight tracks, drawn track by track at each moment. It is as long as its last "
              "clip's end.",
              {{"clips", "the clips of every track"}},
              {}});
// A clip of length 0 is never drawn, since no time is both at or after its start and before its
// end. Track values outside the stated range are clamped by TrackIndex.
static NodeClassOf<ClipNode> NodeClass_ClipNode(
    "Clip", {"Shows a scene on one track of the movie for a stretch of beats.",
             {{"scene", "the scene shown"},
              {"Start time", "where on the movie the clip begins, in beats"},
              {"Clip Length", "how long it lasts, in beats; more than 0"},
              {"Track",
               "the track, 0 to 7; later tracks draw over earlier ones, and clips of one track must not "
               "overlap"},
              {"Clear color buffer", "at 0.5 or more the colour buffer is cleared before the scene is drawn"},
              {"Clear depth buffer", "at 0.5 or more the depth buffer is cleared before the scene is drawn"},
              {"Copy to secondary buffer", "at 0.5 or more the frame so far is copied for the stubs to read first"},
              {"After postprocess",
               "at 0.5 or more the post-processing runs before this clip, which is drawn straight to the screen"}},
             {}});

}  // namespace timeline
