/*
 * Lets keys and mouse buttons press UI controls as a pointer would. An enabled KeyBinding joins
 * KeyBindingSystem, whose Poll delivers releases first, then decides which bindings act on this
 * frame's input, and only then delivers the presses. A press sends OnPointerDown to the components
 * on the binding's object; a release sends OnPointerUp and, if the control can still be used,
 * OnPointerClick. pressed_ carries a binding from one to the other, and OnDisable drops it. Key
 * names from content are parsed here too, and on desktop a small badge can show the key.
 */
#include "platform/ui/key_binding.h"

// Sections: key names | the system | the binding | the badge

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_event.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::KeyBinding, "KeyBinding")

namespace {

// The pointer id of key presses, apart from the mouse (-1) and fingers (0 and up).
constexpr int kKeyPointerId = -2;
constexpr float kBadgeHeight = 40.f;
constexpr float kBadgeCharWidth = 17.f;
constexpr float kBadgeInset = 6.f;
constexpr int kBadgeFontSize = 26;

// ---------------------------------------------------------------------------------------------
// Key names
// ---------------------------------------------------------------------------------------------

struct NamedKey {
  std::string_view name;
  KeyCode key;
  // Text for the badge only: KeyFromName matches name, so "Escape" is a valid key in content while
  // "Esc" is reported as unknown.
  std::string_view shown;
};

constexpr std::array<NamedKey, 9> kSpecialKeys{{
    {"Space", KeyCode::Space, "Space"},
    {"Return", KeyCode::Return, "Enter"},
    {"Escape", KeyCode::Escape, "Esc"},
    {"Tab", KeyCode::Tab, "Tab"},
    {"Backspace", KeyCode::Backspace, "Bksp"},
    {"Delete", KeyCode::Delete, "Del"},
    {"LeftShift", KeyCode::LeftShift, "Shift"},
    {"LeftControl", KeyCode::LeftControl, "Ctrl"},
    {"LeftAlt", KeyCode::LeftAlt, "Alt"},
}};

// Keys and mouse buttons share one id space for "already taken this frame".
int InputId(KeyCode key) { return static_cast<int>(key); }
// Buttons are numbered after the keys, so button 1 becomes kKeyCodeCount + 1 and does not clash
// with a key.
int InputId(int mouseButton) { return kKeyCodeCount + mouseButton; }

// ---------------------------------------------------------------------------------------------
// The system: decides every binding on one frame's state, then delivers.
// ---------------------------------------------------------------------------------------------

class KeyBindingSystem final : public EngineSystem {
 public:
  /// After the event system (-90): a pointer press and a key both act in the input phase.
  static constexpr int kOrder = -85;

  static KeyBindingSystem& Get() { return Engine::Current().System<KeyBindingSystem>(); }

  // Adding a binding twice has no effect, so it cannot be polled twice in a frame.
  void Add(KeyBinding& b) {
    if (std::none_of(bindings_.begin(), bindings_.end(),
                     [&](const Ref<KeyBinding>& r) { return r.Get() == &b; })) {
      bindings_.emplace_back(b);
    }
  }
  void Remove(KeyBinding& b) {
    std::erase_if(bindings_, [&](const Ref<KeyBinding>& r) { return !r || r.Get() == &b; });
  }

  void Poll() override {
    std::erase_if(bindings_, [](const Ref<KeyBinding>& r) { return !r; });
    // Hooks run during the loops below and may enable or disable bindings, which changes bindings_
    // through Add and Remove. Looping over a copy keeps the iterators valid; a binding added
    // meanwhile waits for the next Poll.
    const std::vector<Ref<KeyBinding>> snapshot = bindings_;
    for (const Ref<KeyBinding>& ref : snapshot) {
      if (KeyBinding* b = ref.Get(); b && b->pressed() && b->WentUp()) b->DeliverRelease(true);
    }
    // Presses are collected before any is delivered. Otherwise a press that opens a panel could
    // let a binding there, on the same key, act within the same frame.
    std::vector<Ref<KeyBinding>> acting;
    std::vector<int> taken;
    for (const Ref<KeyBinding>& ref : snapshot) {
      KeyBinding* b = ref.Get();
      if (!b || !b->isActiveAndEnabled() || b->pressed() || !b->WentDown()) continue;
      std::vector<int> ids = DownIds(*b);
      // A binding is passed over when all its inputs that went down are taken; one fresh input is
      // enough to act. With two bindings on Space, the first that can be pressed gets it. The list
      // is not empty here, since WentDown has just found an input.
      if (std::all_of(ids.begin(), ids.end(), [&](int id) {
            return std::find(taken.begin(), taken.end(), id) != taken.end();
          })) {
        continue;
      }
      // Checked before the inputs are taken, so a covered or disabled control leaves its key to a
      // later binding.
      if (!b->CanPress()) continue;
      taken.insert(taken.end(), ids.begin(), ids.end());
      acting.push_back(ref);
    }
    for (const Ref<KeyBinding>& ref : acting) {
      // An earlier press in this loop may have destroyed this binding, so the reference is
      // resolved again.
      if (KeyBinding* b = ref.Get()) b->DeliverPress();
    }
  }

