#pragma once
// SaveManager: the cash account, kept in the settings store under "Cash" and shown as "$"
// amounts on the scene-set texts.

#include <vector>

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"

namespace engine::ui {
class Text;
}

class SaveManager : public engine::Behaviour {
 public:
  /// The registered instance, else the first one found (then registered); null when none.
  static SaveManager* Instance();

  /// Texts that show the cash; scene-set.
  std::vector<engine::Ref<engine::ui::Text>> Cashtxt;

  void Awake() override;
  void Init() { UpdateCashText(); }

  /// The "Cash" key.
  int Cash() const;
  /// Adds `v` to "Cash" (the game's `Cash = v` is an addition), clamped to the int range, then
  /// refreshes the texts.
  void SetCash(int v);
  /// Adds `cash`; a negative amount spends. Nothing checks that the balance covers it.
  void AddCash(int cash) { SetCash(cash); }
  bool HaveCash(int cost) const { return Cash() >= cost; }
  /// Shows "$<cash>" on every live text of Cashtxt.
  void UpdateCashText();

  static void Reflect(engine::Reflector<SaveManager>& r);

 private:
  static inline engine::RegisteredInstance<SaveManager> instance_;
};
