/*
 * Writes a two-scene game as JSON into a temporary directory and runs it in a World, so that HUD
 * tests can click buttons by path and read the state that results. The string builders assemble
 * GamePlayScene(), where "#id" references join buttons, panels, the Timer and FP::UIManager.
 * WriteContent() puts the files on disk while the World member is being constructed, and
 * HudSceneTest::SetUp() then loads the scene. HudPartsTest instead lets a test build its objects
 * in code. Both fixtures set the static Time::timeScale back to 1 after a test, because pausing
 * changes it.
 */
#pragma once
// The clinic HUD's test worlds: a small stand-in of the clinic scene whose buttons are pressed as a
// player presses them, and an empty world for the HUD's parts on their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "clinic/ui_manager.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace hud_testing {

using engine::GameObject;
using engine::SceneManager;
using engine::Time;
using engine::testing::TempDir;
using engine::testing::World;

/// A button anchored at the canvas's bottom-left, centred on (x, y), with scene-event calls.
inline std::string ButtonEntry(const std::string& id, const std::string& name, int x, int y,
                               const std::string& calls) {
  // The pieces are pasted into the JSON without escaping, so id and name must hold no quotes, and
  // calls must be empty or comma-separated JSON objects. At x = 100 the 160-wide button spans 20
  // to 180, clear of a neighbour centred on 300.
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "transform": {}, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [160, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [)" +
         calls + R"(]}}]})";
}

// Anchors from 0 to 1 with a zero sizeDelta make the object fill its parent. extraComponents
// follows the RectTransform entry directly, so a non-empty value must begin with a comma, while
// children is a plain comma-separated list that may be empty.
inline std::string Stretched(const std::string& id, const std::string& name, bool active,
                             const std::string& extraComponents, const std::string& children) {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "active": )" +
         (active ? "true" : "false") + R"(, "transform": {}, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}})" +
         extraComponents + R"(], "children": [)" + children + "]}";
}

// The arg text goes in as raw JSON: "50" becomes the number 50, and a string argument would need
// quotes of its own. An empty arg leaves the key out altogether.
inline std::string Call(const std::string& method, const std::string& arg = "") {
  return R"({"target": "#ui:FP::UIManager", "method": ")" + method + R"(")" +
         (arg.empty() ? "" : R"(, "arg": )" + arg) + "}";
}

inline std::string TextEntry(const std::string& id, const std::string& name) {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "transform": {}, "components": [{"type": "RectTransform"}, {"type": "Text"}]})";
}

/// The stand-in clinic scene: the HUD with its buttons, the pause menu, the pop-ups, a countdown
/// started by a button whose end shows "TimeUp", and the economy.
inline std::string GamePlayScene() {
  const std::string hud = Stretched(
      "hudGroup", "HUD", true, R"(, {"type": "CanvasGroup"})",
      ButtonEntry("pauseBtn", "Pause_Button", 100, 1000, Call("PauseGame")) + "," +
          ButtonEntry("infoBtn", "Info_Button", 300, 1000, Call("OnClickInfoBtn")) + "," +
          ButtonEntry("throwBtn", "Throw_Button", 500, 1000, "") + "," +
          ButtonEntry("coinsBtn", "Coins_Button", 700, 1000, Call("AddCoins", "50")) + "," +
          ButtonEntry("timerBtn", "Timer_Button", 900, 1000,
                      R"({"target": "#timer:Timer", "method": "StartTimer", "arg": true})") +
          "," + TextEntry("coinsText", "Coins_Text"));
  const std::string pause =
      Stretched("pausePanel", "Pause_Panel", false, "",
                ButtonEntry("resumeBtn", "Resume_Button", 960, 700, Call("ResumeGame")) + "," +
                    ButtonEntry("homeBtn", "Home_Button", 960, 540, Call("GoToHome")) + "," +
                    ButtonEntry("restartBtn", "Restart_Button", 960, 380, Call("RestartGame")) +
                    "," + ButtonEntry("rateBtn", "Rate_Us_Button", 960, 220, Call("RateUs")));
  const std::string popUps =
      Stretched("loadingPanel", "Loading_Panel", false, "", TextEntry("loadingText", "Text")) +
      "," + Stretched("infoPanel", "Info_Panel", false, "", TextEntry("infoText", "Text")) + "," +
      Stretched("alertPanel", "Alert_Panel", false, "", TextEntry("alertText", "Text")) + "," +
      Stretched("timerHolder", "Timer_Holder", false, "", TextEntry("timerText", "Text")) + "," +
      Stretched("timeUp", "TimeUp", false, "", "");
  // An id after "#" refers to another object in this text, so renaming an id means changing its
  // references too. The reference resolution equals the one SetUp() sets, which keeps canvas units
  // and screen pixels one to one.
  return R"({"name": "GamePlay", "objects": [
    {"id": "canvas", "name": "HUD_Canvas", "transform": {}, "components": [
      {"type": "Canvas", "fields": {"uiScaleMode": "ScaleWithScreenSize",
        "referenceResolution": [1920, 1080]}}],
     "children": [)" +
         hud + "," + pause + "," + popUps + R"(]},
    {"id": "ui", "name": "UIManager", "transform": {}, "components": [
      {"type": "FP::UIManager", "fields": {
        "_canvasGroup": "#hudGroup", "throughTool_btn": "#throwBtn", "_pauseBtn": "#pauseBtn",
        "pausePanel": "#pausePanel", "LoadingPanal": "#loadingPanel",
        "loadingText": "#loadingText", "alertPanel": "#alertPanel",
        "alertPanel_txt": "#alertText", "infoBtn": "#infoBtn", "infoPanel": "#infoPanel",
        "infoTxt": "#infoText", "currentCoinsText": "#coinsText"}}]},
    {"id": "timer", "name": "Timer", "transform": {}, "components": [
      {"type": "Timer", "fields": {"timeText": "#timerText",
        "OnTimerEndEvents": [{"target": "#timeUp", "method": "SetActive", "arg": true}]}}]},
    {"id": "economy", "name": "GameEconomy", "transform": {}, "components": [
      {"type": "GameEconomy"}]}
  ]})";
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // An ofstream does not create missing directories, and "scenes" does not exist before the first
  // scene file is written.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

