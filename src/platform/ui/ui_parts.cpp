/*
 * Sorts an object's components into the slots of a UiParts. PartsOf asks KindOf about each
 * component, and KindOf runs the casts in Classify only for a type it has not met before. The
 * first match keeps a slot. Rect, graphic and group are returned even when disabled, so callers
 * must check that themselves.
 */
#include "platform/ui/ui_parts.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "platform/ui/aspect_ratio_fitter.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/safe_area.h"
#include "platform/ui/scroll_rect.h"

namespace engine::ui {
namespace {

enum Kind : std::uint8_t {
  kNone,
  kRect,
  kGraphic,
  kGroup,
  kMask,
  kLayout,
  kSafeArea,
  kAspect,
  kFitter
};

struct KindEntry {
  const std::type_info* type;
  Kind kind;
};

Kind Classify(const Component& c) {
  if (dynamic_cast<const RectTransform*>(&c)) return kRect;
  if (dynamic_cast<const Graphic*>(&c)) return kGraphic;
  if (dynamic_cast<const CanvasGroup*>(&c)) return kGroup;
  if (dynamic_cast<const RectMask2D*>(&c)) return kMask;
  if (dynamic_cast<const LayoutGroup*>(&c)) return kLayout;
  if (dynamic_cast<const SafeArea*>(&c)) return kSafeArea;
  if (dynamic_cast<const AspectRatioFitter*>(&c)) return kAspect;
  if (dynamic_cast<const ContentSizeFitter*>(&c)) return kFitter;
  return kNone;
}

// Few distinct component types live in a game: a short list beats a hash.
Kind KindOf(const Component& c) {
  static std::vector<KindEntry> cache;
  const std::type_info* type = &typeid(c);
  for (const KindEntry& e : cache) {
    // Types are compared by address. Should one type have two type_info objects, it would only get
    // a second entry with the same kind.
    if (e.type == type) return e.kind;
  }
  const Kind k = Classify(c);
  // kNone is stored as well, so a component with no UI role goes through the eight failed casts
  // just once.
  cache.push_back({type, k});
  return k;
}

// The cast is unchecked: pass only components whose kind derives from Behaviour.
bool On(const Component* c) { return static_cast<const Behaviour*>(c)->enabled(); }

}  // namespace

UiParts PartsOf(const GameObject& go) {
  UiParts p;
  for (Component* c : go.components()) {
    switch (KindOf(*c)) {
      case kRect:
        if (!p.rect) p.rect = static_cast<RectTransform*>(c);
        break;
      case kGraphic:
        if (!p.graphic) p.graphic = static_cast<Graphic*>(c);
        break;
      case kGroup:
        if (!p.group) p.group = static_cast<CanvasGroup*>(c);
        break;
      case kMask:
        p.mask = p.mask || On(c);
        break;
      case kLayout:
        // A disabled layout group does not take the slot, so an enabled one later in the list
        // still can.
        if (!p.layout && On(c)) p.layout = static_cast<LayoutGroup*>(c);
        break;
      case kSafeArea:
        if (!p.safeArea && On(c)) p.safeArea = static_cast<SafeArea*>(c);
        break;
      case kAspect:
        if (!p.aspect && On(c)) p.aspect = static_cast<AspectRatioFitter*>(c);
        break;
      case kFitter:
        if (!p.fitter && On(c)) p.fitter = static_cast<ContentSizeFitter*>(c);
        break;
      case kNone:
        break;
    }
  }
  return p;
}

}  // namespace engine::ui
