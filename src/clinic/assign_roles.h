#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/sprite.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

class ScreenManager;

/// A patient's ailments: shows the parts that carry them and puts one task-board row per ailment
/// when the patient is first activated; ticks a row one second after its ailment is done.
class Assign_roles : public engine::Behaviour {
 public:
  enum class CustomEnum { Belly_Worm = 0, Insects = 1, Pregnant = 2, Stitch = 3, Washing = 4 };

  int numberOfdiseases = 2;
  std::vector<CustomEnum> selectedEnums;

  std::vector<engine::Ref<engine::GameObject>> bellyWormObjects;
  std::vector<engine::Ref<engine::GameObject>> insectsObjects;
  std::vector<engine::Ref<engine::GameObject>> pregnantObjects;
  std::vector<engine::Ref<engine::GameObject>> stitchObjects;
  std::vector<engine::Ref<engine::GameObject>> washingObjects;

  std::shared_ptr<engine::Sprite> bellyWormIcon;
  std::shared_ptr<engine::Sprite> InsectsIcon;
  std::shared_ptr<engine::Sprite> PregnantIcon;
  std::shared_ptr<engine::Sprite> StichIcon;
  std::shared_ptr<engine::Sprite> WashingIcon;

  std::string Cut = "Cut";
  std::string Stuckbales = "Stuckbales";
  std::string Pregnant = "Pregnant";
  std::string Staple = "Staple";
  std::string Wash = "Wash";

  engine::Ref<ScreenManager> sm;

  void Start() override;

  void ExecuteFunctions();
  void HandleBellyWorm();
  void HandleInsects();
  void HandlePregnancy();
  void HandleStitching();
  void HandleWashing();
  void ActivateObjects(const std::vector<engine::Ref<engine::GameObject>>& objects);

  void CompleteTask(CustomEnum completedDisease);
  /// Ticks the row of the first entry of `completedDisease` after 1 s of game time. Safe to start
  /// from another behaviour: it stops quietly if this patient is gone by then.
  engine::Routine Complete_delay(CustomEnum completedDisease);

  /// Authoring only: makes `selectedEnums` exactly `numberOfdiseases` long.
  void OnValidate();

  /// The kind's name as written in content ("Washing").
  static std::string_view NameOf(CustomEnum kind);

  static void Reflect(engine::Reflector<Assign_roles>& r);

 private:
  int FirstIndexOf(CustomEnum kind) const;
  /// The shipped icon of a kind's row, for templates that set none.
  static std::string_view DefaultIconName(CustomEnum kind);
  void ShowRow(CustomEnum kind, const std::string& label,
               const std::shared_ptr<engine::Sprite>& icon);
};
