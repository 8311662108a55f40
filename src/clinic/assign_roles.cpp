/*
 * Turns a patient's list of ailments into visible parts and task-board rows, and later ticks those
 * rows. Start finds the board, then ExecuteFunctions runs one handler per list entry, which
 * activates that kind's parts and calls ShowRow. CompleteTask starts Complete_delay, which finds
 * the row again by the kind's position in selectedEnums. That position is the shared link: ShowRow
 * passes it to the board and Complete_delay indexes spawnedProblems with it, so reordering the
 * list between the two would tick another row.
 */
#include "clinic/assign_roles.h"

#include <algorithm>
#include <cstddef>

#include "clinic/screen_manager.h"
#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

using namespace engine;

namespace {

using Kind = Assign_roles::CustomEnum;

// The constructor of the file-level kEnums object does the registering during static
// initialisation, so nothing has to call it. The strings match those in NameOf; a new kind needs
// an entry in both.
struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<Kind>("Assign_roles::CustomEnum", {{"Belly_Worm", Kind::Belly_Worm},
                                                    {"Insects", Kind::Insects},
                                                    {"Pregnant", Kind::Pregnant},
                                                    {"Stitch", Kind::Stitch},
                                                    {"Washing", Kind::Washing}});
  }
} const kEnums;

}  // namespace

