#pragma once
// Shared helpers for the tween tests: frame stepping on the manual clock and small targets that
// implement the tween interfaces.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "support/world.h"

namespace tween_test {

using engine::testing::kFrame;

class TweenTest : public engine::testing::WorldTest {
 protected:
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  engine::Transform& Target(const engine::Vec3& at = {0, 0, 0}) {
    engine::Transform& t = *world.Create("Target")->transform();
    t.SetPosition(at);
    return t;
  }
};

/// An image fill, a slider, a tinted graphic and a material in one component.
class Gauge : public engine::Behaviour,
              public engine::tween::FloatTarget,
              public engine::tween::ColorTarget,
              public engine::tween::MaterialTarget {
 public:
  float GetTweenFloat() const override { return value; }
  void SetTweenFloat(float v) override { value = v; }
  engine::Color GetTweenColor() const override { return color; }
  void SetTweenColor(const engine::Color& c) override { color = c; }
  float GetFloat(std::string_view p) const override {
    auto it = floats.find(std::string(p));
    return it == floats.end() ? 0.f : it->second;
  }
  void SetFloat(std::string_view p, float v) override { floats[std::string(p)] = v; }
  engine::Color GetColor(std::string_view p) const override {
    auto it = colors.find(std::string(p));
    return it == colors.end() ? engine::Color::Black() : it->second;
  }
  void SetColor(std::string_view p, const engine::Color& c) override { colors[std::string(p)] = c; }

  float value = 0.f;
  engine::Color color = engine::Color::White();
  std::map<std::string, float> floats;
  std::map<std::string, engine::Color> colors;
};

}  // namespace tween_test
