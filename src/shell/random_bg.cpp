/*
 * Puts a randomly drawn sprite on the Image of its own object.
 */
#include "shell/random_bg.h"

#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

using namespace engine;

void RandomBG::OnEnable() {
  auto* image = gameObject()->GetComponent<ui::Image>();
  // An empty list offers no index to draw, so the image keeps its sprite.
  if (!image || LoadingBgs.empty()) return;
  image->sprite =
      LoadingBgs[static_cast<std::size_t>(Random::Range(0, static_cast<int>(LoadingBgs.size())))];
}

void RandomBG::Reflect(Reflector<RandomBG>& r) { r.Field("LoadingBgs", &RandomBG::LoadingBgs); }

ORCHARD_REGISTER_TYPE(RandomBG, "RandomBG")
