#pragma once

#include <array>
#include <vector>

#include "core/Node.h"
#include "render/GlobalUniforms.h"
#include "core/Slot.h"
#include "timeline/ClipNode.h"

// The edit: clips on eight tracks, each track sorted by start time.
class MovieNode : public Node {
 public:
  static constexpr int kTrackCount = 8;

  MovieNode();

  float GetLength() const;
  void RebuildTracks();
  // Draws the active clip of every track at movie time `time` and runs the
  // post-processing; clears the window when no clip is active.
  void Draw(RenderTarget& target, float time);
  GlobalUniforms& GetGlobals() { return globals_; }
  const std::vector<ClipNode*>& GetTrack(int index) const { return tracks_[index]; }

 private:
  // Declared before the slot: handlers may run while the slot is built.
  std::array<std::vector<ClipNode*>, kTrackCount> tracks_;
  GlobalUniforms globals_{};

 public:
  TypedSlot<NodeType::Clip, ClipNode> clips;

  void HandleMessage(const NodeMessage& message) override;
};
