#pragma once
// The animated loading text of the splash and the menus: "Loading" followed by zero to three
// full stops, one more every half second, for as long as the owning component lives.

#include "platform/runtime/routine.h"
#include "platform/scene/object.h"

namespace engine::ui {
class Text;
}

namespace LoadingText {

inline constexpr const char* kLoading = "Loading";
inline constexpr float kDotSeconds = 0.5f;

/// Runs until its owner goes; a missing text skips the frames it is missing in.
engine::Routine Animate(engine::Ref<engine::ui::Text> text);

}  // namespace LoadingText
