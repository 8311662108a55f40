#pragma once
// The game's settings-store keys. Every one holds an int that reads 0 until it is written; only
// the level flow's reset erases them. The ad framework's keys are listed apart (kAdKeys): they
// belong to the installation, not to a game in progress.

#include <array>
#include <string_view>

#include "platform/prefs/prefs.h"

namespace SettingsKeys {

struct IntKey {
  std::string_view name;
  int defaultValue = 0;

  int Get() const { return engine::Prefs::GetInt(name, defaultValue); }
  void Set(int value) const { engine::Prefs::SetInt(name, value); }
};

/// 1 once the first-run tutorial is finished.
inline constexpr IntKey kTutorialCompleted{"TutorialCompleted"};
/// The player's money.
inline constexpr IntKey kCash{"Cash"};
/// Index of the chosen player character.
inline constexpr IntKey kCharacter{"Character"};
/// Number of playable levels.
inline constexpr IntKey kTotalLevels{"TotalLevels"};
/// 0-based index of the highest unlocked level.
inline constexpr IntKey kUnlockLevel{"UnlockLevel"};
/// The level being played; also the index into the scene table.
inline constexpr IntKey kActivity{"Activity"};
/// Index of the chosen gun.
inline constexpr IntKey kSelectedGun{"SelectedGun"};
/// The additively loaded environment scene. Nothing writes it (sic: the authors' spelling).
inline constexpr IntKey kEnironmentIndex{"EnironmentIndex"};

inline constexpr std::array kAll{kTutorialCompleted, kCash,     kCharacter,   kTotalLevels,
                                 kUnlockLevel,       kActivity, kSelectedGun, kEnironmentIndex};

// --- The ad framework ---------------------------------------------------------------------------

/// 1 once the first launch's interstitial grace is used up; while 0 no app-open ad shows.
inline constexpr IntKey kShow_Ads{"Show_Ads"};
/// 1 once the banner-hide tutorial was confirmed; while 0 no hide buttons are placed.
inline constexpr IntKey kBannerTutorial{"BannerTutorial"};
/// 1 once the cut-scene skip hint was shown (sic: the authors' spelling).
inline constexpr IntKey kT_Toturial{"T_Toturial"};
/// Written at every launch by the country lookup: 1 in Russia, else 0. Nothing reads it.
inline constexpr IntKey kIsRussia{"IsRussia"};

inline constexpr std::array kAdKeys{kShow_Ads, kBannerTutorial, kT_Toturial, kIsRussia};

/// A gun's purchase key: the `pref` text of its GunData, 1 once bought. The key views `pref`,
/// which must outlive it.
constexpr IntKey GunPurchase(std::string_view pref) { return IntKey{pref}; }

}  // namespace SettingsKeys
