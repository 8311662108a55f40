#pragma once
// The null back end: no device. Voices advance with the frame's real time, and every voice is
// kept in a history (clip, source, start and end, loop) so tests and headless runs can tell what
// sounds.

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace engine {

class NullAudioBackend final : public AudioBackend {
 public:
  /// Older finished records are dropped beyond this, so long headless runs stay small.
  static constexpr std::size_t kMaxHistory = 4096;

  std::string_view name() const override { return "null"; }
  void Update(double unscaledSeconds) override { mixer_.Advance(unscaledSeconds); }
  void OnVoiceStarted(const VoiceRecord& record) override;
  void OnVoiceEnded(VoiceId voice, double time, bool stopped) override;

  /// Every voice in start order, finished ones included (up to kMaxHistory).
  const std::deque<VoiceRecord>& history() const { return history_; }
  /// The voices sounding now.
  std::vector<const VoiceRecord*> Playing() const;
  const VoiceRecord* Find(VoiceId voice) const;

 private:
  std::deque<VoiceRecord> history_;
};

}  // namespace engine
