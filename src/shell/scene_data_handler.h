#pragma once
// SceneDataHandler: the level scene table, one instance for the whole run (the first created
// stays; later ones remove themselves). Entry i is the scene of level i.

#include <string>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"
#include "shell/scene_data.h"

class SceneDataHandler : public engine::Behaviour {
 public:
  std::vector<SceneData> scenesData;

  /// The registered instance, else the first one found; null when none exists.
  static SceneDataHandler* Instance();

  void Awake() override { Initialized(); }
  void Initialized();
  /// The scene of level `index`; null when the table has no such entry.
  const std::string* SceneOf(int index) const;

  static void Reflect(engine::Reflector<SceneDataHandler>& r);

 private:
  static inline engine::RegisteredInstance<SceneDataHandler> instance_;
};
