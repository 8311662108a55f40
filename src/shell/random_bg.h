#pragma once
// RandomBG: a loading-screen image that shows a random one of its backgrounds each time it is
// enabled.

#include <memory>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/media/sprite.h"
#include "platform/scene/behaviour.h"

class RandomBG : public engine::Behaviour {
 public:
  std::vector<std::shared_ptr<engine::Sprite>> LoadingBgs;

  void OnEnable() override;

  static void Reflect(engine::Reflector<RandomBG>& r);
};
