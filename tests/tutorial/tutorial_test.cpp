// The first-run tutorial on a small stand-in scene: a dialogue box with its next button pressed
// through the event system, the HUD's action controls, and a tray of pick-ups.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clinic/ui_manager.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"
#include "support/world.h"
#include "tutorial/toutorial.h"
#include "tutorial/tutorial_dialogue.h"
#include "tutorial/tutorial_manager.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Logged when a dialogue ends and has no next one, so the tests read it as the end of a whole
// chain, not of each dialogue in it.
constexpr const char* kCompleteLog = "No more dialogues. Tutorial Complete!";

/// A 30-character line, and three lines long enough to be caught half-typed.
const std::string kThirty = "Aim at the buzzer, then press.";
// The lines have 39, 39 and 38 characters. At 0.01 s per character each needs nearly 0.4 s, far
// more than the two frames a press takes, so a press always finds the line unfinished.
const std::vector<std::string> kThree = {"First, take the tweezers from the tray.",
                                         "Now aim at the little bug on the apple.",
                                         "Press the hand button to pluck it off."};

// Builds a JSON array of strings: {"a", "b"} becomes ["a", "b"], and no lines give []. Nothing is
// escaped, so a line with a quote or backslash in it would break the scene text.
std::string Quoted(const std::vector<std::string>& lines) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", \"" : "\"") + lines[i] + "\"";
  return out + "]";
}

// Makes one child object whose name equals its id: the id is what "#id:TutorialDialogue"
// references resolve, and the name is what DialogueNamed looks up. An empty `next` leaves the
// nextDialogue field out, which makes the dialogue the end of its chain.
std::string Dialogue(const std::string& id, const std::vector<std::string>& lines,
                     const std::string& next = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "transform": {}, "components": [
      {"type": "TutorialDialogue", "fields": {"dialogueLines": )" +
         Quoted(lines) +
         (next.empty() ? "" : R"(, "nextDialogue": "#)" + next + R"(:TutorialDialogue")") +
         R"(}}]})";
}

// Tool i stands at (i, 0, 2) with a box 0.2 wide, so a ray from (i, 0, 0) along +z can meet that
// tool and no neighbour. The mesh collider starts disabled and the body non-kinematic, so a test
// can see the manager change either one.
std::string Tool(int i) {
  return R"({"id": "tool)" + std::to_string(i) + R"(", "name": "Tool_)" + std::to_string(i) +
         R"(", "transform": {"position": [)" + std::to_string(i) + R"(, 0, 2]}, "components": [
      {"type": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.2]}},
      {"type": "MeshCollider", "enabled": false},
      {"type": "Rigidbody", "fields": {"isKinematic": false, "useGravity": false}}]})";
}

