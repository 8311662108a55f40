#pragma once
// What a tween can drive besides a transform. Facilities implement these on their Object-derived
// classes (an image's fill amount or a slider's value, a graphic's colour, a renderer's material);
// the tween holds the object by Ref and stops silently once it is destroyed.

#include <string_view>

#include "platform/scene/math.h"

namespace engine::tween {

/// One float: an image's fill amount, a slider's value.
class FloatTarget {
 public:
  virtual ~FloatTarget() = default;
  virtual float GetTweenFloat() const = 0;
  virtual void SetTweenFloat(float value) = 0;
};

/// A colour: a graphic's tint.
class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual Color GetTweenColor() const = 0;
  virtual void SetTweenColor(const Color& value) = 0;
};

/// Named material properties ("_Color", "_Cutoff", ...).
class MaterialTarget {
 public:
  virtual ~MaterialTarget() = default;
  virtual float GetFloat(std::string_view property) const = 0;
  virtual void SetFloat(std::string_view property, float value) = 0;
  virtual Color GetColor(std::string_view property) const = 0;
  virtual void SetColor(std::string_view property, const Color& value) = 0;
};

}  // namespace engine::tween
