#pragma once
// PaintData: a washable part's clean texture and how clean it must get. It adds the game's rules
// to the part's counter: the goal is AccuracyLevel percent of the mask, and a part that reaches
// it is finished (clean texture shown, no more paint, completion particles).

#include <memory>
#include <string>

#include "platform/event/signal.h"
#include "platform/media/texture.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class PaintData : public engine::Behaviour {
 public:
  static constexpr float kBlinkSeconds = 3.f;

  std::shared_ptr<engine::Texture> Texture;
  /// Percent of the mask's texels that must be clean.
  float AccuracyLevel = 100.f;
  std::string defaultshader2;
  std::shared_ptr<engine::Texture> defaultTexture;
  std::string myshader;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void DefaultShader();
  void Blinker();
  engine::Routine Dirty();
  /// Shows the clean texture, stops painting, plays the completion effect. Once per part.
  void FinishPart();
  bool finished() const { return finished_; }

  static void Reflect(engine::Reflector<PaintData>& r);

 private:
  void OnCounted();
  engine::Connection counted_;
  bool finished_ = false;
};
