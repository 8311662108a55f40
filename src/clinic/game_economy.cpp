/*
 * Keeps the cash balance in the settings store with no copy in the object, so a read sees the last
 * write. Start seeds the balance, and AddCash and RemoveCash each read it, compute in long long
 * and write the clamped result back.
 */
#include "clinic/game_economy.h"

#include <algorithm>
#include <limits>

#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/destroy.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

constexpr float kParticleSeconds = 3.f;

// Takes long long so the sum cannot wrap before the clamp: 2147483647 + 1 arrives as 2147483648
// and leaves as 2147483647.
int SaturatingSum(long long sum) {
  return static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void GameEconomy::Start() {
  // Tests for the key, not the value, so a balance spent down to 0 is not topped up.
  if (!Prefs::HasKey(SettingsKeys::kCash.name)) SetCurrentCash(kStartingCash);
}

int GameEconomy::CurrentCash() const { return SettingsKeys::kCash.Get(); }

void GameEconomy::SetCurrentCash(int cash) { SettingsKeys::kCash.Set(cash); }

void GameEconomy::AddCash(int cash) {
  SetCurrentCash(SaturatingSum(static_cast<long long>(CurrentCash()) + cash));
}

void GameEconomy::RemoveCash(int cash) {
  SetCurrentCash(SaturatingSum(static_cast<long long>(CurrentCash()) - cash));
}

void GameEconomy::InstantiateCashParticles(Transform* pos) {
  const GameObject* effect = cashParticles.Get();
  if (!effect || !pos) return;
  GameObject* copy = Instantiate(*effect, pos->position(), pos->rotation());
  Destroy(copy, kParticleSeconds);
}

void GameEconomy::Reflect(Reflector<GameEconomy>& r) {
  r.Field("cashParticles", &GameEconomy::cashParticles);
  r.Method("AddCash", &GameEconomy::AddCash);
  r.Method("RemoveCash", &GameEconomy::RemoveCash);
  r.Method("InstantiateCashParticles", &GameEconomy::InstantiateCashParticles);
}

ORCHARD_REGISTER_TYPE(GameEconomy, "GameEconomy")
