#pragma once

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/ui/image.h"

namespace engine {
template <class T>
class Reflector;
}

/// Fills an image by FillAmount x Speed per second of game time from its first frame until full.
class FillImage : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Image> image;
  float FillAmount = 0.f;
  float Speed = 0.f;

  void Start() override;

  static void Reflect(engine::Reflector<FillImage>& r);

 private:
  engine::Routine Fill();
};
