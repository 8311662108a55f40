#pragma once
// MediationDebugger: the overlay the MAX SDK's "show mediation debugger" call opens, and F2
// toggles: for each mediation network its state, the device's country, the mediated networks in
// waterfall order, and the last load and show result of each ad format. Drawn with the engine's
// UI above everything, refreshed every frame while open.

#include <string>

#include "platform/scene/behaviour.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace engine::sdk {

class MediationDebugger final : public Behaviour {
 public:
  static MediationDebugger* Open();
  static void Close();
  static void Toggle();
  /// The open debugger, or null.
  static MediationDebugger* Find();

  /// The text shown now (also what tests read).
  std::string Report() const;
  ui::Button* closeButton() const;

  void Update() override;

 private:
  Ref<ui::Text> text_;
  Ref<ui::Button> close_;
};

}  // namespace engine::sdk
