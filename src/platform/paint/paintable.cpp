/*
 * Keeps one shared list of the enabled Paintables: enabling a part appends it, disabling takes it
 * out, and brushes read the list through Live.
 */
#include "platform/paint/paintable.h"

#include <algorithm>

#include "platform/content/type_registry.h"

namespace engine {
namespace {
std::vector<Ref<Paintable>>& Registry() {
  static std::vector<Ref<Paintable>> live;
  return live;
}
}  // namespace

void Paintable::OnEnable() { Registry().push_back(Ref<Paintable>(this)); }

void Paintable::OnDisable() {
  Paintable* self = this;
  // Refs whose object is already gone are swept out too.
  std::erase_if(Registry(), [self](const Ref<Paintable>& p) { return !p || p.Get() == self; });
}

const std::vector<Ref<Paintable>>& Paintable::Live() { return Registry(); }

void Paintable::Reflect(Reflector<Paintable>&) {}

ORCHARD_REGISTER_TYPE(Paintable, "Paintable")

}  // namespace engine
