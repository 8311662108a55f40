#pragma once
// LoadingScript: loads a named scene behind a panel that shows exactly while the load runs.
// Offered to content; no code of the game calls it.

#include <string>

#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"

class LoadingScript : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> _loadPanel;

  /// The registered instance, else the first one found (then registered); nothing registers on
  /// creation.
  static LoadingScript* Instance();

  void LoadScene(const std::string& name);
  engine::Routine OnLOAd(std::string name);

  static void Reflect(engine::Reflector<LoadingScript>& r);

 private:
  static inline engine::RegisteredInstance<LoadingScript> instance_;
};
