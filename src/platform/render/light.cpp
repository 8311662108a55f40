/*
 * Registers Light under the type name "Light", ties the two LightType values to their text names
 * during static initialisation, and lists the four fields that reflection can reach by name.
 */
#include "platform/render/light.h"

#include "platform/content/type_registry.h"

namespace engine {

ORCHARD_REGISTER_TYPE(Light, "Light")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<LightType>("LightType",
                            {{"Directional", LightType::Directional}, {"Point", LightType::Point}});
  }
} const kEnums;

}  // namespace

void Light::Reflect(Reflector<Light>& r) {
  r.Field("type", &Light::type);
  r.Field("color", &Light::color);
  r.Field("intensity", &Light::intensity);
  r.Field("range", &Light::range);
}

}  // namespace engine