/// The stand-in clinic: box, HUD, a tray of five tools with highlights for the first three, and
/// the tutorial manager with an opening chain start -> middle -> last and two lone dialogues.
std::string Scene() {
  // The tools and highlights are built together with their "#id" reference lists, in the same
  // order, so slot i of ToolsToActivate is tool i and slot i of particlesActivate is its
  // highlight.
  std::string tools, toolRefs, effects, effectRefs;
  for (int i = 0; i < 5; ++i) {
    tools += (i ? "," : "") + Tool(i);
    toolRefs += std::string(i ? ", " : "") + "\"#tool" + std::to_string(i) + "\"";
  }
  // Three highlights for five tools: slots 3 and 4 have none, so the reveal has to cope with the
  // shorter list.
  for (int i = 0; i < 3; ++i) {
    effects += std::string(i ? "," : "") + R"({"id": "fx)" + std::to_string(i) +
               R"(", "name": "Fx_)" + std::to_string(i) + R"(", "transform": {}})";
    effectRefs += std::string(i ? ", " : "") + "\"#fx" + std::to_string(i) + "\"";
  }
  // The panel and the intro camera are inactive in the scene text and the action group is active,
  // so a panel that shows, a camera that runs or controls that hide on a fresh install are the
  // components' doing. The next button has its own rectangle and image for the click to land on.
  return R"({"name": "TutorialCheck", "objects": [
    {"id": "canvas", "name": "Canvas", "transform": {}, "components": [
      {"type": "Canvas", "fields": {"uiScaleMode": "ScaleWithScreenSize",
        "referenceResolution": [1920, 1080]}}],
     "children": [
      {"id": "actions", "name": "Action_Group", "transform": {}, "components": [
        {"type": "RectTransform"}]},
      {"id": "panel", "name": "Dialogue_Panel", "active": false, "transform": {}, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0],
          "anchoredPosition": [0, 150], "sizeDelta": [0, 300]}},
        {"type": "Image"}],
       "children": [
        {"id": "text", "name": "Dialogue_Text", "transform": {}, "components": [
          {"type": "RectTransform"}, {"type": "Text"}]},
        {"id": "next", "name": "Next_Button", "transform": {}, "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0],
            "anchoredPosition": [-150, 80], "sizeDelta": [200, 100]}},
          {"type": "Image"}, {"type": "Button"}]}]}]},
    {"id": "ui", "name": "UIManager", "transform": {}, "components": [
      {"type": "FP::UIManager", "fields": {"Action_Group": "#actions"}}]},
    {"id": "camera", "name": "Intro_Camera", "active": false, "transform": {}},
    {"id": "intro", "name": "Toutorial", "transform": {}, "components": [
      {"type": "Toutorial", "fields": {"Start_camera": "#camera"}}]},
    {"id": "tray", "name": "Tray", "transform": {}, "children": [)" +
         tools + "," + effects + R"(]},
    {"id": "tm", "name": "TutorialManager", "transform": {}, "components": [
      {"type": "TutorialManager", "fields": {
        "dialoguePanel": "#panel", "dialogueText": "#text:Text", "nextButton": "#next:Button",
        "start_Dilouge": "#start:TutorialDialogue", "Tools_Dilouge": "#three:TutorialDialogue",
        "Complete_Dilouge": "#empty:TutorialDialogue",
        "ToolsToActivate": [)" +
         toolRefs + R"(], "particlesActivate": [)" + effectRefs + R"(]}}],
     "children": [)" +
         Dialogue("start", {"Welcome to the clinic!"}, "middle") + "," +
         Dialogue("middle", {"Patients hang from the hook."}, "last") + "," +
         Dialogue("last", {kThirty}) + "," + Dialogue("three", kThree) + "," +
         Dialogue("empty", {}) + R"(]}
  ]})";
}

class TutorialTest : public engine::testing::WorldTest {
 protected:
  void Load(int tutorialCompleted) {
    // The same size as the canvas's reference resolution, so canvas units and screen pixels match
    // one to one.
    engine::Screen::SetResolution(1920, 1080);
    // Must be stored before the scene starts, because the opening state depends on it: box and
    // intro camera for 0, plain controls and a full tray for 1.
    SettingsKeys::kTutorialCompleted.Set(tutorialCompleted);
    auto loaded = engine::Content::LoadSceneText(Scene(), "tutorial.scene.json",
                                                 *engine::SceneManager::GetActiveScene());
    ASSERT_TRUE(loaded) << loaded.error().message;
    tm = engine::FindObjectOfType<TutorialManager>();
    ASSERT_NE(tm, nullptr);
    // Looked up through the canvas's transform because the panel starts inactive, and
    // GameObject::Find does not return inactive objects. The tests use that same property to check
    // whether the camera and the highlights are on.
    panel = GameObject::Find("Canvas")->transform()->Find("Dialogue_Panel")->gameObject();
    actions = GameObject::Find("Canvas")->transform()->Find("Action_Group")->gameObject();
    text =
        panel->transform()->Find("Dialogue_Text")->gameObject()->GetComponent<engine::ui::Text>();
    next =
        panel->transform()->Find("Next_Button")->gameObject()->GetComponent<engine::ui::Button>();
    world.Step();  // Start
  }

  TutorialDialogue* DialogueNamed(const char* name) {
    return tm->transform()->Find(name)->gameObject()->GetComponent<TutorialDialogue>();
  }
  // Reads the slot anew at each call, so after a tool is destroyed or replaced it gives what the
  // slot holds now.
  GameObject* ToolAt(int i) { return tm->ToolsToActivate[static_cast<std::size_t>(i)].Get(); }
  /// Presses the box's next button as a finger would (a click spans two frames).
  void PressNext() {
    ASSERT_TRUE(engine::ui::Click(*next));
    world.Step();
    world.Step();
  }
  /// Plays a dialogue through to its end, pressing next after each fully typed line.
  void ReadThrough(TutorialDialogue& d) {
    while (panel->activeSelf() && tm->currentDialogue.Get() == &d) {
      ASSERT_TRUE(world.RunUntil([&] { return !d.IsTyping(); }, 5.0));
      PressNext();
      if (!d.IsTyping() && d.currentLine >= static_cast<int>(d.dialogueLines.size())) break;
    }
  }

  TutorialManager* tm = nullptr;
  GameObject* panel = nullptr;
  GameObject* actions = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Button* next = nullptr;
};

TEST_F(TutorialTest, FreshInstallOpensOnTheFirstDialogueWithTheTrayAndControlsHidden) {
  Load(0);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(actions->activeSelf());
  EXPECT_TRUE(GameObject::Find("Intro_Camera"));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(ToolAt(i)->activeSelf()) << i;
  EXPECT_FALSE(GameObject::Find("Fx_0"));
  EXPECT_EQ(tm->currentDialogue.Get(), DialogueNamed("start"));
  // The welcome line has 22 characters and is typed in about 0.22 s, so half a second leaves it
  // complete.
  world.RunFor(0.5);
  EXPECT_EQ(text->text, "Welcome to the clinic!");
}

TEST_F(TutorialTest, WithTheTutorialDoneTheSceneStartsPlainly) {
  Load(1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(actions->activeSelf());
  EXPECT_FALSE(GameObject::Find("Intro_Camera"));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ToolAt(i)->activeSelf()) << i;
  EXPECT_TRUE(text->text.empty());
}

// One character every 0.01 s of game time whatever the frame rate: 30 characters take 0.3 s.
TEST_F(TutorialTest, ALineTypesOneCharacterEveryHundredthOfASecond) {
  Load(1);
  // Each frame length replays the same dialogue from its first character, so StartDialogue must
  // also reset what the previous round typed.
  for (double dt : {1.0 / 60.0, 1.0 / 30.0, 1.0 / 144.0, 0.004}) {
    SCOPED_TRACE(dt);
    TutorialDialogue* d = DialogueNamed("last");
    d->StartDialogue();
    // The first character is due at time 0 and appears within the call, before any frame has
    // passed.
    EXPECT_EQ(text->text, "A");
    double t = 0.0;
    // Stops at the last frame before 0.1 s. With 1/60 s frames that is five steps, t = 0.0833, so
    // 8 + 1 = 9 characters are due; with 0.004 s frames it is 24 steps, t = 0.096, and 10
    // characters.
    while (t + dt < 0.1 - 1e-9) {
      world.Step(dt);
      t += dt;
    }
    // Characters fall due at 0, 0.01, 0.02, ...: eleven of them by 0.1 s.
    const auto expected = static_cast<std::size_t>(t / 0.01 + 1e-6) + 1;
    EXPECT_EQ(text->text, kThirty.substr(0, expected));
    // The thirtieth character falls due at 0.29 s, but typing ends one interval later, at 0.3 s.
    // With 0.004 s frames the loop stops at 0.296 s, when the whole line is shown and IsTyping is
    // still true; the next step ends it.
    while (t + dt < 0.3 - 1e-9) {
      world.Step(dt);
      t += dt;
    }
    EXPECT_TRUE(d->IsTyping()) << "done after " << t;
    world.Step(dt);
    EXPECT_FALSE(d->IsTyping());
    EXPECT_EQ(text->text, kThirty);
  }
}

TEST_F(TutorialTest, ThreeQuickPressesEndAThreeLineDialogueHalfwayThroughItsLastLine) {
  Load(1);
  TutorialDialogue* d = DialogueNamed("three");
  // StartTutorial plays whatever currentDialogue holds, so it is assigned first.
  tm->currentDialogue = d;
  tm->StartTutorial();
  EXPECT_TRUE(panel->activeSelf());
  PressNext();
  // A press in mid-line does not complete that line; it goes straight to the next one, so the text
  // is already a beginning of line two.
  EXPECT_TRUE(kThree[1].starts_with(text->text)) << text->text;
  EXPECT_LT(text->text.size(), kThree[1].size());
  PressNext();
  EXPECT_TRUE(kThree[2].starts_with(text->text)) << text->text;
  EXPECT_FALSE(world.Logged(kCompleteLog));
  PressNext();
  EXPECT_TRUE(world.Logged(kCompleteLog));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(actions->activeSelf());
  // Ending stops the typing where it was: the last line is neither filled in nor cleared.
  EXPECT_TRUE(kThree[2].starts_with(text->text)) << text->text;
  EXPECT_LT(text->text.size(), kThree[2].size());
}

TEST_F(TutorialTest, AChainKeepsTheControlsHiddenUntilItsLastDialogueEnds) {
  Load(0);
  TutorialDialogue* start = DialogueNamed("start");
  TutorialDialogue* middle = DialogueNamed("middle");
  TutorialDialogue* last = DialogueNamed("last");
  world.RunFor(0.5);
  PressNext();
  // Chaining starts the next dialogue without making it the current one.
  EXPECT_TRUE(middle->IsTyping());
  EXPECT_EQ(tm->currentDialogue.Get(), start);
  EXPECT_FALSE(actions->activeSelf());
  EXPECT_TRUE(panel->activeSelf());
  world.RunFor(0.5);
  EXPECT_EQ(text->text, "Patients hang from the hook.");
  PressNext();
  EXPECT_TRUE(last->IsTyping());
  EXPECT_FALSE(actions->activeSelf());
  EXPECT_FALSE(world.Logged(kCompleteLog));
  world.RunFor(0.5);
  PressNext();
  EXPECT_TRUE(actions->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  // One entry for three dialogues: the ends of "start" and "middle" lead on without logging
  // completion.
  EXPECT_EQ(world.CountLogged(kCompleteLog), 1);
}

// Skipping through a chain mid-line: the next dialogue's line is typed alone, not mixed with the
// rest of the one cut short.
TEST_F(TutorialTest, ALineCutShortByTheEndDoesNotTypeIntoTheNextDialogue) {
  Load(0);
  // One frame leaves the 22-character welcome barely begun, and as it is that dialogue's sole
  // line, the press ends the dialogue in mid-typing.
  world.Step();
  PressNext();
  ASSERT_TRUE(DialogueNamed("middle")->IsTyping());
  EXPECT_FALSE(DialogueNamed("start")->IsTyping());
  world.RunFor(0.5);
  EXPECT_EQ(text->text, "Patients hang from the hook.");
}

TEST_F(TutorialTest, ADialogueWithoutLinesEndsAtOnceAndNoDialogueDoesNothing) {
  Load(1);
  tm->currentDialogue = {};
  tm->StartTutorial();
  EXPECT_FALSE(panel->activeSelf());
  int ended = 0;
  TutorialDialogue* empty = DialogueNamed("empty");
  empty->OnDialogueEnd.AddListener([&] { ++ended; });
  // Hidden by hand, since Load(1) leaves the controls showing; otherwise the check below would
  // pass without the end of the dialogue restoring them.
  actions->SetActive(false);
  tm->currentDialogue = empty;
  tm->StartTutorial();
  // No frame is stepped in between, so the listener, the panel and the controls are all dealt with
  // inside StartTutorial.
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(actions->activeSelf());
  EXPECT_TRUE(world.Logged(kCompleteLog));
}

TEST_F(TutorialTest, ContinueTutorialMovesToTheNextDialogueOnlyWhenThereIsOne) {
  Load(1);
  tm->currentDialogue = DialogueNamed("start");
  // Unlike the chaining at a dialogue's end, ContinueTutorial does make the next dialogue the
  // current one.
  tm->ContinueTutorial();
  EXPECT_EQ(tm->currentDialogue.Get(), DialogueNamed("middle"));
  EXPECT_TRUE(DialogueNamed("middle")->IsTyping());
  tm->currentDialogue = DialogueNamed("last");
  tm->ContinueTutorial();
  EXPECT_EQ(tm->currentDialogue.Get(), DialogueNamed("last"));
  // With no current dialogue the call must return without touching anything.
  tm->currentDialogue = {};
  tm->ContinueTutorial();
  EXPECT_FALSE(tm->currentDialogue);
}

// One tool per second, each popping in from nothing past full size (out-back) and settling at 1.
TEST_F(TutorialTest, TheTrayRevealsOneToolPerSecondWithItsHighlight) {
  Load(0);
  tm->Activate_Tools();
  double t = 0.0;
  // Steps whole frames up to the last one not past `until`. The clock `t` runs on across the
  // tools, so the bounds count from Activate_Tools, and the small tolerance keeps rounding from
  // losing a frame.
  auto runTo = [&](double until) {
    while (t + engine::testing::kFrame <= until + 1e-9) {
      world.Step();
      t += engine::testing::kFrame;
    }
  };
  float peak = 0.f;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Tool i is due at i + 1 seconds: tool 0 is still hidden at 0.95 s and is out at 1.05 s, while
    // its scale is below half.
    runTo(i + 0.95);
    EXPECT_FALSE(ToolAt(i)->activeSelf());
    runTo(i + 1.05);
    ASSERT_TRUE(ToolAt(i)->activeSelf());
    EXPECT_LT(ToolAt(i)->transform()->localScale().x, 0.5f);
    if (i < 3) {
      EXPECT_TRUE(GameObject::Find(("Fx_" + std::to_string(i)).c_str()));
    }
    while (t < i + 1.6) {
      world.Step();
      t += engine::testing::kFrame;
      // Collects the largest scale over the pop-ins, because the overshoot lies between the two
      // moments checked and shows in neither.
      peak = std::max(peak, ToolAt(i)->transform()->localScale().x);
    }
    EXPECT_NEAR(ToolAt(i)->transform()->localScale().x, 1.f, 1e-4f);
  }
  EXPECT_GT(peak, 1.05f);
}

TEST_F(TutorialTest, OnlyTheChosenSlotStaysDetectable) {
  Load(1);
  // Enabled by hand on a slot that is not chosen, so the check proves the call switches mesh
  // colliders off. Slot 3's starts disabled, which proves it switches the chosen one on.
  ToolAt(2)->GetComponent<engine::MeshCollider>()->SetEnabled(true);
  tm->Tools_Dedection_Disable(3);
  world.Step();
  int detectable = 0;
  for (int i = 0; i < 5; ++i) {
    auto* box = ToolAt(i)->GetComponent<engine::BoxCollider>();
    auto* mesh = ToolAt(i)->GetComponent<engine::MeshCollider>();
    EXPECT_TRUE(ToolAt(i)->GetComponent<engine::Rigidbody>()->isKinematic) << i;
    EXPECT_EQ(mesh->enabled(), i == 3) << i;
    EXPECT_TRUE(ToolAt(i)->activeSelf()) << i;
    detectable += box->enabled() ? 1 : 0;
  }
  EXPECT_EQ(detectable, 1);
  EXPECT_TRUE(ToolAt(3)->GetComponent<engine::BoxCollider>()->enabled());
  // The sweep really finds only that one.
  for (int i = 0; i < 5; ++i) {
    // The ray is 5 long and the tools' front faces are 1.9 away, so a miss means the collider is
    // off and not that the tool is out of reach.
    const bool hit =
        engine::Physics::Raycast(Vec3(static_cast<float>(i), 0, 0), Vec3(0, 0, 1), 5.f).has_value();
    EXPECT_EQ(hit, i == 3) << i;
  }
}

TEST_F(TutorialTest, ATakenToolsSlotRefillsWithTheDroppedCopyAndAFullTrayDropsIt) {
  Load(1);
  engine::Destroy(ToolAt(1));
  world.Step();
  // The destroyed tool leaves an empty slot behind; the list does not shrink, so the other tools
  // keep their slot numbers.
  EXPECT_FALSE(tm->ToolsToActivate[1]);
  GameObject* copy = world.Create("Dropped_Copy");
  tm->AddToolToEmptySlot(copy);
  EXPECT_EQ(ToolAt(1), copy);
  GameObject* extra = world.Create("Extra");
  // With no empty slot the list neither grows nor replaces a tool, and the extra object itself
  // stays active in the scene.
  tm->AddToolToEmptySlot(extra);
  EXPECT_EQ(tm->ToolsToActivate.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NE(ToolAt(i), extra);
  EXPECT_TRUE(extra->activeSelf());
}

TEST_F(TutorialTest, CompletingWritesTheKeyAndBringsEveryToolBackTakeable) {
  Load(0);
  // Leaves the tools hidden and, but for slot 0, without colliders, so completing has both to
  // undo.
  tm->Tools_Dedection_Disable(0);
  tm->Toturial_complete();
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ToolAt(i)->activeSelf()) << i;
    EXPECT_TRUE(ToolAt(i)->GetComponent<engine::BoxCollider>()->enabled()) << i;
    // Checked before any frame passes: the tools come back together, not one per second, and each
    // starts its pop-in from almost nothing.
    EXPECT_LT(ToolAt(i)->transform()->localScale().x, 0.1f) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(GameObject::Find(("Fx_" + std::to_string(i)).c_str()));
  world.RunFor(0.6);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(ToolAt(i)->transform()->localScale().x, 1.f, 1e-4f);
}

}  // namespace
