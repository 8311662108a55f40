#pragma once
// The UI part of a frame: every enabled canvas, back to front, as screen-space quads.

#include "platform/render/render_frame.h"

namespace engine::render {

void BuildUiPass(RenderFrame& frame);

}  // namespace engine::render
