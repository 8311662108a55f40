/*
 * Passes the slider's value to the renderer and prints the resulting scale.
 */
#include "shell/render_scale_.h"

#include <fmt/format.h>

#include "platform/render/render_system.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

using namespace engine;

void RenderScale_::Update_RenderScale() {
  ui::Slider* slider = m_Test.Get();
  if (!slider) return;
  render::RenderSystem::Get().SetRenderScale(slider->value());
  // The scale is read back from the renderer, so the label shows what it holds, not what was
  // asked: 0.756 prints as 0.76.
  if (ui::Text* t = Value.Get())
    t->text = fmt::format("{:.2f}", render::RenderSystem::Get().renderScale());
}

void RenderScale_::Reflect(Reflector<RenderScale_>& r) {
  r.Field("m_Test", &RenderScale_::m_Test);
  r.Field("Value", &RenderScale_::Value);
  r.Method("Update_RenderScale", &RenderScale_::Update_RenderScale);
}

ORCHARD_REGISTER_TYPE(RenderScale_, "RenderScale_")
