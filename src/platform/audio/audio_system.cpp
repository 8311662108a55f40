/*
 * Ties audio sources to mixer voices and tells the back end when each voice starts and ends. Start
 * gets a voice from the mixer and stores its owner under the voice id. The voice then leaves in
 * one of two ways: Stop removes it at once, or AfterLateUpdate collects it after it has run out.
 * Both report the end and erase the owner entry, but Stop does not tell the source; StopAllVoices
 * does that itself.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sdl_audio_backend.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

AudioBackendKind FromEnvironment() {
  const char* v = std::getenv("ORCHARD_AUDIO");
  return v && std::string_view(v) == "sdl" ? AudioBackendKind::Sdl : AudioBackendKind::Null;
}

AudioBackendKind& DefaultKind() {
  // The environment is read once, on first use; SetDefaultBackend overwrites the result for
  // systems built afterwards.
  static AudioBackendKind kind = FromEnvironment();
  return kind;
}

}  // namespace

void AudioSystem::SetDefaultBackend(AudioBackendKind kind) { DefaultKind() = kind; }
AudioBackendKind AudioSystem::DefaultBackend() { return DefaultKind(); }

AudioSystem::AudioSystem() {
  if (DefaultBackend() == AudioBackendKind::Sdl) {
    auto sdl = SdlAudioBackend::Open({});
    if (sdl) {
      backend_ = std::move(sdl.value());
    } else {
      Log::Warning("audio: {}; the game runs without sound", sdl.error().message);
    }
  }
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
}

AudioSystem::~AudioSystem() {
  StopAllVoices();
  backend_.reset();
  AudioListener::volume = 1.f;
  AudioListener::pause = false;
}

NullAudioBackend* AudioSystem::nullBackend() {
  return dynamic_cast<NullAudioBackend*>(backend_.get());
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  // Must come before the swap: the ends are reported to the old back end, whose mixer knows these
  // ids.
  StopAllVoices();
  backend_ = std::move(backend);
}

void AudioSystem::StopAllVoices() {
  // Stop erases from owners_, so the loop walks a moved-out map whose iterators stay valid.
  auto owners = std::move(owners_);
  owners_.clear();
  for (auto& [id, ref] : owners) {
    Stop(id);
    if (AudioSource* s = ref.Get()) s->Forget(id);
  }
}

VoiceId AudioSystem::Start(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                           const VoiceParams& params, bool oneShot) {
  Mixer& mixer = backend_->mixer();
  // Read before the voice exists, so the recorded start cannot fall after its first mixed frame.
  const double now = mixer.clock();
  const VoiceId id = mixer.Start(clip, params);
  if (id == 0) {
    if (clip && clip->frames() > 0)
      Log::Warning("audio: all {} voices are busy", Mixer::kMaxVoices);
    return 0;
  }
  owners_[id] = Ref<AudioSource>(&source);
  VoiceRecord record;
  record.voice = id;
  record.clip = std::move(clip);
  record.source = Ref<AudioSource>(&source);
  record.loop = params.loop;
  record.oneShot = oneShot;
  record.startTime = now;
  backend_->OnVoiceStarted(record);
  return id;
}

void AudioSystem::Stop(VoiceId voice) {
  owners_.erase(voice);
  if (auto end = backend_->mixer().Stop(voice)) {
    // A voice that ran out but was not yet collected keeps its own end time and counts as
    // finished, not stopped.
    backend_->OnVoiceEnded(voice, end->time, !end->ranOut);
  }
}

std::optional<double> AudioSystem::Position(VoiceId voice) const {
  return backend_->mixer().Position(voice);
}

float AudioSystem::DistanceGain(const AudioSource& source) const {
  const float blend = std::clamp(source.spatialBlend, 0.f, 1.f);
  if (blend <= 0.f) return 1.f;
  const AudioListener* listener = nullptr;
  for (const auto& ref : listeners_) {
    if ((listener = ref.Get())) break;
  }
  if (!listener) return 1.f;
  // The floor keeps the divisor above zero, and raising maxDistance to minDistance keeps the clamp
  // bounds in order.
  const float minDistance = std::max(source.minDistance, 1e-3f);
  const float maxDistance = std::max(source.maxDistance, minDistance);
  const float distance =
      glm::length(source.transform()->position() - listener->transform()->position());
  const float attenuation = minDistance / std::clamp(distance, minDistance, maxDistance);
  // With minDistance 1, distance 4 and blend 0.5, attenuation is 0.25 and the result is 0.625.
  return 1.f + (attenuation - 1.f) * blend;
}

void AudioSystem::AddListener(AudioListener& listener) {
  listeners_.push_back(Ref<AudioListener>(&listener));
}

void AudioSystem::RemoveListener(AudioListener& listener) {
  std::erase_if(listeners_,
                [&](const Ref<AudioListener>& r) { return !r || r.Get() == &listener; });
}

void AudioSystem::AfterLateUpdate() {
  Mixer& mixer = backend_->mixer();
  mixer.SetListener(std::clamp(AudioListener::volume, 0.f, 1.f), AudioListener::pause);
  // Stop would erase from owners_ during the loop, so voices whose source is gone are only noted
  // here.
  std::vector<VoiceId> orphans;
  for (const auto& [id, ref] : owners_) {
    const AudioSource* source = ref.Get();
    if (!source) {
      orphans.push_back(id);
      continue;
    }
    for (const AudioSource::Voice& v : source->voices_) {
      if (v.id == id) mixer.Set(id, source->ParamsFor(v, DistanceGain(*source)));
    }
  }
  for (VoiceId id : orphans) Stop(id);

  // Runs between passing the settings and taking the ended voices, so a voice that Update finishes
  // is reported in the same frame.
  backend_->Update(Time::unscaledDeltaTime);

  for (const VoiceEnd& end : mixer.TakeEnded()) {
    backend_->OnVoiceEnded(end.id, end.time, false);
    auto it = owners_.find(end.id);
    if (it == owners_.end()) continue;
    if (AudioSource* s = it->second.Get()) s->Forget(end.id);
    owners_.erase(it);
  }
}

}  // namespace engine
