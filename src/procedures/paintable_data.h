#pragma once
// PaintableData: the score of one patient's washing. Each washable part paints and counts only
// while the water gun hits it; the wash slider and percentage follow the part being washed, and
// once the slider is found full every part is shown clean and, 2 s later, the patient smiles and
// the washing-complete event fires.

#include <vector>

#include "core/scene_singleton.h"
#include "platform/event/event.h"
#include "platform/paint/paint.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

class PaintableData : public SceneSingleton<PaintableData> {
 public:
  static constexpr const char* kSmileState = "Smile";
  static constexpr float kSmileTransition = 0.2f;
  static constexpr float kCompleteEventDelay = 2.f;
  static constexpr float kStartStepSeconds = 0.05f;

  /// One washable part.
  struct Data {
    engine::Ref<engine::Paintable> PaintableData;
    engine::Ref<engine::PaintableTexture> paintableTexture;
    engine::Ref<engine::MaterialCloner> paintableMaterial;
    engine::Ref<engine::ChannelCounter> Counter;

    static void Reflect(engine::Reflector<Data>& r);
  };

  std::vector<Data> data;
  engine::Ref<engine::ui::Slider> Slider;
  bool isComplete = false;
  engine::Ref<engine::ui::Text> PercentageText;
  engine::Event<> TaskCompletedEvent;
  engine::Ref<engine::GameObject> dirtBtn;

  /// The registered instance or the first in the scene; never creates one.
  static PaintableData* Find();

  void Awake() override;
  void Start() override;

  engine::Routine StartSequence();
  void ScriptsState(bool state);
  void DisableCounters();
  void AddTotal(int amount);
  void CalculatePercentage();
  void Complete();
  engine::Routine CompleteEvent();
  void Check();

  static void Reflect(engine::Reflector<PaintableData>& r);
};
