/*
 * Switches a patient's heart marks on or off together and exposes all the marks to scene content
 * by name.
 */
#include "interaction/attachables.h"

#include "platform/content/type_registry.h"

void Attachables::Heart(bool L) {
  for (auto& heart : Hearts) {
    // An empty slot is skipped, so the list may have gaps.
    if (engine::GameObject* go = heart.Get()) go->SetActive(L);
  }
}

void Attachables::Reflect(engine::Reflector<Attachables>& r) {
  r.Field("Cut_Decal", &Attachables::Cut_Decal);
  r.Field("Angry_symbol", &Attachables::Angry_symbol);
  r.Field("Hearts", &Attachables::Hearts);
  r.Method("Heart", &Attachables::Heart);
}

ORCHARD_REGISTER_TYPE(Attachables, "Attachables")
