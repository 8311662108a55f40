#pragma once
// NPC: a character of the checkpoint queue. The sprays of the clinic's guns set the two flags
// below on the called character; the checkpoint mode reads them each frame.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class NPC : public engine::Behaviour {
 public:
  /// Set on every physics step the water spray touches a collider: true when it is tagged "NPC".
  bool isCleaning = false;
  /// The same for the beard spray.
  bool isBeardEnhancing = false;

  static void Reflect(engine::Reflector<NPC>& r);
};
