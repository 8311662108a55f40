#include "clinic/ui_manager.h"

#include "platform/content/type_registry.h"

namespace FP {

void UIManager::Reflect(engine::Reflector<UIManager>& r) {
  r.Field("washing", &UIManager::washing);
  r.Field("_canvasGroup", &UIManager::_canvasGroup);
  r.Field("Action_Group", &UIManager::Action_Group);
}

}  // namespace FP

ORCHARD_REGISTER_TYPE(FP::UIManager, "FP::UIManager")
