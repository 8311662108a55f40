#pragma once
// VideoDecoder: one video file (or its bytes) on FFmpeg, decoded frame by frame in presentation
// order into RGBA8 textures. No engine time here: VideoPlayer decides which frames are due.
//
// Video files come from downloads, so they are outside input: only the listed containers are
// opened (no playlists or network protocols), the frame size is checked against the picture
// limits before the codec is opened, and a frame of another size mid-stream is an error.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/runtime/result.h"

namespace engine {

class Texture;

struct VideoInfo {
  /// Seconds from the first frame to the end of the last.
  double duration = 0.0;
  /// Frames in the video stream, counted from the container's packets, not its header.
  std::int64_t frameCount = 0;
  /// Frames per second (the stream's average rate).
  double frameRate = 0.0;
  int width = 0;
  int height = 0;
  /// The codec's short name ("h264", "mpeg4", ...).
  std::string codec;
};

class VideoDecoder {
 public:
  /// Containers taken: MP4/MOV, AVI, Matroska/WebM.
  static constexpr const char* kContainers = "mov,mp4,m4a,3gp,3g2,mj2,avi,matroska,webm";
  /// Decoding errors in a row that are still played through (a damaged packet or two).
  static constexpr int kMaxBadPacketsInARow = 8;

  static Result<std::unique_ptr<VideoDecoder>> Open(const std::filesystem::path& path);
  /// Decodes from memory the caller keeps alive for the decoder's lifetime.
  static Result<std::unique_ptr<VideoDecoder>> OpenMemory(std::span<const std::uint8_t> bytes,
                                                          std::string label = "video");
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  const VideoInfo& info() const { return info_; }

  /// Decodes the next frame into the decoder's pending frame: true when one came, false at the
  /// end of the stream.
  Result<bool> DecodeNext();
  /// Seconds of the pending frame from the start of the video.
  double pendingTime() const { return pendingTime_; }
  /// Makes the pending frame the presented one (what ConvertPresented draws).
  void Present();
  bool hasPresented() const { return hasPresented_; }
  /// Draws the presented frame into `target`, scaled to the target's size.
  void ConvertPresented(Texture& target);
  /// While behind, frames no other frame depends on are skipped by the codec (not decoded).
  void SetSkipNonReference(bool skip);
  /// Back to the first frame; the next DecodeNext gives it.
  Result<void> Rewind();

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  static Result<std::unique_ptr<VideoDecoder>> Start(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  VideoInfo info_;
  double pendingTime_ = 0.0;
  bool hasPresented_ = false;
};

/// Opens `path` and reads its stream information (a full pass over the packets, no decoding).
Result<VideoInfo> ProbeVideo(const std::filesystem::path& path);

}  // namespace engine