std::string_view Assign_roles::NameOf(CustomEnum kind) {
  switch (kind) {
    case Kind::Belly_Worm:
      return "Belly_Worm";
    case Kind::Insects:
      return "Insects";
    case Kind::Pregnant:
      return "Pregnant";
    case Kind::Stitch:
      return "Stitch";
    case Kind::Washing:
      return "Washing";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "Unknown";
}

void Assign_roles::Start() {
  // A live board replaces whatever content put in sm; without one, the value from content stays.
  if (ScreenManager* board = ScreenManager::Instance()) sm = board;
  ExecuteFunctions();
}

void Assign_roles::ExecuteFunctions() {
  // A handler may run user content (activation hooks); iterate over a copy of the list.
  const std::vector<CustomEnum> kinds = selectedEnums;
  for (CustomEnum kind : kinds) {
    switch (kind) {
      case Kind::Belly_Worm:
        HandleBellyWorm();
        break;
      case Kind::Insects:
        HandleInsects();
        break;
      case Kind::Pregnant:
        HandlePregnancy();
        break;
      case Kind::Stitch:
        HandleStitching();
        break;
      case Kind::Washing:
        HandleWashing();
        break;
    }
  }
}

// Each handler pairs a kind with its own part list, label and icon. The label is a
// content-settable field and need not equal the kind's name: Stitch shows "Staple" by default.
void Assign_roles::HandleBellyWorm() {
  ActivateObjects(bellyWormObjects);
  ShowRow(Kind::Belly_Worm, Cut, bellyWormIcon);
}

void Assign_roles::HandleInsects() {
  ActivateObjects(insectsObjects);
  ShowRow(Kind::Insects, Stuckbales, InsectsIcon);
}

void Assign_roles::HandlePregnancy() {
  ActivateObjects(pregnantObjects);
  ShowRow(Kind::Pregnant, Pregnant, PregnantIcon);
}

void Assign_roles::HandleStitching() {
  ActivateObjects(stitchObjects);
  ShowRow(Kind::Stitch, Staple, StichIcon);
}

void Assign_roles::HandleWashing() {
  ActivateObjects(washingObjects);
  ShowRow(Kind::Washing, Wash, WashingIcon);
}

void Assign_roles::ActivateObjects(const std::vector<Ref<GameObject>>& objects) {
  // Ends only the activation: the calling handler still goes on to show its row.
  if (objects.empty()) {
    Log::Warning("No objects assigned for this disease.");
    return;
  }
  for (const Ref<GameObject>& ref : objects) {
    GameObject* part = ref.Get();
    // An unset or destroyed reference is passed over so the remaining parts are still activated.
    if (!part) continue;
    part->SetActive(true);
    Log::Info("Activated: " + part->name);
  }
}

void Assign_roles::CompleteTask(CustomEnum completedDisease) {
  StartRoutine(Complete_delay(completedDisease));
}

Routine Assign_roles::Complete_delay(CustomEnum completedDisease) {
  // The routine may belong to a procedure, so this patient can be destroyed during the wait.
  const Ref<Assign_roles> self(this);
  co_await Wait(1.f);
  // From here on members are reached through `roles`, because `this` may no longer exist after the
  // wait. NameOf below is static and needs no object.
  Assign_roles* roles = self.Get();
  if (!roles) co_return;
  // Looked up after the wait, so the list as it stands now counts. With {Insects, Washing},
  // completing Washing gives 1 and ticks spawnedProblems[1].
  const int index = roles->FirstIndexOf(completedDisease);
  if (index == -1) {
    Log::Warning("Disease not found in selected tasks.");
    co_return;
  }
  ScreenManager* board = roles->sm.Get();
  const auto row = static_cast<std::size_t>(index);
  // A missing board, an index past the last row and a row already destroyed all end as null, and
  // so share the warning below.
  Screen_UI* ui =
      board && row < board->spawnedProblems.size() ? board->spawnedProblems[row].Get() : nullptr;
  if (!ui) {
    Log::Warning("Task index is out of range.");
    co_return;
  }
  ui->MarkAsCompleted();
  Log::Info("Task {} (Index: {}) marked as completed.", NameOf(completedDisease), index);
}

void Assign_roles::OnValidate() {
  // The clamp comes before the cast because a negative int would become a huge size_t.
  const auto wanted = static_cast<std::size_t>(std::max(numberOfdiseases, 0));
  // Entries already chosen are kept and new ones start as Belly_Worm: a count of 3 turns {Stitch}
  // into {Stitch, Belly_Worm, Belly_Worm}, and a count of 1 cuts the tail off again.
  selectedEnums.resize(wanted, Kind::Belly_Worm);
}

int Assign_roles::FirstIndexOf(CustomEnum kind) const {
  // A kind listed twice resolves to its first position: {Stitch, Washing, Stitch} gives 0 for both
  // Stitch entries.
  const auto it = std::find(selectedEnums.begin(), selectedEnums.end(), kind);
  return it == selectedEnums.end() ? -1 : static_cast<int>(it - selectedEnums.begin());
}

std::string_view Assign_roles::DefaultIconName(CustomEnum kind) {
  switch (kind) {
    case CustomEnum::Belly_Worm:
      return "Icon_Worm";
    case CustomEnum::Insects:
      return "Icon_Insects";
    case CustomEnum::Pregnant:
      return "Icon_Pregnant";
    case CustomEnum::Stitch:
      return "Icon_Staple";
    case CustomEnum::Washing:
      return "Icon_Wash";
  }
  return {};
}

void Assign_roles::ShowRow(CustomEnum kind, const std::string& label,
                           const std::shared_ptr<Sprite>& icon) {
  ScreenManager* board = sm.Get();
  // No board in the scene: the parts are shown, the row is skipped.
  if (!board) return;
  // A template that sets no icon gets its kind's own: a row is never a blank square.
  std::shared_ptr<Sprite> shown = icon;
  if (!shown) {
    auto loaded = Content::Load<Sprite>(std::string(DefaultIconName(kind)));
    if (loaded) {
      shown = std::move(loaded.value());
    } else {
      // A failed load is not fatal: `shown` stays null and the row is still requested, with its
      // label.
      Log::Warning("No icon for the {} row: {}", NameOf(kind), loaded.error().message);
    }
  }
  board->SpawnProblemUI(FirstIndexOf(kind), label, shown);
}

// Content refers to members by these strings, so they must keep their exact spelling, "StichIcon"
// included, for existing content to bind.
void Assign_roles::Reflect(Reflector<Assign_roles>& r) {
  r.Field("numberOfdiseases", &Assign_roles::numberOfdiseases);
  r.Field("selectedEnums", &Assign_roles::selectedEnums);
  r.Field("bellyWormObjects", &Assign_roles::bellyWormObjects);
  r.Field("insectsObjects", &Assign_roles::insectsObjects);
  r.Field("pregnantObjects", &Assign_roles::pregnantObjects);
  r.Field("stitchObjects", &Assign_roles::stitchObjects);
  r.Field("washingObjects", &Assign_roles::washingObjects);
  r.Field("bellyWormIcon", &Assign_roles::bellyWormIcon);
  r.Field("InsectsIcon", &Assign_roles::InsectsIcon);
  r.Field("PregnantIcon", &Assign_roles::PregnantIcon);
  r.Field("StichIcon", &Assign_roles::StichIcon);
  r.Field("WashingIcon", &Assign_roles::WashingIcon);
  r.Field("Cut", &Assign_roles::Cut);
  r.Field("Stuckbales", &Assign_roles::Stuckbales);
  r.Field("Pregnant", &Assign_roles::Pregnant);
  r.Field("Staple", &Assign_roles::Staple);
  r.Field("Wash", &Assign_roles::Wash);
  r.Field("sm", &Assign_roles::sm);
  r.Method("ExecuteFunctions", &Assign_roles::ExecuteFunctions);
  r.Method("CompleteTask", &Assign_roles::CompleteTask);
  r.Method("Complete_delay", &Assign_roles::Complete_delay);
  r.Method("OnValidate", &Assign_roles::OnValidate);
}

ORCHARD_REGISTER_TYPE(Assign_roles, "Assign_roles")