 private:
  static std::vector<int> DownIds(const KeyBinding& b) {
    std::vector<int> ids;
    for (KeyCode k : b.ParsedKeys()) {
      if (Input::GetKeyDown(k)) ids.push_back(InputId(k));
    }
    if (b.mouseButton >= 0 && Input::GetMouseButtonDown(b.mouseButton)) {
      ids.push_back(InputId(b.mouseButton));
    }
    return ids;
  }

  std::vector<Ref<KeyBinding>> bindings_;
};

// A hook may destroy or add components, so the list is copied and each entry re-checked.
void Deliver(GameObject& go, void (Behaviour::*hook)(PointerEventData&), PointerEventData& data) {
  std::vector<Ref<Component>> components;
  for (Component* c : go.components()) components.emplace_back(c);
  for (const Ref<Component>& ref : components) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    if (b && b->isActiveAndEnabled()) (b->*hook)(data);
  }
}

PointerEventData EventAt(GameObject& go) {
  PointerEventData d;
  d.pointerId = kKeyPointerId;
  const auto* rect = go.GetComponent<RectTransform>();
  if (rect) {
    // Without a centre the position keeps its default. CanPress demands a centre, so this matters
    // for a release, when the control may have changed since the press.
    if (auto centre = ScreenCenter(*rect)) d.position = *centre;
  }
  d.pressPosition = d.position;
  d.pointerPress = &go;
  d.pointerCurrentRaycast = &go;
  d.eligibleForClick = true;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key names
// ---------------------------------------------------------------------------------------------

std::string KeyName(KeyCode key) {
  const int k = static_cast<int>(key);
  if (key >= KeyCode::A && key <= KeyCode::Z) {
    // Counts from the start of the range, which relies on the letters being consecutive in
    // KeyCode; the digits and F keys below do the same.
    return std::string(1, static_cast<char>('A' + (k - static_cast<int>(KeyCode::A))));
  }
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) {
    return std::string(1, static_cast<char>('0' + (k - static_cast<int>(KeyCode::Alpha0))));
  }
  if (key >= KeyCode::F1 && key <= KeyCode::F12) {
    return "F" + std::to_string(1 + k - static_cast<int>(KeyCode::F1));
  }
  for (const NamedKey& n : kSpecialKeys) {
    if (n.key == key) return std::string(n.shown);
  }
  // Empty for a key with no name here; MakeBadge then makes no badge.
  return {};
}

KeyCode KeyFromName(const std::string& name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
    if (c >= '0' && c <= '9') {
      return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    }
  }
  // A lone "F" was already handled as a letter. "F5" gives 5 and so F1 + 4; "F13" is out of range
  // and ends as None.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
  }
  // Unlike single letters, these names must match in case: "space" is not found.
  for (const NamedKey& n : kSpecialKeys) {
    if (n.name == name) return n.key;
  }
  return KeyCode::None;
}

// ---------------------------------------------------------------------------------------------
// The binding
// ---------------------------------------------------------------------------------------------

void KeyBinding::OnEnable() { KeyBindingSystem::Get().Add(*this); }

void KeyBinding::Start() {
  for (const std::string& name : keys) {
    // Reported once here, because ParsedKeys skips unknown names silently and runs on every poll.
    if (KeyFromName(name) == KeyCode::None) {
      Log::Warning("KeyBinding on '{}': unknown key '{}'", gameObject()->name, name);
    }
  }
  if (showHint && Screen::profileName() == "desktop") MakeBadge();
}

void KeyBinding::OnDisable() {
  // A hidden control takes no release, as a pointer's press on it would not.
  pressed_ = false;
  // KeyBindingSystem::Get() needs a current engine, which may be gone when objects are torn down,
  // so both the engine and the system are looked up with a check.
  if (Engine::HasCurrent()) {
    if (auto* system = Engine::Current().FindSystem<KeyBindingSystem>()) system->Remove(*this);
  }
}

std::vector<KeyCode> KeyBinding::ParsedKeys() const {
  std::vector<KeyCode> out;
  for (const std::string& name : keys) {
    if (const KeyCode k = KeyFromName(name); k != KeyCode::None) out.push_back(k);
  }
  return out;
}

