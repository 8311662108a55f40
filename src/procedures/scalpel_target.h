#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// On a patient: where its incision starts and ends.
class Scalpel_target : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> cut_start_transfom;
  engine::Ref<engine::Transform> cut_End_transfom;

  static void Reflect(engine::Reflector<Scalpel_target>& r);
};
