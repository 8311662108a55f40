#pragma once
// A minimal clinic task board and patient templates, built in code and from template text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "platform/content/content.h"
#include "platform/scene/game_object.h"
#include "support/world.h"

namespace clinic_testing {

/// One row: a label, an icon and the four marks, wired to its Screen_UI.
inline constexpr std::string_view kRowTemplate = R"({
  "name": "TaskRow",
  "components": [{"type": "Screen_UI", "fields": {
      "taskText": "#label", "statusIcon": "#icon", "Red_border": "#red",
      "Green_border": "#green", "cross": "#cross", "tickmark": "#tick"}}],
  "children": [
    {"id": "label", "name": "Label", "components": [{"type": "Text"}]},
    {"id": "icon", "name": "Icon", "components": [{"type": "Image"}]},
    {"id": "red", "name": "Red_border", "active": false},
    {"id": "green", "name": "Green_border"},
    {"id": "cross", "name": "Cross", "active": false},
    {"id": "tick", "name": "Tickmark"}
  ]
})";

/// A patient whose ailment parts start hidden. `ailments`: a JSON list of kind names.
inline std::string PatientText(std::string_view name, std::string_view ailments) {
  std::string text = R"({"name": ")";
  text += name;
  text += R"(", "components": [
    {"type": "Assign_roles", "fields": {"selectedEnums": )";
  text += ailments;
  text += R"(,
      "bellyWormObjects": ["#worm"], "insectsObjects": ["#bug1", "#bug2"],
      "pregnantObjects": ["#belly"], "stitchObjects": ["#wound"], "washingObjects": ["#dirt"]}},
    {"type": "Fruit_Transform", "fields": {"pos": [0, -0.5, 0.1], "rot": [0, 90, 0]}},
    {"type": "Washed_status"}],
  "children": [
    {"id": "worm", "name": "Worm", "active": false},
    {"id": "bug1", "name": "Bug1", "active": false},
    {"id": "bug2", "name": "Bug2", "active": false},
    {"id": "belly", "name": "Belly", "active": false},
    {"id": "wound", "name": "Wound", "active": false},
    {"id": "dirt", "name": "Dirt", "active": false}
  ]})";
  return text;
}

inline engine::GameObject* LoadTemplate(std::string_view text, std::string_view label) {
  auto tpl = engine::Content::LoadPrefabText(text, label);
  EXPECT_TRUE(tpl) << tpl.error().message;
  return tpl ? tpl.value() : nullptr;
}

inline engine::GameObject* PatientTemplate(std::string_view name, std::string_view ailments) {
  return LoadTemplate(PatientText(name, ailments), std::string(name) + ".prefab.json");
}

/// The task board in the scene: rows go under "Rows"; "NextPatient" shows while it is empty.
struct Board {
  ScreenManager* sm = nullptr;
  engine::GameObject* nextText = nullptr;
  engine::Transform* container = nullptr;
  engine::GameObject* rowTemplate = nullptr;

  static Board Build(engine::testing::World& world) {
    Board b;
    b.sm = world.Add<ScreenManager>("TaskBoard");
    b.container = world.Create("Rows", b.sm->transform())->transform();
    b.nextText = world.Create("NextPatient", b.sm->transform());
    b.nextText->SetActive(false);
    b.rowTemplate = LoadTemplate(kRowTemplate, "task_row.prefab.json");
    b.sm->problemUITemplate = b.rowTemplate;
    b.sm->problemContainer = b.container;
    b.sm->Next_Patient_text = b.nextText;
    return b;
  }

  std::vector<Screen_UI*> Rows() const {
    std::vector<Screen_UI*> rows;
    for (const auto& ref : sm->spawnedProblems) rows.push_back(ref.Get());
    return rows;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (Screen_UI* row : Rows()) labels.push_back(row ? row->taskText->text : "<gone>");
    return labels;
  }
  /// Rows under the container, whatever the list says.
  int ChildRows() const { return static_cast<int>(container->children().size()); }
};

/// Whether any captured log line contains `part`.
inline bool LoggedContaining(const engine::testing::World& world, std::string_view part) {
  for (const auto& line : world.logs()) {
    if (line.text.find(part) != std::string::npos) return true;
  }
  return false;
}

/// Open: red frame and cross only. Done: green frame and tick only.
inline bool IsOpen(const Screen_UI& row) {
  return row.Red_border->activeSelf() && row.cross->activeSelf() &&
         !row.Green_border->activeSelf() && !row.tickmark->activeSelf();
}
inline bool IsDone(const Screen_UI& row) {
  return !row.Red_border->activeSelf() && !row.cross->activeSelf() &&
         row.Green_border->activeSelf() && row.tickmark->activeSelf();
}

}  // namespace clinic_testing
