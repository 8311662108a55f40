/*
 * Switches one task row between its open and completed looks by toggling two opposite pairs of
 * objects, with missing ones skipped.
 */
#include "clinic/screen_ui.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

using namespace engine;

namespace {

void Show(const Ref<GameObject>& object, bool visible) {
  if (GameObject* go = object.Get()) go->SetActive(visible);
}

}  // namespace

// Sets all four markers explicitly, so the row opens correctly whatever the template shows, and a
// completed row can be set up again.
void Screen_UI::SetupTask(int taskindex, const std::string& task, std::shared_ptr<Sprite> icon) {
  (void)taskindex;
  if (ui::Text* label = taskText.Get()) label->text = task;
  if (ui::Image* image = statusIcon.Get()) image->sprite = std::move(icon);
  Show(Red_border, true);
  Show(cross, true);
  Show(Green_border, false);
  Show(tickmark, false);
  Log::Info("Setup");
}

// Leaves the label and icon alone. Calling it twice gives the same result.
void Screen_UI::MarkAsCompleted() {
  Show(Red_border, false);
  Show(cross, false);
  Show(Green_border, true);
  Show(tickmark, true);
}

void Screen_UI::Reflect(Reflector<Screen_UI>& r) {
  r.Field("taskText", &Screen_UI::taskText);
  r.Field("Red_border", &Screen_UI::Red_border);
  r.Field("Green_border", &Screen_UI::Green_border);
  r.Field("statusIcon", &Screen_UI::statusIcon);
  r.Field("cross", &Screen_UI::cross);
  r.Field("tickmark", &Screen_UI::tickmark);
  r.Method("MarkAsCompleted", &Screen_UI::MarkAsCompleted);
}

ORCHARD_REGISTER_TYPE(Screen_UI, "Screen_UI")
