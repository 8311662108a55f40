#pragma once
// AdLoadingPrompt: the overlay that tells the player an ad is on its way. One per run: a second
// copy destroys itself.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

class AdLoadingPrompt : public engine::Behaviour {
 public:
  static AdLoadingPrompt* Instance();

  /// Scene-set: the overlay, hidden until an ad is asked for.
  engine::Ref<engine::GameObject> Panel;

  void Awake() override;
  void ShowPanel(bool status);
  bool IsShowing() const;

  static void Reflect(engine::Reflector<AdLoadingPrompt>& r);

 private:
  static inline engine::Ref<AdLoadingPrompt> instance_;
};
