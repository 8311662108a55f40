/*
 * Rebuilds the whole string from the base word each round, so dots never pile up on an earlier
 * value.
 */
#include "shell/loading_text.h"

#include <string>

#include "platform/ui/text.h"

namespace LoadingText {

engine::Routine Animate(engine::Ref<engine::ui::Text> text) {
  for (int dots = 0;; dots = (dots + 1) % 4) {
    if (engine::ui::Text* t = text.Get()) t->text = std::string(kLoading) + std::string(dots, '.');
    co_await engine::Wait(kDotSeconds);
  }
}

}  // namespace LoadingText
