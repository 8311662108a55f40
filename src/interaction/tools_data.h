#pragma once

#include "interaction/tools_titles.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// One instrument: its in-hand model and the pick-up re-created when it leaves the hand.
struct ToolsData {
  engine::Ref<engine::GameObject> toolInHand;
  /// Template with a body and a collider.
  engine::Ref<engine::GameObject> prefebTool;
  /// Optional.
  engine::Ref<engine::GameObject> detectionObject;
  ToolsTitles tool = ToolsTitles::None;

  static void Reflect(engine::Reflector<ToolsData>& r);
};
