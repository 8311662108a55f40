#pragma once

/// Named sound hooks for menus and props. They only look for a sound manager: which sound each
/// should make has never been settled, so none of them plays anything yet.
class SoundPlayer {
 public:
  SoundPlayer() = delete;

  static void PlayClickSound();
  static void PlayCashSound();
  static void PlayAchievementSound();
  static void PlayFailureSound();
  static void PlayCleanerSound();
  static void PlayPickSound();
  static void PlayDropSound();
  static void PlayPopUpSound();
  static void PlayBarrierRemoveSound();
  static void PlayTimerSound();
  static void PlayCurtainPickSound();
  static void PlayCurtainPlaceSound();
  static void PlayJumpSound();
  static void PlayPressHitSound();
};
