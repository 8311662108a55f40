#include "platform/media/video_player.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

const VideoInfo kNoInfo{};

}  // namespace

void VideoPlayer::Reflect(Reflector<VideoPlayer>& r) {
  r.Field("url", &VideoPlayer::url);
  r.Field("isLooping", &VideoPlayer::isLooping);
  r.Field("playOnAwake", &VideoPlayer::playOnAwake);
  r.Field("timeSource", &VideoPlayer::timeSource);
  r.Field("playbackSpeed", &VideoPlayer::playbackSpeed);
  r.Method("Prepare", &VideoPlayer::Prepare);
  r.Method("Play", &VideoPlayer::Play);
  r.Method("Pause", &VideoPlayer::Pause);
  r.Method("Stop", &VideoPlayer::Stop);
}

const VideoInfo& VideoPlayer::info() const { return decoder_ ? decoder_->info() : kNoInfo; }

void VideoPlayer::Prepare() {
  // A new file (the next ad in the same slot) replaces the one prepared before.
  if (decoder_ && url != openedUrl_) Stop();
  if (decoder_ || Open()) announcePrepared_ = true;
}

bool VideoPlayer::Open() {
  error_.clear();
  auto opened = VideoDecoder::Open(url);
  if (!opened) {
    Fail(opened.error().message);
    return false;
  }
  decoder_ = std::move(opened.value());
  openedUrl_ = url;
  const bool fits = targetTexture && targetTexture->width == decoder_->info().width &&
                    targetTexture->height == decoder_->info().height;
  // A texture of the player's own making follows the video's size; one given is scaled into.
  if (!targetTexture || targetTexture->width <= 0 || targetTexture->height <= 0 ||
      (targetTexture == madeTexture_ && !fits)) {
    auto made = std::make_shared<Texture>();
    made->name = "video " + url;
    made->width = decoder_->info().width;
    made->height = decoder_->info().height;
    made->pixels.assign(static_cast<std::size_t>(made->width) * made->height * 4, 0);
    targetTexture = madeTexture_ = std::move(made);
  }
  time_ = 0.0;
  frame_ = -1;
  hasPending_ = false;
  atEnd_ = false;
  // The first frame goes up at once, so a prepared player already shows a picture.
  Advance();
  return decoder_ != nullptr;
}

void VideoPlayer::Fail(const std::string& message) {
  error_ = message;
  decoder_.reset();
  playing_ = paused_ = false;
  announcePrepared_ = announceStarted_ = false;
  announceError_ = true;
}

void VideoPlayer::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("VideoPlayer on \"{}\": cannot play while disabled", gameObject()->name);
    return;
  }
  if (decoder_ && url != openedUrl_) Stop();
  if (!decoder_) {
    if (!Open()) return;
    announcePrepared_ = true;
  } else if (!playing_ && atEnd_ && time_ >= endTime_) {
    // Played to its end before: a new Play starts over.
    if (auto rewound = decoder_->Rewind(); !rewound) {
      Fail(rewound.error().message);
      return;
    }
    time_ = 0.0;
    frame_ = -1;
    hasPending_ = atEnd_ = false;
    Advance();
    if (!decoder_) return;
  }
  if (playing_) {
    paused_ = false;
    return;
  }
  playing_ = true;
  paused_ = false;
  announceStarted_ = true;
}

void VideoPlayer::Pause() {
  if (playing_) paused_ = true;
}

void VideoPlayer::Stop() {
  decoder_.reset();
  playing_ = paused_ = false;
  announcePrepared_ = announceStarted_ = false;
  time_ = 0.0;
  frame_ = -1;
  hasPending_ = atEnd_ = false;
}

void VideoPlayer::OnEnable() {
  if (playOnAwake && !awakePlayed_) {
    awakePlayed_ = true;
    Play();
  }
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
  // Handlers may stop or fail the player: each step looks again.
  if (announceError_) {
    announceError_ = false;
    const std::string message = error_;
    errorReceived.Emit(*this, message);
  }
  if (announcePrepared_ && decoder_) {
    announcePrepared_ = false;
    prepareCompleted.Emit(*this);
  }
  if (!decoder_ || !playing_ || paused_) return;
  if (announceStarted_) {
    announceStarted_ = false;
    started.Emit(*this);
    if (!decoder_ || !playing_ || paused_) return;
  }
  const float dt =
      timeSource == VideoTimeSource::RealTime ? Time::unscaledDeltaTime : Time::deltaTime;
  const float speed = std::isfinite(playbackSpeed) ? std::clamp(playbackSpeed, 0.f, 10.f) : 1.f;
  time_ += static_cast<double>(dt) * speed;
  Advance();
}

void VideoPlayer::Advance() {
  int decodes = 0;
  bool presented = false;
  for (;;) {
    if (!hasPending_ && !atEnd_) {
      if (decodes == kMaxDecodesPerUpdate) break;
      ++decodes;
      auto next = decoder_->DecodeNext();
      if (!next) {
        Fail(next.error().message);
        return;
      }
      if (next.value()) {
        hasPending_ = true;
      } else if (frame_ < 0) {
        Fail(url + ": no frame could be decoded");
        return;
      } else {
        atEnd_ = true;
        endTime_ = shownTime_ + 1.0 / decoder_->info().frameRate;
      }
    }
    if (hasPending_) {
      // The first frame of a loop shows at once, whatever its time stamp.
      if (frame_ >= 0 && decoder_->pendingTime() > time_ + Time::kEpsilon) break;
      shownTime_ = decoder_->pendingTime();
      decoder_->Present();
      hasPending_ = false;
      // From the time stamp, so frames the codec skipped while behind still count.
      frame_ = std::llround(shownTime_ * decoder_->info().frameRate);
      presented = true;
      continue;
    }
    if (!playing_ || time_ + Time::kEpsilon < endTime_) break;
    loopPointReached.Emit(*this);
    if (!decoder_ || !playing_) return;
    if (!isLooping) {
      playing_ = paused_ = false;
      time_ = endTime_;
      break;
    }
    if (auto rewound = decoder_->Rewind(); !rewound) {
      Fail(rewound.error().message);
      return;
    }
    // A long frame may cover more than one loop: the rest carries into the new one.
    time_ = std::fmod(std::max(time_ - endTime_, 0.0), endTime_);
    frame_ = -1;
    atEnd_ = false;
  }
  if (hasPending_) {
    decoder_->SetSkipNonReference(time_ - decoder_->pendingTime() >
                                  2.0 / decoder_->info().frameRate);
  }
  if (presented) decoder_->ConvertPresented(*targetTexture);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::VideoPlayer, "VideoPlayer")
