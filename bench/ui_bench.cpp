// UI event routing cost: a screen canvas of 300 buttons (15 rows under canvas groups, 20 buttons
// each with an image and a text label, both raycast targets), pressed at every button's centre in
// turn. Baseline: a plain loop over the same 300 rects, topmost first, from this same run.
// The closing summary gives ns per press, ns per control and the ratio to that baseline.

#include <benchmark/benchmark.h>

#include "bench_report.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace {

using engine::Vec2;
namespace ui = engine::ui;

constexpr int kRows = 15;
constexpr int kColumns = 20;
constexpr int kControls = kRows * kColumns;

struct Board {
  engine::Engine engine;
  std::vector<ui::Button*> buttons;
  std::vector<ui::Rect> rects;
  std::vector<Vec2> centres;

  Board() {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<ui::Canvas>();
    for (int r = 0; r < kRows; ++r) {
      engine::GameObject* row = engine::GameObject::Create("Row" + std::to_string(r));
      row->transform()->SetParent(root->transform(), false);
      auto* rowRect = row->AddComponent<ui::RectTransform>();
      rowRect->anchorMin = {0, 0};
      rowRect->anchorMax = {1, 0};
      rowRect->pivot = {0.5f, 0};
      rowRect->anchoredPosition = {0, 72.f * static_cast<float>(r)};
      rowRect->sizeDelta = {0, 72};
      row->AddComponent<ui::CanvasGroup>();
      for (int c = 0; c < kColumns; ++c) AddButton(*row, c);
    }
    engine.Step(1.0 / 60.0);
    for (ui::Button* b : buttons) {
      rects.push_back(b->GetComponent<ui::RectTransform>()->canvasRect());
      centres.push_back(*ui::ScreenCenter(*b));
    }
  }

  void AddButton(engine::GameObject& row, int column) {
    engine::GameObject* go = engine::GameObject::Create("Button");
    go->transform()->SetParent(row.transform(), false);
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {96.f * static_cast<float>(column) + 3.f, 3.f};
    rt->sizeDelta = {90, 66};
    go->AddComponent<ui::Image>();
    buttons.push_back(go->AddComponent<ui::Button>());
    engine::GameObject* label = engine::GameObject::Create("Label");
    label->transform()->SetParent(go->transform(), false);
    label->AddComponent<ui::RectTransform>()->sizeDelta = {80, 40};
    label->AddComponent<ui::Text>()->text = "Treat";
  }
};

// The least a hit test can do: the same rects in a flat array, topmost (last drawn) first.
void BM_PlainRects(benchmark::State& state) {
  Board board;
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec2 p = board.centres[i];
    i = (i + 1) % board.centres.size();
    int hit = -1;
    for (int k = kControls - 1; k >= 0; --k) {
      if (board.rects[static_cast<std::size_t>(k)].Contains(p)) {
        hit = k;
        break;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_PlainRects);

// The raycast alone: canvases, groups, rects and graphics down to the topmost target.
void BM_Raycast(benchmark::State& state) {
  Board board;
  auto& es = ui::EventSystem::Get();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto hit = es.Raycast(board.centres[i]);
    i = (i + 1) % board.centres.size();
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_Raycast);

// What routing a press decides before delivering it: the hit, its control, whether it may act.
void BM_RoutePress(benchmark::State& state) {
  Board board;
  auto& es = ui::EventSystem::Get();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto hit = es.Raycast(board.centres[i]);
    i = (i + 1) % board.centres.size();
    engine::GameObject* target = ui::PressTargetFor(*hit->gameObject.Get());
    benchmark::DoNotOptimize(ui::CanInteract(*target));
  }
}
BENCHMARK(BM_RoutePress);

// The layout pass that runs twice a frame over the same canvas.
void BM_LayoutPass(benchmark::State& state) {
  Board board;
  auto& es = ui::EventSystem::Get();
  for (auto _ : state) {
    es.UpdateLayout();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LayoutPass);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

void PrintSummary(const CapturingReporter& rep) {
  auto find = [&](const char* name) { return rep.NsOf(name); };
  const double plain = find("BM_PlainRects");
  std::printf("\nSummary (%d controls; per press, or per layout pass)\n", kControls);
  for (const char* name : {"BM_PlainRects", "BM_Raycast", "BM_RoutePress", "BM_LayoutPass"}) {
    const double v = find(name);
    if (v < 0) continue;
    std::printf("%-16s %10.0f ns  %7.1f ns/control", name, v, v / kControls);
    if (plain > 0) std::printf("   x%.1f of plain rects", v / plain);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
