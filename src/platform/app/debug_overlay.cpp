/*
 * Shows run statistics and recent log lines in an ImGui window drawn over the game. The
 * constructor sets up ImGui on the window's GL context, registers a log sink and hooks the
 * window's events; Draw then builds and renders one ImGui frame per call while visible. The sink
 * collects lines even while the panel is hidden, so opening it shows what came before.
 */
#include "platform/app/debug_overlay.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <SDL.h>

#include "platform/app/desktop_window.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"

namespace engine {

DebugOverlay::DebugOverlay(DesktopWindow& window) : tail_(std::make_shared<Tail>()) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window.window(), window.glContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  sinkToken_ = Log::AddSink(tail_);
  window.eventHook = [this](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    // While the panel shows, the pointer over it belongs to it.
    const bool pointer = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                         e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL;
    // WantCaptureMouse is refreshed by NewFrame, which Draw skips while hidden; without visible_ a
    // stale value could keep swallowing clicks. Keys are never held back, so shortcuts still work.
    return visible_ && pointer && ImGui::GetIO().WantCaptureMouse;
  };
}

DebugOverlay::~DebugOverlay() {
  Log::RemoveSink(sinkToken_);
  // The back ends keep their data in the ImGui context, so they shut down before it is destroyed.
  // The GL shutdown also needs the window's context to be alive still.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void DebugOverlay::Tail::Write(LogLevel level, std::string_view text) {
  lines.push_back(fmt::format("[{}] {}", LogLevelName(level), text));
  while (lines.size() > kLogLines) lines.pop_front();
}

void DebugOverlay::Draw() {
  if (!visible_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(460, 300), ImGuiCond_FirstUseEver);
  ImGui::Begin("Debug (F1)");
  // The delta is in seconds: 0.02 shows as 20.00 ms (50 fps). A zero delta shows 0 fps instead of
  // dividing by zero.
  ImGui::Text("Frame %.2f ms (%.0f fps)", Time::unscaledDeltaTime * 1000.0,
              Time::unscaledDeltaTime > 0 ? 1.0 / Time::unscaledDeltaTime : 0.0);
  int objects = 0;
  Engine::Current().ForEachObject([&](GameObject&) { return ++objects, false; }, true);
  ImGui::Text("Objects %d", objects);
  Scene* scene = SceneManager::GetActiveScene();
  ImGui::Text("Scene %s", scene ? scene->name().c_str() : "(none)");
  ImGui::Text("Frame %lld", static_cast<long long>(Time::frameCount));
  ImGui::Separator();
  // Log text may contain '%', which ImGui::Text would read as a format.
  for (const std::string& line : tail_->lines) ImGui::TextUnformatted(line.c_str());
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
