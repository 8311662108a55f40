#pragma once
// TweenAnimation: one tween described in scene data. It is built in Start (or on the first
// control call), plays at once when autoPlay is set, and is killed with the component. Several
// components may share an id: the *ById functions act on the whole group.

#include <string>
#include <string_view>

#include "platform/content/type_registry.h"
#include "platform/event/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/tween/tween.h"

namespace engine {

enum class TweenAnimationType { Move, LocalMove, Rotate, LocalRotate, Scale, Fill, Color, Float };

class TweenAnimation : public Behaviour {
 public:
  std::string id;
  TweenAnimationType animationType = TweenAnimationType::Move;
  /// Move, rotate (Euler degrees) and scale.
  Vec3 endValueV3{0, 0, 0};
  /// Fill and Float.
  float endValueFloat = 0.f;
  Color endValueColor = Color::White();
  float duration = 1.f;
  tween::Ease easeType = tween::Ease::OutQuad;
  int loops = 1;
  tween::LoopType loopType = tween::LoopType::Restart;
  float delay = 0.f;
  bool isRelative = false;
  bool isIndependentUpdate = false;
  bool autoPlay = true;
  bool autoKill = true;
  /// Fill / Float / Color: the component that implements the target interface; null: the first
  /// such component on this object.
  Ref<Component> target;
  /// Float and Color on a material: the property name. Empty: a FloatTarget / ColorTarget.
  std::string property;
  Event<> onStepComplete;
  Event<> onComplete;

  static void Reflect(Reflector<TweenAnimation>& r);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void DORestart();
  void DOPlayBackwards();
  void DOPlayForward();
  void DOPlay();
  void DOPause();
  void DOComplete();
  void DOKill();
  /// The live tween, or an inactive handle.
  tween::Tween GetTween() const { return tween_; }

  /// Each returns how many components it reached.
  static int RestartById(std::string_view id);
  static int PlayBackwardsById(std::string_view id);
  static int PlayForwardById(std::string_view id);
  static int PlayById(std::string_view id);
  static int PauseById(std::string_view id);

 private:
  /// Builds the tween when there is none (never built, or killed on completion).
  bool Ensure();
  tween::Tween Build();
  template <class F>
  static int ForId(std::string_view id, F&& fn);

  tween::Tween tween_;
};

}  // namespace engine
