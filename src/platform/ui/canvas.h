#pragma once
// Canvas: the root of a UI hierarchy. Screen-space canvases cover the screen and scale from a
// reference resolution (1920x1080 by default): the scale is 2^lerp(log2(w / refW), log2(h / refH),
// matchWidthOrHeight), so 0 follows the width, 1 the height. World-space canvases sit in the 3D
// world: their RectTransform's size is the canvas in canvas units, mapped into the world by the
// canvas object's Transform (one unit per local unit), and rays from the main camera hit them.
//
// Pointer hits go to the canvas with the highest sortingOrder first (screen canvases before
// world ones; equal orders: the one enabled later is on top), then, within a canvas, to the
// object drawn last (later siblings and children draw over earlier ones).

#include <optional>

#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1920.f, 1080.f};
  /// 0: match the width, 1: the height, between: a blend in log space.
  float matchWidthOrHeight = 0.f;
  /// Pixels per canvas unit in ConstantPixelSize mode.
  float constantScaleFactor = 1.f;

  bool isWorldSpace() const { return renderMode == RenderMode::WorldSpace; }
  /// Screen pixels per canvas unit (1 for world canvases).
  float scaleFactor() const;
  /// True when no canvas sits above this one.
  bool isRootCanvas() const;
  /// The canvas's own rect in its units: the screen for screen canvases, from (0, 0).
  Rect rootRect() const;

  /// A screen point in this root canvas's units; empty when a world canvas's plane is not in
  /// front of the main camera (or there is none).
  std::optional<Vec2> ScreenToCanvas(Vec2 screen) const;
  /// A canvas point to screen pixels; empty for a world canvas without a camera or behind it.
  std::optional<Vec2> CanvasToScreen(Vec2 canvasPoint) const;
  /// Distance along the main camera's ray to this world canvas's plane (0 for screen canvases).
  std::optional<float> RayDistance(Vec2 screen) const;
  /// A canvas point of a world canvas in world space.
  Vec3 CanvasToWorld(Vec2 canvasPoint) const;

  /// Runs the layout pass now (fitters, layout groups, Transform sync) for every canvas.
  static void ForceUpdateCanvases();

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<Canvas>& r);

 private:
  friend class EventSystem;
  std::uint64_t enableSerial_ = 0;
};

}  // namespace engine::ui

namespace engine::ui {

/// A screen point in the units of the root canvas above `go`; empty outside any canvas.
std::optional<Vec2> ScreenToCanvasPoint(const GameObject& go, Vec2 screen);

}  // namespace engine::ui
