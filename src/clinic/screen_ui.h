#pragma once

#include <memory>
#include <string>

#include "platform/media/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

/// One row of the task board: open (red frame, cross) until its ailment is done (green, tick).
class Screen_UI : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> taskText;
  engine::Ref<engine::GameObject> Red_border;
  engine::Ref<engine::GameObject> Green_border;
  engine::Ref<engine::ui::Image> statusIcon;
  engine::Ref<engine::GameObject> cross;
  engine::Ref<engine::GameObject> tickmark;

  /// `taskindex` is accepted for the callers' sake and not used.
  void SetupTask(int taskindex, const std::string& task, std::shared_ptr<engine::Sprite> icon);
  void MarkAsCompleted();

  static void Reflect(engine::Reflector<Screen_UI>& r);
};
