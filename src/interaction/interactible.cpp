/*
 * Gives aimed objects their outline and their info label. DetectionSystem sets isExposed and calls
 * ShowMessage while an object is aimed at; LateUpdate then copies the flag to the outline that
 * Start looked up once.
 */
#include "interaction/interactible.h"

#include "clinic/ui_manager.h"
#include "platform/content/type_registry.h"
#include "platform/ui/text.h"

using namespace engine;

void Interactible::Start() { _outline = GetComponent<Outline>(); }

// After every Update, so a change of aim shows in the frame it was detected.
void Interactible::LateUpdate() {
  // An object without an Outline can still be executed; it is just not marked.
  if (Outline* outline = _outline.Get()) outline->SetEnabled(isExposed);
}

void Interactible::Execute() {}

void Interactible::ShowMessage() {
  FP::UIManager* ui = FP::UIManager::Instance();
  GameObject* holder = ui->interactible_infoHolder.Get();
  if (hideinfo) {
    // Detect switches the holder on before calling this, so it has to be switched off explicitly.
    if (holder) holder->SetActive(false);
    return;
  }
  if (holder) holder->SetActive(true);
  if (ui::Text* text = ui->interactible_infoText.Get()) text->text = info;
}

void Interactible::Reflect(Reflector<Interactible>& r) {
  r.Field("hideinfo", &Interactible::hideinfo);
  r.Field("info", &Interactible::info);
  r.Field("isExecuted", &Interactible::isExecuted);
  r.Method("Execute", &Interactible::Execute);
  r.Method("ShowMessage", &Interactible::ShowMessage);
}

ORCHARD_REGISTER_TYPE(Interactible, "Interactible")
