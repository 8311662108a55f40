#pragma once
// KeyBinding: a key (or a mouse button while the cursor is locked) that works a control as a
// pointer press on it would. Put it on the control's object:
//
//   {"type": "KeyBinding", "fields": {"keys": ["E"], "mouseButton": 0}}
//
// Key down delivers OnPointerDown to the control's behaviours, key up OnPointerUp and then
// OnPointerClick, so a Button clicks on release and a held key charges what a held press charges.
// A key acts only where a press at the control's centre would: the control is shown, every group
// above lets it interact, and nothing covers it (a pause panel over the HUD takes the key from
// the buttons below). All bindings decide on the same frame's state before any acts, so a key
// that opens a panel does not also press that panel's button; where two shown controls share a
// key, the first one enabled takes it.
//
// On the desktop profile a small badge with the key's name sits on the control's top-right
// corner; touch profiles show none.

#include <string>
#include <vector>

#include "platform/input/key_code.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class KeyBinding : public Behaviour {
 public:
  /// Key names: "A".."Z", "0".."9", "Space", "Return", "Escape", "Tab", "Backspace", "F1".."F12".
  std::vector<std::string> keys;
  /// kMouseLeft / kMouseRight / kMouseMiddle, honoured only while the cursor is locked (a free
  /// pointer presses controls by itself); -1 for none.
  int mouseButton = -1;
  /// The badge's text; empty: the first key's name.
  std::string hint;
  bool showHint = true;

  /// The badge object, once made (desktop profile only).
  GameObject* hintBadge() const { return badge_.Get(); }
  /// True while a key or button of this binding holds the control pressed.
  bool pressed() const { return pressed_; }

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  static void Reflect(Reflector<KeyBinding>& r);

  // The system's side.
  std::vector<KeyCode> ParsedKeys() const;
  bool WentDown() const;
  bool WentUp() const;
  bool CanPress() const;
  void DeliverPress();
  void DeliverRelease(bool click);

 private:
  void MakeBadge();

  Ref<GameObject> badge_;
  bool pressed_ = false;
};

/// The key's name as a badge shows it ("E", "Space", "Esc", "1"); empty for None.
std::string KeyName(KeyCode key);
/// KeyCode::None for an unknown name.
KeyCode KeyFromName(const std::string& name);

}  // namespace engine::ui
