/*
 * Maps the five built-in layer numbers to names and back by scanning one small table; an unknown
 * name gives -1, an unnamed number such as 3 an empty string.
 */
#include "platform/scene/layers.h"

#include <array>

namespace engine {
namespace {
constexpr std::array<std::pair<int, std::string_view>, 5> kBuiltIn{
    {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}}};
}

int LayerMask::NameToLayer(std::string_view name) {
  for (const auto& [layer, n] : kBuiltIn) {
    if (n == name) return layer;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  for (const auto& [l, n] : kBuiltIn) {
    if (l == layer) return std::string(n);
  }
  return {};
}

}  // namespace engine
