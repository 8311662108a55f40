#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clinic/screen_ui.h"
#include "platform/media/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// The task board: one row per ailment of the patient on the hook, and the next-patient text
/// exactly while it holds no rows.
class ScreenManager : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> problemUITemplate;
  engine::Ref<engine::Transform> problemContainer;
  engine::Ref<engine::GameObject> Next_Patient_text;
  std::vector<engine::Ref<Screen_UI>> spawnedProblems;

  /// The registered board; else the first active one in the loaded scenes, remembered. Null when
  /// there is none.
  static ScreenManager* Instance();

  void Awake() override;
  void Start() override;

  void SpawnProblemUI(int taskindex, const std::string& str, std::shared_ptr<engine::Sprite> icon);
  void Destroy_Tasks();

  static void Reflect(engine::Reflector<ScreenManager>& r);

 private:
  static inline engine::RegisteredInstance<ScreenManager> _Instance;
};
