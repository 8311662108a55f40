#pragma once
// Image: a sprite (or a plain colour without one), drawn whole or filled. fillAmount stays in
// 0..1 however it is set (content, tween, code).

#include <memory>

#include "platform/media/sprite.h"
#include "platform/ui/graphic.h"

namespace engine::ui {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
/// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top,
/// 3 left.
enum class FillOrigin { Origin0, Origin1, Origin2, Origin3 };

class Image : public Graphic, public tween::FloatTarget {
 public:
  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const;
  void SetFillAmount(float amount);
  /// The part of the rect (0..1 of each side, {x0, y0, x1, y1}) a linear fill covers; the whole
  /// rect for simple images and radial fills.
  Vec4 FilledFraction() const;

  float GetTweenFloat() const override { return fillAmount(); }
  void SetTweenFloat(float value) override { SetFillAmount(value); }

  static void Reflect(Reflector<Image>& r);

 private:
  float fillAmount_ = 1.f;
};

}  // namespace engine::ui
