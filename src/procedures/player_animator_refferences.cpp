/*
 * Turns calls from the hand animation into sounds and effects on the current patient. The game
 * manager and its patient are looked up again at each call, so an effect goes to whoever is
 * current at that frame. The sounds go out through AudioPlayer, and a missing target skips its own
 * effect or ends the call.
 */
#include "procedures/player_animator_refferences.h"

#include "clinic/game_manager.h"
#include "core/audio_player.h"
#include "interaction/attachables.h"
#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "procedures/tear_spawner.h"

using namespace engine;

namespace {
constexpr float kPunchShake = 0.5f;
}  // namespace

void Player_animator_refferences::Punch_particles() {
  FP::GameManager* gm = FP::GameManager::Instance();
  if (!gm) return;
  if (ParticleSystem* particles = gm->Punch_Particles.Get()) particles->Play();
  gm->Shake(kPunchShake);
  AudioPlayer::PlayAudio(Punch_audio);
  GameObject* fruit = gm->Current_Fruit.Get();
  // Only the tears need a patient, so this check comes after the particles, shake and sound, which
  // a punch without a patient still gets.
  if (!fruit) return;
  // A patient without tears is a content fault; the hit itself has happened by now.
  if (auto* tears = fruit->GetComponent<TearSpawner>()) {
    tears->Cry();
  } else {
    Log::Warning("Punch_particles: the patient has no TearSpawner");
  }
}

// For callers that already hold the clip; Reflect registers only the form that takes a name.
void Player_animator_refferences::Play_audio(std::shared_ptr<AudioClip> clip) {
  AudioPlayer::PlayAudio(std::move(clip));
}

void Player_animator_refferences::Play_audio(const std::string& clipName) {
  auto clip = Content::Load<AudioClip>(clipName);
  // The load gives either a clip or an error. An unknown name is logged and nothing is played, so
  // the animation goes on without the sound.
  if (!clip) {
    Log::Warning("Play_audio: no sound '{}': {}", clipName, clip.error().message);
    return;
  }
  AudioPlayer::PlayAudio(std::move(clip.value()));
}

void Player_animator_refferences::Angry_symbole_active() { SetAngrySymbol(true); }

void Player_animator_refferences::Angry_symbole_Deactive() { SetAngrySymbol(false); }

// The manager, the patient, its Attachables and the symbol may each be missing, and then nothing
// changes. Showing and hiding reach the same symbol only if the current patient is the same at
// both calls.
void Player_animator_refferences::SetAngrySymbol(bool shown) {
  FP::GameManager* gm = FP::GameManager::Instance();
  GameObject* fruit = gm ? gm->Current_Fruit.Get() : nullptr;
  auto* marks = fruit ? fruit->GetComponent<Attachables>() : nullptr;
  if (!marks) return;
  if (GameObject* symbol = marks->Angry_symbol.Get()) symbol->SetActive(shown);
}

void Player_animator_refferences::Reflect(Reflector<Player_animator_refferences>& r) {
  r.Field("Punch_audio", &Player_animator_refferences::Punch_audio);
  r.Method("Punch_particles", &Player_animator_refferences::Punch_particles);
  // The cast picks the overload that takes a name; the bare method address would be ambiguous
  // between the two.
  r.Method("Play_audio", static_cast<void (Player_animator_refferences::*)(const std::string&)>(
                             &Player_animator_refferences::Play_audio));
  r.Method("Angry_symbole_active", &Player_animator_refferences::Angry_symbole_active);
  r.Method("Angry_symbole_Deactive", &Player_animator_refferences::Angry_symbole_Deactive);
}

ORCHARD_REGISTER_TYPE(Player_animator_refferences, "Player_animator_refferences")
