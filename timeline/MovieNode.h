#pragma once

#include <array>
#include <vector>

#include "core/Node.h"
#include "core/Slot.h"
#include "render/GlobalUniforms.h"
#include "timeline/ClipNode.h"

namespace timeline {

// The edit: clips on eight tracks, each track sorted by start time.
class MovieNode : public core::Node {
 public:
  static constexpr int kTrackCount = 8;

  MovieNode();

  float GetLength() const;
  // Draws the active clip of every track at movie time `time` and runs the
  // post-processing; clears the window when no clip is active.
  void Draw(render::RenderTarget& target, float time);
  render::GlobalUniforms& GetGlobals() { return globals_; }
  const std::vector<ClipNode*>& GetTrack(int index) const { return Tracks()[index]; }

 private:
  using TrackList = std::array<std::vector<ClipNode*>, kTrackCount>;
  // The tracks as the clips now are. A change to the clips only marks them:
  // a load of thousands of clips hears of each, and sorting them all again
  // for every one would take time growing with the square of their number.
  const TrackList& Tracks() const;
  void RebuildTracks() const;

  // Declared before the slot: handlers may run while the slot is built.
  mutable TrackList tracks_;
  mutable bool tracksStale_ = false;
  render::GlobalUniforms globals_{};

 public:
  core::TypedSlot<core::NodeType::Clip, ClipNode> clips;

  void HandleMessage(const core::NodeMessage& message) override;
};

}  // namespace timeline
