#pragma once

#include <memory>
#include <vector>

#include "core/scene_singleton.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_clip.h"
#include "platform/camera/impulse_source.h"
#include "platform/event/signal.h"
#include "platform/input/first_person_controller.h"
#include "platform/render/particle_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

class NPC;

namespace FP {

/// The clinic scene's hub: the references the clinic components share and a few small operations
/// on them. It decides nothing about a patient's flow.
class GameManager : public SceneSingleton<GameManager> {
 public:
  using TickUpdate = engine::Signal<>;
  using FixedTickUpdate = engine::Signal<>;

  engine::Ref<engine::Transform> player;
  engine::Ref<engine::GameObject> stampcam;
  engine::Ref<engine::Transform> stampPos;
  /// Disabled while a scripted hand move runs, so its clips do not fight the tweens.
  engine::Ref<engine::Animator> playerAnimator;
  engine::Ref<engine::GameObject> Left_hand;
  engine::Ref<engine::GameObject> Right_hand;
  /// Set by the checkpoint mode at run time; not scene data.
  engine::Ref<NPC> currentNPC;
  TickUpdate m_TickUpdate;
  FixedTickUpdate m_FixedTickUpdate;
  engine::Ref<engine::FirstPersonController> _playerController;
  engine::Vec3 lastPosition{0.f};
  /// The same point in the hand's parent: the release returns the hand there, since the player may
  /// have turned while holding the gun.
  engine::Vec3 lastLocalPosition{0.f};
  /// The object currently aimed at; rewritten every frame by the aim rays.
  engine::Ref<engine::GameObject> Current_patient;
  engine::Ref<engine::GameObject> Tweezer;
  engine::Ref<engine::GameObject> tweezer_worm_pos;
  engine::Ref<engine::Transform> Right_hand_backwards_target;
  engine::Ref<engine::GameObject> Water_Gun;
  /// The patient on the hook; null while the hook is empty.
  engine::Ref<engine::GameObject> Current_Fruit;
  engine::Ref<engine::ImpulseSource> DefaultCameraShaker;
  engine::Ref<engine::GameObject> Pregnent_hand_Camera;
  engine::Ref<engine::GameObject> Insects_hand_Camera;
  engine::Ref<engine::GameObject> Scalp_hand_camera;
  engine::Ref<engine::Transform> Fruit_spawn_point;
  engine::Ref<engine::ParticleSystem> Punch_Particles;
  engine::Ref<engine::Transform> Left_hand_Scaner;
  engine::Ref<engine::Transform> Right_hand_Scaner;
  engine::Ref<engine::GameObject> Buzzer_indication;
  std::vector<std::shared_ptr<engine::AudioClip>> Task_complete_audio;
  bool Towards_player = false;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void SetPlayerPos(engine::Transform* pos);
  void PlayerControles(bool Status);
  void ResetPosition();
  void Store_transform();
  void Release_waterGun();
  /// A camera shake of strength `force` from DefaultCameraShaker.
  void Shake(float force);
  /// The washing task is finished.
  void Task_complete();
  void Play_audio_complete();

  static void Reflect(engine::Reflector<GameManager>& r);
};

}  // namespace FP