inline const std::filesystem::path& WriteContent(const TempDir& dir) {
  WriteFile(dir.path() / "build.json", R"({"scenes": ["GamePlay", "MainMenu"]})");
  WriteFile(dir.path() / "scenes" / "GamePlay.scene.json", GamePlayScene());
  WriteFile(dir.path() / "scenes" / "MainMenu.scene.json",
            R"({"name": "MainMenu", "objects": [{"id": "menu", "name": "Menu_Root"}]})");
  return dir.path();
}

inline std::string ActiveScene() {
  engine::Scene* s = SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

class HudSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(world.LoadScene("GamePlay"));
    world.Step();
    ASSERT_NE(Hud(), nullptr);
  }
  void TearDown() override { Time::timeScale = 1.f; }

  FP::UIManager* Hud() { return engine::FindObjectOfType<FP::UIManager>(); }
  /// By path from an active root, inactive objects included.
  GameObject* At(const std::string& path) {
    // "HUD_Canvas/HUD/Pause_Button" splits into the root "HUD_Canvas" and the child path
    // "HUD/Pause_Button". Without a slash the whole string is the root's name, and the early
    // return below keeps npos + 1 from being used as an offset.
    const std::size_t slash = path.find('/');
    GameObject* root = GameObject::Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Transform* t = root->transform()->Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }
  engine::ui::Button* ButtonAt(const std::string& path) {
    GameObject* go = At(path);
    return go ? go->GetComponent<engine::ui::Button>() : nullptr;
  }
  /// Presses and releases the button through the event system, as a finger would.
  void Click(const std::string& path) {
    engine::ui::Button* button = ButtonAt(path);
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(engine::ui::Click(*button)) << path;
    world.Step();
    world.Step();
  }
  /// Game time that passes over `seconds` of clock time.
  double GameTimeOver(double seconds) {
    const double before = Time::time;
    world.RunFor(seconds);
    return Time::time - before;
  }

  // Must stay declared before world: members are built in order, and world's initializer writes
  // the scene files into this directory. Destruction runs in reverse, so the directory also
  // outlives the world.
  TempDir dir;
  World world{{.contentDir = WriteContent(dir)}};
};

class HudPartsTest : public engine::testing::WorldTest {
 protected:
  void TearDown() override { Time::timeScale = 1.f; }

  /// An object whose components are wired before it first becomes active.
  template <class T>
  T* AddInactive(const std::string& name, GameObject*& go) {
    // The object is switched off before the component is added. The caller gets it back through
    // go, adds what else is needed, sets the fields and then activates it.
    go = world.Create(name);
    go->SetActive(false);
    return go->AddComponent<T>();
  }
};

}  // namespace hud_testing
