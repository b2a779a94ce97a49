#pragma once

#include <string>

namespace app {

// How a video is encoded. H.264 and HEVC are for watching and uploading
// (4:2:0, so even sizes only); FFV1 keeps every pixel of the capture and
// ProRes 4444 is what editors take in.
enum class VideoCodec { kH264, kHevc, kFfv1, kProres };

struct VideoSettings {
  static constexpr int kDefaultCrf = 18;
  static constexpr int kMaxCrf = 51;

  VideoCodec codec = VideoCodec::kH264;
  // Constant rate factor, lower is better: H.264 and HEVC only.
  int crf = kDefaultCrf;
};

inline const char* NameOf(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::kH264: return "h264";
    case VideoCodec::kHevc: return "hevc";
    case VideoCodec::kFfv1: return "ffv1";
    case VideoCodec::kProres: return "prores";
  }
  return "h264";
}

inline bool VideoCodecNamed(const std::string& name, VideoCodec* codec) {
  for (VideoCodec candidate : {VideoCodec::kH264, VideoCodec::kHevc, VideoCodec::kFfv1, VideoCodec::kProres}) {
    if (name == NameOf(candidate)) {
      *codec = candidate;
      return true;
    }
  }
  return false;
}

// Whether the codec's pictures are stored at a quality set by --crf.
inline bool TakesCrf(VideoCodec codec) { return codec == VideoCodec::kH264 || codec == VideoCodec::kHevc; }
// Whether it stores colour for pairs of pixels, so sizes must be even.
inline bool NeedsEvenSize(VideoCodec codec) { return codec != VideoCodec::kFfv1; }

}  // namespace app
