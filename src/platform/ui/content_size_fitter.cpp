/*
 * Registers the fitter and its FitMode names with the type registry and exposes one mode per axis;
 * the class holds settings only and has no sizing method of its own.
 */
#include "platform/ui/content_size_fitter.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::ContentSizeFitter, "ContentSizeFitter")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<FitMode>("FitMode", {{"Unconstrained", FitMode::Unconstrained},
                                      {"MinSize", FitMode::MinSize},
                                      {"PreferredSize", FitMode::PreferredSize}});
  }
} const kEnums;

}  // namespace

void ContentSizeFitter::Reflect(Reflector<ContentSizeFitter>& r) {
  r.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
  r.Field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine::ui