bool KeyBinding::WentDown() const {
  for (KeyCode k : ParsedKeys()) {
    if (Input::GetKeyDown(k)) return true;
  }
  // A mouse button counts only while the cursor is locked; keys count either way.
  return mouseButton >= 0 && Cursor::locked() && Input::GetMouseButtonDown(mouseButton);
}

// True only when every key and the button are up: with two keys held, letting go of one does not
// end the press. The cursor lock is not asked about, so a press begun while locked lasts until the
// button is up, even if the cursor has been freed since.
bool KeyBinding::WentUp() const {
  for (KeyCode k : ParsedKeys()) {
    if (Input::GetKey(k)) return false;
  }
  return !(mouseButton >= 0 && Input::GetMouseButton(mouseButton));
}

bool KeyBinding::CanPress() const {
  GameObject& go = *gameObject();
  if (!go.activeInHierarchy() || !CanInteract(go)) return false;
  const auto* rect = go.GetComponent<RectTransform>();
  const auto centre = rect ? ScreenCenter(*rect) : std::nullopt;
  // A control without a rect or a screen centre cannot be pressed by key.
  if (!centre) return false;
  // Where a press at the centre would go: nothing may cover the control.
  const auto hit = EventSystem::Get().Raycast(*centre);
  // The hit may be on another object, such as a label inside the control; what counts is that its
  // press target is this object.
  return hit && hit->gameObject && PressTargetFor(*hit->gameObject.Get()) == &go;
}

void KeyBinding::DeliverPress() {
  // Set before the hooks run, so if one of them disables this binding, the reset in OnDisable
  // comes later and stands.
  pressed_ = true;
  PointerEventData d = EventAt(*gameObject());
  Deliver(*gameObject(), &Behaviour::OnPointerDown, d);
}

void KeyBinding::DeliverRelease(bool click) {
  pressed_ = false;
  GameObject& go = *gameObject();
  PointerEventData d = EventAt(go);
  Deliver(go, &Behaviour::OnPointerUp, d);
  // Checked after OnPointerUp, whose hooks may have hidden or blocked the control; it then gets
  // the release without a click.
  if (click && go.activeInHierarchy() && CanInteract(go)) {
    Deliver(go, &Behaviour::OnPointerClick, d);
  }
}

// ---------------------------------------------------------------------------------------------
// The badge
// ---------------------------------------------------------------------------------------------

void KeyBinding::MakeBadge() {
  if (badge_) return;
  std::string label = hint;
  // The hint text wins; otherwise the first valid key names the badge. A binding with only a mouse
  // button and no hint gets none.
  if (label.empty()) {
    const std::vector<KeyCode> parsed = ParsedKeys();
    if (!parsed.empty()) label = KeyName(parsed.front());
  }
  if (label.empty()) return;
  GameObject* badge = GameObject::Create("Key_Hint");
  badge->transform()->SetParent(transform(), false);
  badge->layer = gameObject()->layer;
  auto* rect = badge->AddComponent<RectTransform>();
  // Anchors and pivot share the top-right corner, so the negative inset moves the badge inwards.
  rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(1.f, 1.f);
  rect->anchoredPosition = Vec2(-kBadgeInset, -kBadgeInset);
  const float width =
      std::max(kBadgeHeight, 16.f + kBadgeCharWidth * static_cast<float>(label.size()));
  rect->sizeDelta = Vec2(width, kBadgeHeight);
  auto* back = badge->AddComponent<Image>();
  back->color = Color(0.f, 0.f, 0.f, 0.62f);
  // Neither the back nor the text takes hits; otherwise the badge could catch a pointer, or the
  // raycast in CanPress, in place of the control's own graphic.
  back->raycastTarget = false;

  GameObject* textObject = GameObject::Create("Text");
  textObject->transform()->SetParent(badge->transform(), false);
  textObject->layer = gameObject()->layer;
  auto* textRect = textObject->AddComponent<RectTransform>();
  // Anchors on opposite corners with no extra size make the text fill the badge and follow its
  // width.
  textRect->anchorMin = Vec2(0.f);
  textRect->anchorMax = Vec2(1.f);
  textRect->sizeDelta = Vec2(0.f);
  auto* text = textObject->AddComponent<Text>();
  text->text = label;
  text->fontSize = kBadgeFontSize;
  text->fontStyle = FontStyle::Bold;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color(1.f, 0.95f, 0.6f, 1.f);
  text->raycastTarget = false;
  badge_ = badge;
}

void KeyBinding::Reflect(Reflector<KeyBinding>& r) {
  r.Field("keys", &KeyBinding::keys);
  r.Field("mouseButton", &KeyBinding::mouseButton);
  r.Field("hint", &KeyBinding::hint);
  r.Field("showHint", &KeyBinding::showHint);
}

}  // namespace engine::ui
