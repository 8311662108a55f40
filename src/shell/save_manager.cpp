/*
 * Keeps no balance of its own: Cash reads the settings store each time, and SetCash reads, adds,
 * stores and then redraws the texts.
 */
#include "shell/save_manager.h"

#include <limits>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/ui/text.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

int ClampedSum(int a, int b) {
  // The sum is widened first, as int overflow is undefined: 2147483647 + 1 becomes 2147483648 here
  // and is cut back to 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace

SaveManager* SaveManager::Instance() { return instance_.Lookup(); }

void SaveManager::Awake() {
  instance_.Register(*this);
  UpdateCashText();
}

int SaveManager::Cash() const { return SettingsKeys::kCash.Get(); }

void SaveManager::SetCash(int v) {
  // With 200 stored, SetCash(50) stores 250.
  SettingsKeys::kCash.Set(ClampedSum(Cash(), v));
  UpdateCashText();
}

void SaveManager::UpdateCashText() {
  // The sign follows the dollar mark, so a balance of -5 shows as "$-5".
  const std::string shown = "$" + std::to_string(Cash());
  for (const Ref<ui::Text>& text : Cashtxt) {
    if (ui::Text* t = text.Get()) t->text = shown;
  }
}

void SaveManager::Reflect(Reflector<SaveManager>& r) {
  r.Field("Cashtxt", &SaveManager::Cashtxt);
  r.Method("Init", &SaveManager::Init);
  r.Method("AddCash", &SaveManager::AddCash);
  r.Method("UpdateCashText", &SaveManager::UpdateCashText);
}

ORCHARD_REGISTER_TYPE(SaveManager, "SaveManager")
