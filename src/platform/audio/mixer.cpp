/*
 * Keeps a list of playing voices and moves each through its clip, either summing samples into a
 * buffer (Mix) or just by time (Advance). A voice that reaches its end is only flagged; it stays
 * in the list until TakeEnded or Stop removes it, so its end time can still be read. The clock is
 * the sum of mixed frames and advanced seconds, and end times are measured on it. Find, Runs,
 * ClockLocked and MixVoice expect the caller to hold the mutex.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"

namespace engine {
namespace {

// Adds `n` frames of a clip at pitch 1: the common case, kept to plain multiply-adds.
void AddRun(const float* src, int srcChannels, float* out, int outChannels, std::size_t n,
            float gain) {
  // A stereo clip is averaged into mono output. With more than two output channels only the first
  // two receive sound.
  if (outChannels == 1) {
    if (srcChannels == 1) {
      for (std::size_t k = 0; k < n; ++k) out[k] += src[k] * gain;
    } else {
      for (std::size_t k = 0; k < n; ++k) out[k] += (src[2 * k] + src[2 * k + 1]) * 0.5f * gain;
    }
    return;
  }
  const auto oc = static_cast<std::size_t>(outChannels);
  if (srcChannels == 1 && oc == 2) {
    for (std::size_t k = 0; k < n; ++k) {
      const float v = src[k] * gain;
      out[2 * k] += v;
      out[2 * k + 1] += v;
    }
  } else if (srcChannels == 1) {
    for (std::size_t k = 0; k < n; ++k) {
      const float v = src[k] * gain;
      out[k * oc] += v;
      out[k * oc + 1] += v;
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      out[k * oc] += src[2 * k] * gain;
      out[k * oc + 1] += src[2 * k + 1] * gain;
    }
  }
}

// Adds `n` frames starting at clip frame `pos`, stepping `step` frames each, by linear
// interpolation. `wrap` gives the frame after the last (looping), else the last repeats.
template <int kSrc>
double AddResampled(const float* data, std::size_t frames, bool wrap, double pos, double step,
                    float* out, int outChannels, std::size_t n, float gain) {
  const auto oc = static_cast<std::size_t>(outChannels);
  for (std::size_t k = 0; k < n; ++k, pos += step) {
    // The clamp keeps the read inside the clip if rounding in the repeated additions brings pos up
    // to the end.
    const auto at = std::min(static_cast<std::size_t>(pos), frames - 1);
    // In a 4-frame looping clip, pos 3.25 blends three quarters of frame 3 with one quarter of
    // frame 0.
    const std::size_t next = at + 1 < frames ? at + 1 : (wrap ? 0 : at);
    const auto frac = static_cast<float>(pos - static_cast<double>(at));
    float s[2];
    for (int c = 0; c < kSrc; ++c) {
      const float a = data[at * kSrc + c];
      s[c] = (a + (data[next * kSrc + c] - a) * frac) * gain;
    }
    float* o = out + k * oc;
    if (oc == 1) {
      o[0] += kSrc == 1 ? s[0] : (s[0] + s[kSrc - 1]) * 0.5f;
    } else {
      o[0] += s[0];
      // For a mono clip kSrc - 1 is 0, so both sides get the same sample.
      o[1] += s[kSrc - 1];
    }
  }
  return pos;
}

}  // namespace

Mixer::Mixer(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {
  // Room for the full voice limit up front, so Start does not reallocate while holding the lock.
  voices_.reserve(kMaxVoices);
}

void Mixer::SetFormat(int sampleRate, int channels) {
  std::lock_guard lock(mutex_);
  // Keep the clock continuous across a format change.
  secondsAdvanced_ += static_cast<double>(framesDone_) / sampleRate_;
  // These frames were just turned into seconds at the old rate, such as 24000 at 48000 Hz into 0.5
  // s; keeping the count would add them twice.
  framesDone_ = 0;
  sampleRate_ = sampleRate > 0 ? sampleRate : 48000;
  channels_ = std::clamp(channels, 1, 8);
}

// The pointer leads into voices_, so it is good only until the lock is released or the list
// changes.
Mixer::Voice* Mixer::Find(VoiceId id) {
  for (Voice& v : voices_) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

bool Mixer::Runs(const Voice& v) const {
  return !v.ended && !v.params.paused && !(listenerPaused_ && !v.params.ignoreListenerPause);
}

VoiceId Mixer::Start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  // The mixing code relies on this check: it takes the last frame as frames - 1, wraps by the clip
  // length and handles one or two channels.
  if (!clip || clip->frames() == 0 || clip->channels < 1 || clip->channels > 2) return 0;
  Voice v;
  // Points into the clip's own samples; the voice's clip reference keeps them alive. Taken before
  // clip is moved from below.
  v.data = clip->samples.data();
  v.frames = clip->frames();
  v.channels = clip->channels;
  v.rate = clip->sampleRate;
  v.params = params;
  v.params.pitch = std::clamp(params.pitch, 0.f, kMaxPitch);
  v.clip = std::move(clip);
  std::lock_guard lock(mutex_);
  if (voices_.size() >= kMaxVoices) return 0;
  v.id = nextId_++;
  // When the counter wraps, 0 is skipped because it means no voice.
  if (nextId_ == 0) nextId_ = 1;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

std::optional<VoiceEnd> Mixer::Stop(VoiceId id) {
  std::shared_ptr<const AudioClip> release;  // freed after the lock
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id != id) continue;
    const Voice& v = voices_[i];
    const VoiceEnd end =
        v.ended ? VoiceEnd{id, v.endTime, true} : VoiceEnd{id, ClockLocked(), false};
    release = std::move(voices_[i].clip);
    // The last voice fills the gap, which is fine because the order of voices does not affect the
    // mix.
    voices_[i] = std::move(voices_.back());
    voices_.pop_back();
    return end;
  }
  return std::nullopt;
}

void Mixer::StopAll() {
  // Declared before the lock, so it is destroyed after it and the clips are released with the
  // mutex free.
  std::vector<Voice> gone;
  std::lock_guard lock(mutex_);
  gone.swap(voices_);
  voices_.reserve(kMaxVoices);
}

void Mixer::Set(VoiceId id, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    v->params = params;
    v->params.pitch = std::clamp(params.pitch, 0.f, kMaxPitch);
  }
}

std::optional<double> Mixer::Position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  if (!v || v->ended) return std::nullopt;
  return v->position / v->rate;
}

void Mixer::Seek(VoiceId id, double seconds) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(id);
  if (!v || v->ended || !std::isfinite(seconds)) return;
  // Seeking to or past the end parks the position there; the next step that moves the voice ends
  // it, or wraps it if it loops.
  v->position = std::clamp(seconds * v->rate, 0.0, static_cast<double>(v->frames));
}

void Mixer::SetListener(float gain, bool paused) {
  std::lock_guard lock(mutex_);
  listenerGain_ = std::isfinite(gain) ? std::max(gain, 0.f) : 0.f;
  listenerPaused_ = paused;
}

double Mixer::clock() const {
  std::lock_guard lock(mutex_);
  return ClockLocked();
}

double Mixer::ClockLocked() const {
  return secondsAdvanced_ + static_cast<double>(framesDone_) / sampleRate_;
}

std::size_t Mixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::Mix(float* out, std::size_t frames) {
  std::lock_guard lock(mutex_);
  // Voices add to the buffer, so it must start at zero; with nothing running this is the silence.
  std::fill(out, out + frames * static_cast<std::size_t>(channels_), 0.f);
  const double start = ClockLocked();
  for (Voice& v : voices_) {
    if (!Runs(v)) continue;
    const std::size_t done = MixVoice(v, out, frames, v.params.gain * listenerGain_);
    // A voice that ends 240 frames into a 48000 Hz buffer gets an end time 5 ms after the buffer's
    // start.
    if (v.ended) v.endTime = start + static_cast<double>(done) / sampleRate_;
  }
  // Moves on after the loop and even when no voice runs, so the clock follows output, not
  // playback.
  framesDone_ += frames;
}

std::size_t Mixer::MixVoice(Voice& v, float* out, std::size_t frames, float gain) {
  // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output steps 0.91875.
  const double step = v.rate / sampleRate_ * v.params.pitch;
  if (!(step > 0)) return frames;
  const auto oc = static_cast<std::size_t>(channels_);
  const auto last = static_cast<double>(v.frames);
  std::size_t i = 0;
  while (i < frames) {
    if (v.position >= last) {
      if (!v.params.loop) break;
      // Keeps the overshoot so a loop stays in time: position 4.5 in a 4-frame clip becomes 0.5.
      v.position = std::fmod(v.position, last);
    }
    // Samples can be added without interpolation only while the position is a whole frame; a
    // fractional Seek takes the slower path below.
    if (step == 1.0 && v.position == std::floor(v.position)) {
      const auto at = static_cast<std::size_t>(v.position);
      const std::size_t n = std::min(frames - i, v.frames - at);
      AddRun(v.data + at * v.channels, v.channels, out + i * oc, channels_, n, gain);
      v.position += static_cast<double>(n);
      i += n;
      continue;
    }
    // Linear interpolation up to the end of the clip or of the buffer, whichever comes first.
    const auto toEnd = static_cast<std::size_t>(std::ceil((last - v.position) / step));
    // From position 2.5 with 4 clip frames and step 0.5, toEnd is 3. The minimum of 1 makes every
    // pass move i on.
    const std::size_t n = std::min(frames - i, std::max<std::size_t>(toEnd, 1));
    float* o = out + i * oc;
    v.position = v.channels == 1 ? AddResampled<1>(v.data, v.frames, v.params.loop, v.position,
                                                   step, o, channels_, n, gain)
                                 : AddResampled<2>(v.data, v.frames, v.params.loop, v.position,
                                                   step, o, channels_, n, gain);
    i += n;
  }
  // Checked after the loop, so a voice that finishes exactly at the buffer's edge ends in this
  // call, not the next.
  if (!v.params.loop && v.position >= last) {
    v.ended = true;
    // The frame within this buffer where the last sample played.
    const double over = (v.position - last) / step;
    // With 4 clip frames, start 0 and step 1.5, three output frames leave the position at 4.5; 3 -
    // 0.333 is cut to frame 2.
    return static_cast<std::size_t>(std::max(0.0, static_cast<double>(i) - over));
  }
  return frames;
}

void Mixer::Advance(double seconds) {
  // Written so that NaN is turned away along with zero and negative times.
  if (!(seconds > 0)) return;
  std::lock_guard lock(mutex_);
  const double start = ClockLocked();
  for (Voice& v : voices_) {
    if (!Runs(v)) continue;
    const double speed = v.rate * v.params.pitch;
    if (!(speed > 0)) continue;
    const double target = v.position + seconds * speed;
    const auto last = static_cast<double>(v.frames);
    if (target < last) {
      v.position = target;
    } else if (v.params.loop) {
      v.position = std::fmod(target, last);
    } else {
      // At 96000 clip frames per second, a voice at 36000 of 48000 ends 0.125 s after start, even
      // if seconds is 0.25.
      v.endTime = start + (last - v.position) / speed;
      v.position = last;
      v.ended = true;
    }
  }
  secondsAdvanced_ += seconds;
}

std::vector<VoiceEnd> Mixer::TakeEnded() {
  std::vector<VoiceEnd> ended;
  std::vector<std::shared_ptr<const AudioClip>> release;  // freed after the lock
  std::lock_guard lock(mutex_);
  // The index stays put after a removal, because the voice moved into the slot has not been
  // checked yet.
  for (std::size_t i = 0; i < voices_.size();) {
    if (!voices_[i].ended) {
      ++i;
      continue;
    }
    ended.push_back({voices_[i].id, voices_[i].endTime, true});
    release.push_back(std::move(voices_[i].clip));
    voices_[i] = std::move(voices_.back());
    voices_.pop_back();
  }
  return ended;
}

}  // namespace engine
