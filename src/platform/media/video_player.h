#pragma once
// VideoPlayer: plays a video file into a texture that a raw image or a material shows (give the
// same texture to `ui::RawImage::texture` or `Material::SetMainTexture`).
//
//   Prepare()  opens the file, reads its frame count, rate and size, and draws the first frame;
//              `prepareCompleted` follows in the player's next Update (so a handler connected
//              right after Prepare still hears it). Bad files report through `errorReceived`.
//   Play()     prepares when needed; `started` in the Update where playback begins.
//   End        `loopPointReached` when the last frame's time is over; a looping player then
//              starts again from the first frame, any other stops with the last frame shown.
//
// Time: game time (scaled, frozen while timeScale is 0) or real time (what in-house ads use while
// the game clock is held). Each Update decodes only the frames due by now and at most
// kMaxDecodesPerUpdate of them, converting only the newest; a player that falls behind skips
// frames that nothing depends on until it has caught up.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/event/signal.h"
#include "platform/media/texture.h"
#include "platform/media/video_decoder.h"
#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

enum class VideoTimeSource : std::uint8_t { GameTime, RealTime };

class VideoPlayer : public Behaviour {
 public:
  static constexpr int kMaxDecodesPerUpdate = 4;

  /// Path of the video file (in the data folder for downloads).
  std::string url;
  bool isLooping = false;
  /// Plays `url` when the player is enabled for the first time.
  bool playOnAwake = false;
  VideoTimeSource timeSource = VideoTimeSource::GameTime;
  /// 0..10; 1 plays at the video's own rate.
  float playbackSpeed = 1.f;
  /// Where frames go, scaled to its size (a 512x512 target, say). When empty at Prepare, the
  /// player makes one of the video's size; texture() gives it either way.
  std::shared_ptr<Texture> targetTexture;

  Signal<VideoPlayer&> prepareCompleted;
  Signal<VideoPlayer&> started;
  Signal<VideoPlayer&> loopPointReached;
  Signal<VideoPlayer&, const std::string&> errorReceived;

  void Prepare();
  void Play();
  void Pause();
  /// Stops and forgets the file: the next Play prepares again. A changed `url` also takes effect
  /// at the next Prepare or Play.
  void Stop();

  bool isPrepared() const { return decoder_ != nullptr; }
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  /// Seconds into the video (within the current loop).
  double time() const { return time_; }
  /// Index of the frame on the texture (from its time stamp); -1 before the first.
  std::int64_t frame() const { return frame_; }
  /// Probed facts; zeros until prepared.
  const VideoInfo& info() const;
  std::int64_t frameCount() const { return info().frameCount; }
  double frameRate() const { return info().frameRate; }
  double length() const { return info().duration; }
  int width() const { return info().width; }
  int height() const { return info().height; }
  std::shared_ptr<Texture> texture() const { return targetTexture; }
  /// The last error, empty when none.
  const std::string& lastError() const { return error_; }

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<VideoPlayer>& r);

 private:
  bool Open();
  void Fail(const std::string& message);
  /// Decodes and presents what is due at time_; handles the end and the loop.
  void Advance();

  std::unique_ptr<VideoDecoder> decoder_;
  std::string openedUrl_;
  std::shared_ptr<Texture> madeTexture_;
  std::string error_;
  double time_ = 0.0;
  /// Time stamp of the frame on the texture, and when the video ends (known at its last frame).
  double shownTime_ = 0.0;
  double endTime_ = 0.0;
  std::int64_t frame_ = -1;
  bool hasPending_ = false;
  bool atEnd_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool announcePrepared_ = false;
  bool announceStarted_ = false;
  bool announceError_ = false;
  bool awakePlayed_ = false;
};

}  // namespace engine
