#pragma once
// The scene chores every hand procedure repeats: the HUD hidden while the hand works, the hands'
// animator switched off so tweens alone move the hand, one random clip of a list, the tutorial
// check.

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"

namespace FP {
class GameManager;
class UIManager;
}  // namespace FP

namespace procedure_steps {

/// Shows or hides the HUD group (the UI manager's `_canvasGroup` object).
void ShowHud(FP::UIManager* ui, bool shown);
/// Enables or disables the hands' animator (`playerAnimator`).
void SetHandAnimator(FP::GameManager* gm, bool enabled);
/// Disables every collider of `part`, so the aim rays no longer find it.
void DisableColliders(engine::GameObject* part);
/// One clip of `clips` at random through the clinic's one-shot output; nothing for an empty list.
void PlayRandom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
/// Whether the first-run tutorial is still running ("TutorialCompleted" reads 0).
bool TutorialRunning();

/// Where the right hand was when a procedure took it, in the world and beside the player.
struct HandRest {
  engine::Vec3 world{0.f};
  engine::Vec3 local{0.f};
};
HandRest StoreHand(const engine::GameObject& hand);

/// A hand held at one world pose while its parent moves (the view blending back from a close-up).
class HeldPose {
 public:
  void Hold(const engine::GameObject* hand);
  void Release() { held_ = false; }
  /// Puts `hand` back at the held pose; call after the frame's moves (LateUpdate).
  void Apply(engine::GameObject* hand) const;

 private:
  bool held_ = false;
  engine::Vec3 position_{0.f};
  engine::Quat rotation_{1.f, 0.f, 0.f, 0.f};
};

}  // namespace procedure_steps
