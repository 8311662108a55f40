#include "core/sound_player.h"

#include "core/sound_manager.h"

namespace {

// The hooks have no clips to play; all they can tell is whether a manager would take one.
void CheckManager() { (void)SoundManager::Instance(); }

}  // namespace

void SoundPlayer::PlayClickSound() { CheckManager(); }
void SoundPlayer::PlayCashSound() { CheckManager(); }
void SoundPlayer::PlayAchievementSound() { CheckManager(); }
void SoundPlayer::PlayFailureSound() { CheckManager(); }
void SoundPlayer::PlayCleanerSound() { CheckManager(); }
void SoundPlayer::PlayPickSound() { CheckManager(); }
void SoundPlayer::PlayDropSound() { CheckManager(); }
void SoundPlayer::PlayPopUpSound() { CheckManager(); }
void SoundPlayer::PlayBarrierRemoveSound() { CheckManager(); }
void SoundPlayer::PlayTimerSound() { CheckManager(); }
void SoundPlayer::PlayCurtainPickSound() { CheckManager(); }
void SoundPlayer::PlayCurtainPlaceSound() { CheckManager(); }
void SoundPlayer::PlayJumpSound() { CheckManager(); }
void SoundPlayer::PlayPressHitSound() { CheckManager(); }
