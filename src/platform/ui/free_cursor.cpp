/*
 * Asks for a free cursor while enabled; requested_ pairs each request with one release, so
 * repeated calls do not unbalance them.
 */
#include "platform/ui/free_cursor.h"

#include "platform/content/type_registry.h"
#include "platform/input/input.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::FreeCursor, "FreeCursor")

void FreeCursor::OnEnable() {
  if (requested_) return;
  requested_ = true;
  Cursor::RequestFree(true);
}

void FreeCursor::OnDisable() {
  if (!requested_) return;
  requested_ = false;
  Cursor::RequestFree(false);
}

}  // namespace engine::ui
