/*
 * Records voice starts and ends in a bounded history that can be searched by voice or filtered to
 * what still plays.
 */
#include "platform/audio/null_audio_backend.h"

namespace engine {

void NullAudioBackend::OnVoiceStarted(const VoiceRecord& record) {
  history_.push_back(record);
  if (history_.size() <= kMaxHistory) return;
  // Drop the oldest finished record; voices still sounding stay whatever their age.
  for (auto it = history_.begin(); it != history_.end(); ++it) {
    if (!it->playing()) {
      history_.erase(it);
      return;
    }
  }
}

void NullAudioBackend::OnVoiceEnded(VoiceId voice, double time, bool stopped) {
  // Searches from the newest record, since recent voices are the likeliest to end.
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (it->voice == voice && it->playing()) {
      it->endTime = time;
      it->stopped = stopped;
      return;
    }
  }
}

// The pointers lead into history_; a later start that drops a record can invalidate them.
std::vector<const VoiceRecord*> NullAudioBackend::Playing() const {
  std::vector<const VoiceRecord*> out;
  for (const VoiceRecord& r : history_) {
    if (r.playing()) out.push_back(&r);
  }
  return out;
}

const VoiceRecord* NullAudioBackend::Find(VoiceId voice) const {
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (it->voice == voice) return &*it;
  }
  return nullptr;
}

}  // namespace engine
