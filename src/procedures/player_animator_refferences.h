#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// On the player's hands model: what the hand clips call at their marked frames.
class Player_animator_refferences : public engine::Behaviour {
 public:
  std::shared_ptr<engine::AudioClip> Punch_audio;

  /// The punch's hit frame: particles, camera shake, the smack, and the patient's tears.
  void Punch_particles();
  void Play_audio(std::shared_ptr<engine::AudioClip> clip);
  /// The frame-event form: clip events carry the sound's content name ("Grab" for
  /// sound:Grab).
  void Play_audio(const std::string& clipName);
  void Angry_symbole_active();
  void Angry_symbole_Deactive();

  static void Reflect(engine::Reflector<Player_animator_refferences>& r);

 private:
  void SetAngrySymbol(bool shown);
};
