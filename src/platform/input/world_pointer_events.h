#pragma once
// World pointer events: a press of the primary pointer (mouse button 0, or the primary touch)
// that the UI does not claim (Input::IsPointerOverUi) casts a ray from Camera::main() through the
// pointer and runs OnMouseDown() on every enabled behaviour of the object whose collider it hits
// first. The ray skips the "Ignore Raycast" layer, reaches the far clip plane and, like every
// physics query by default, hits triggers. Runs in the poll phase, right after input is updated.

#include <optional>

#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"
#include "platform/scene/math.h"

namespace engine {

class WorldPointerEvents final : public EngineSystem {
 public:
  /// After the input system (-100) and the UI's event system (-90).
  static constexpr int kOrder = -80;

  void Poll() override;

  /// What a press at this screen point would hit (ignoring the UI), for bots and tools.
  static std::optional<RaycastHit> HitUnder(Vec2 screenPoint);
};

}  // namespace engine
