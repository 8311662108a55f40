#pragma once
// RectTransform: the UI layout of an object, kept beside its Transform. Rects are in canvas units
// (screen pixels divided by the canvas scale), measured from the root canvas's bottom-left.
//
// The layout pass (each frame before pointer routing, and after LateUpdate) writes each element's
// Transform local position (its pivot relative to its parent's pivot, in canvas units), and the
// root screen canvas's Transform so that world positions of UI elements are screen pixels. A
// Transform moved by someone else (a tween) moves anchoredPosition by as much.
// An object under a canvas without a RectTransform fills its parent's rect.

#include <cmath>
#include <limits>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class Canvas;

/// (x, y) is the bottom-left corner.
struct Rect {
  float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Half-open on the far edges, so two rects that touch never both contain a point.
  bool Contains(Vec2 p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  Rect Intersect(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Where a child sits in a larger area (text alignment, layout child alignment).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
/// 0, 0.5 or 1 from the left / from the top.
Vec2 AnchorFractions(TextAnchor a);

enum class Axis { Horizontal, Vertical };

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  /// 0..1 of the rect, from its bottom-left.
  Vec2 pivot{0.5f, 0.5f};
  /// The pivot's offset from the anchor reference point.
  Vec2 anchoredPosition{0.f, 0.f};
  /// The rect's size minus the distance between the anchors.
  Vec2 sizeDelta{100.f, 100.f};

  /// The lower-left corner relative to the lower-left anchor, and the upper-right corner
  /// relative to the upper-right anchor. Setting one keeps the other.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  /// Anchors and pivot at one point of the parent, keeping nothing else.
  void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min, anchorMax = max; }

  /// This rect given its parent's rect (both in canvas units).
  Rect ComputeRect(const Rect& parent) const;
  /// In the root canvas's units; computed from the parents now, never stale.
  Rect canvasRect() const;
  /// Relative to the pivot, as layout code expects.
  Rect rect() const;
  /// The outermost canvas above (or on) this object; null outside any canvas.
  Canvas* rootCanvas() const;

  /// Folds offsets set through content into sizeDelta and anchoredPosition.
  void ResolveOffsets();

  static void Reflect(Reflector<RectTransform>& r);

 private:
  friend class LayoutPass;
  static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
  Vec2 EffectiveSizeDelta() const;
  Vec2 EffectiveAnchoredPosition() const;
  // Content may give offsets instead of a size; they win over sizeDelta until resolved.
  Vec2 offsetMinField_{kUnset, kUnset};
  Vec2 offsetMaxField_{kUnset, kUnset};
  Vec3 lastWrittenLocal_{0.f};
};

/// The rect of any UI object: its RectTransform's, or its parent's when it has none.
Rect CanvasRectOf(const GameObject& go);

}  // namespace engine::ui
