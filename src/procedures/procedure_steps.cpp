/*
 * Small helpers that the hand procedures call in any order, plus HeldPose, which carries a pose
 * from one frame to the next. Those that take a pointer accept null, so callers can pass on
 * whatever they found.
 */
#include "procedures/procedure_steps.h"

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "core/audio_player.h"
#include "platform/physics/physics.h"
#include "platform/runtime/random.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_group.h"
#include "shell/settings_keys.h"

namespace procedure_steps {

void ShowHud(FP::UIManager* ui, bool shown) {
  engine::ui::CanvasGroup* group = ui ? ui->_canvasGroup.Get() : nullptr;
  if (group) group->gameObject()->SetActive(shown);
}

void SetHandAnimator(FP::GameManager* gm, bool enabled) {
  if (engine::Animator* animator = gm ? gm->playerAnimator.Get() : nullptr) {
    animator->SetEnabled(enabled);
  }
}

void DisableColliders(engine::GameObject* part) {
  if (!part) return;
  for (engine::Collider* collider : part->GetComponents<engine::Collider>()) {
    collider->SetEnabled(false);
  }
}

void PlayRandom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
  // Must come before the draw, since an empty list has no valid index; three clips give 0, 1 or 2.
  if (clips.empty()) return;
  const int pick = engine::Random::Range(0, static_cast<int>(clips.size()));
  AudioPlayer::PlayAudio(clips[static_cast<std::size_t>(pick)]);
}

bool TutorialRunning() { return SettingsKeys::kTutorialCompleted.Get() == 0; }

// Reads both positions at the same moment: the world one stays fixed if the player moves, the
// local one goes with the parent.
HandRest StoreHand(const engine::GameObject& hand) {
  return {hand.transform()->position(), hand.transform()->localPosition()};
}

void HeldPose::Hold(const engine::GameObject* hand) {
  // A null hand ends an earlier hold. Otherwise the pose is copied, so later moves of the hand do
  // not change it.
  held_ = hand != nullptr;
  if (!hand) return;
  position_ = hand->transform()->position();
  rotation_ = hand->transform()->rotation();
}

void HeldPose::Apply(engine::GameObject* hand) const {
  // Writes the world pose, which cancels whatever the parent's movement did to the hand.
  if (held_ && hand) hand->transform()->SetPositionAndRotation(position_, rotation_);
}

}  // namespace procedure_steps
