/*
 * Builds a text panel with a close button on its own canvas and rewrites the text from the
 * simulator's configuration and status on every update. Open, Close and Toggle work through one
 * reference kept in an engine system, so they act on the same panel wherever they are called from.
 * The report is only read from the simulator; nothing here changes ad behaviour.
 */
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

}  // namespace

MediationDebugger* MediationDebugger::Find() { return State().open.Get(); }

MediationDebugger* MediationDebugger::Open() {
  using namespace detail;
  // A second call hands back the panel already open, so two canvases never stack up.
  if (MediationDebugger* open = Find()) return open;
  GameObject* root = MakeCanvas("Mediation Debugger", kDebuggerSortingOrder, false, 1.f);
  root->AddComponent<ui::FreeCursor>();

  const Vec2 mid(0.5f);
  GameObject* panel =
      MakeRect(root->transform(), "Panel", mid, mid, mid, Vec2(0.f), Vec2(1500.f, 900.f));
  panel->AddComponent<ui::Image>()->color = Color(0.03f, 0.05f, 0.09f, 0.97f);

  GameObject* textGo = Stretch(panel->transform(), "Report");
  auto* rect = textGo->GetComponent<ui::RectTransform>();
  // The rectangle is stretched over the panel, so the size is a difference from the panel's: 1500
  // - 80 = 1420 wide and 900 - 100 = 800 high. Moved down by 10, it leaves 60 units free at the
  // top for the close button and 40 on the other sides.
  rect->anchoredPosition = Vec2(0.f, -10.f);
  rect->sizeDelta = Vec2(-80.f, -100.f);
  ui::Text* text = AddText(textGo, "", 30, Color(0.9f, 0.93f, 0.98f, 1.f));
  text->alignment = ui::TextAnchor::UpperLeft;

  const Vec2 corner(1.f);
  GameObject* closeGo =
      MakeRect(panel->transform(), "Close", corner, corner, corner, Vec2(-20.f), Vec2(150.f, 60.f));
  auto* closeBack = closeGo->AddComponent<ui::Image>();
  closeBack->color = Color(0.25f, 0.3f, 0.4f, 1.f);
  auto* close = closeGo->AddComponent<ui::Button>();
  close->targetGraphic = closeBack;
  close->onClick.AddListener([] { MediationDebugger::Close(); });
  AddText(Stretch(closeGo->transform(), "Label"), "Close", 30, Color::White());

  auto* debugger = root->AddComponent<MediationDebugger>();
  debugger->text_ = text;
  debugger->close_ = close;
  // Filled here as well as in Update, so the panel has its text before its first update.
  text->text = debugger->Report();
  State().open = debugger;
  return debugger;
}

void MediationDebugger::Close() {
  if (MediationDebugger* open = Find()) Destroy(open->gameObject());
  // Cleared by hand, so a following Open builds a new panel even if the old object lives on until
  // the end of the frame.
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
  // The casts from index to enum need the enumerators to run from 0 without gaps; a new network or
  // format must raise its count constant too.
  for (std::size_t n = 0; n < kNetworkCount; ++n) {
    const auto network = static_cast<AdNetwork>(n);
    const NetworkProfile& profile = config.network(network);
    const auto& status = sim.status(network);
    std::string waterfall;
    for (std::size_t i = 0; i < profile.waterfall.size(); ++i) {
      // Numbers from 1 and puts the gap before each entry but the first, as in "1. AppLovin   2.
      // Google AdMob".
      waterfall += fmt::format("{}{}. {}", i ? "   " : "", i + 1, profile.waterfall[i]);
    }
    out += fmt::format("\n<b>{}</b>   {}{}{}\n", NetworkName(network), status.state,
                       status.applicationPaused ? "   application paused" : "",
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
