/*
 * Declares the shared base of the pick-ups, joining the scene behaviour with the interface that
 * the action button calls.
 */
#pragma once

#include <string>

#include "interaction/interactible_methods.h"
#include "platform/render/outline.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// Base of every object the action button can execute; outlined while aimed at.
class Interactible : public engine::Behaviour, public InteractibleMethods {
 public:
  // Hides the label only; the outline still shows.
  bool hideinfo = false;
  std::string info;
  engine::Ref<engine::Outline> _outline;
  bool isExecuted = false;
  bool isExposed = false;

  void Execute() override;
  void ShowMessage() override;
  void LateUpdate() override;

  static void Reflect(engine::Reflector<Interactible>& r);

 protected:
  // An override has to call this one, or _outline stays empty and nothing is outlined.
  void Start() override;
};
