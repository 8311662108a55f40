#include "platform/sdk/ad_network_debugger.h"

#include <fmt/format.h>

#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/ad_network_simulator.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/free_cursor.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::sdk {
namespace {

// Per engine, like the rest of the SDK state: a debugger of an earlier test's engine is gone.
class DebuggerState final : public EngineSystem {
 public:
  static constexpr int kOrder = -47;
  Ref<MediationDebugger> open;
};

DebuggerState& State() { return Engine::Current().System<DebuggerState>(); }

ui::RectTransform* AddRect(GameObject* go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                           Vec2 position, Vec2 size) {
  auto* rect = go->AddComponent<ui::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return rect;
}

}  // namespace

MediationDebugger* MediationDebugger::Find() { return State().open.Get(); }

MediationDebugger* MediationDebugger::Open() {
  if (MediationDebugger* open = Find()) return open;
  GameObject* root = GameObject::Create("Mediation Debugger");
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->sortingOrder = kDebuggerSortingOrder;
  canvas->matchWidthOrHeight = 0.5f;
  DontDestroyOnLoad(root);
  root->AddComponent<ui::FreeCursor>();

  GameObject* panel = GameObject::Create("Panel");
  panel->transform()->SetParent(root->transform(), false);
  AddRect(panel, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(1500.f, 900.f));
  panel->AddComponent<ui::Image>()->color = Color(0.03f, 0.05f, 0.09f, 0.97f);

  GameObject* textGo = GameObject::Create("Report");
  textGo->transform()->SetParent(panel->transform(), false);
  AddRect(textGo, Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f, -10.f), Vec2(-80.f, -100.f));
  auto* text = textGo->AddComponent<ui::Text>();
  text->fontSize = 30;
  text->color = Color(0.9f, 0.93f, 0.98f, 1.f);
  text->raycastTarget = false;

  GameObject* closeGo = GameObject::Create("Close");
  closeGo->transform()->SetParent(panel->transform(), false);
  AddRect(closeGo, Vec2(1.f), Vec2(1.f), Vec2(1.f), Vec2(-20.f), Vec2(150.f, 60.f));
  auto* closeBack = closeGo->AddComponent<ui::Image>();
  closeBack->color = Color(0.25f, 0.3f, 0.4f, 1.f);
  auto* close = closeGo->AddComponent<ui::Button>();
  close->targetGraphic = closeBack;
  close->onClick.AddListener([] { MediationDebugger::Close(); });
  GameObject* labelGo = GameObject::Create("Label");
  labelGo->transform()->SetParent(closeGo->transform(), false);
  AddRect(labelGo, Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f));
  auto* label = labelGo->AddComponent<ui::Text>();
  label->text = "Close";
  label->fontSize = 30;
  label->alignment = ui::TextAnchor::MiddleCenter;
  label->raycastTarget = false;

  auto* debugger = root->AddComponent<MediationDebugger>();
  debugger->text_ = text;
  debugger->close_ = close;
  text->text = debugger->Report();
  State().open = debugger;
  return debugger;
}

void MediationDebugger::Close() {
  if (MediationDebugger* open = Find()) Destroy(open->gameObject());
  State().open = {};
}

void MediationDebugger::Toggle() {
  if (Find()) {
    Close();
  } else {
    Open();
  }
}

ui::Button* MediationDebugger::closeButton() const { return close_.Get(); }

std::string MediationDebugger::Report() const {
  auto& sim = AdNetworkSimulator::Get();
  const AdNetworkConfig& config = sim.config();
  std::string out = fmt::format(
      "<b>Mediation debugger</b>   (F2 closes)   <color=#FFD033>TEST ADS</color>   country {}   "
      "seed {}\n",
      config.country, sim.seed());
  for (std::size_t n = 0; n < kNetworkCount; ++n) {
    const auto network = static_cast<AdNetwork>(n);
    const NetworkProfile& profile = config.network(network);
    const auto& status = sim.status(network);
    std::string waterfall;
    for (std::size_t i = 0; i < profile.waterfall.size(); ++i) {
      waterfall += fmt::format("{}{}. {}", i ? "   " : "", i + 1, profile.waterfall[i]);
    }
    out += fmt::format("\n<b>{}</b>   {}{}\n", NetworkName(network), status.state,
                       profile.unreachable ? "   <color=#FF6060>network unreachable</color>" : "");
    out += fmt::format("   waterfall: {}\n", waterfall);
    for (std::size_t f = 0; f < kFormatCount; ++f) {
      const auto& s = status.formats[f];
      out += fmt::format("   <b>{}</b>   fills {}/{}   last load: {}   last show: {}\n",
                         FormatName(static_cast<AdFormat>(f)), s.fills, s.loads, s.lastLoad,
                         s.lastShow);
    }
  }
  return out;
}

void MediationDebugger::Update() {
  if (ui::Text* text = text_.Get()) text->text = Report();
}

}  // namespace engine::sdk
