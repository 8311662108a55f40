#pragma once
// Builders for UI tests: a 1920x1080 screen canvas and controls placed by centre and size.

#include <memory>
#include <ostream>
#include <string>

#include "platform/input/input_injector.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace engine::ui {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

}  // namespace engine::ui

namespace engine::ui::testing {

class UiTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    Screen::SetResolution(1920, 1080);
    canvas = world.Add<Canvas>("Canvas");
  }

  /// A centre-anchored element at `center` (canvas units from the bottom-left) of `size`.
  RectTransform* Place(GameObject* go, Vec2 center, Vec2 size) {
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) rt = go->AddComponent<RectTransform>();
    const Rect parent = CanvasRectOf(*go->transform()->parent()->gameObject());
    rt->anchorMin = rt->anchorMax = Vec2(0.f);
    rt->anchoredPosition = center - parent.min();
    rt->sizeDelta = size;
    return rt;
  }

  template <class Control = Button>
  Control* AddControl(const std::string& name, Transform* parent, Vec2 center,
                      Vec2 size = {200.f, 100.f}) {
    GameObject* go = world.Create(name, parent ? parent : canvas->transform());
    Place(go, center, size);
    go->AddComponent<Image>();
    return go->AddComponent<Control>();
  }

  GameObject* AddPanel(const std::string& name, Transform* parent = nullptr) {
    GameObject* go = world.Create(name, parent ? parent : canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = Vec2(0.f);
    rt->anchorMax = Vec2(1.f);
    rt->sizeDelta = Vec2(0.f);
    return go;
  }

  /// Clicks through the event system and steps the two frames it takes.
  bool ClickAndStep(const Component& control) {
    if (!ui::Click(control)) return false;
    world.Step();
    world.Step();
    return true;
  }

  Canvas* canvas = nullptr;
};

/// Counts the clicks of a button.
inline std::shared_ptr<int> CountClicks(Button& b) {
  auto n = std::make_shared<int>(0);
  b.onClick.AddListener([n] { ++*n; });
  return n;
}

}  // namespace engine::ui::testing
