// Ailments on the patient and their rows on the task board: setup, delayed ticks, clearing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "clinic_fixture.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "support/world.h"

namespace {

using Kind = Assign_roles::CustomEnum;
using clinic_testing::Board;
using clinic_testing::IsDone;
using clinic_testing::IsOpen;
using engine::GameObject;

/// A procedure that starts the delayed completion on itself, as the treatment parts do.
class FakeProcedure : public engine::Behaviour {
 public:
  // The routine starts on this behaviour rather than on the roles, so destroying the patient does
  // not stop it. The test of a patient gone before the tick needs that.
  void Finish(Assign_roles& roles, Kind kind) { StartRoutine(roles.Complete_delay(kind)); }
};

class TaskBoardTest : public engine::testing::WorldTest {
 protected:
  // The board gets a frame of its own before any patient arrives. The roles find this board's
  // manager during their own setup, so the board has to be there first.
  void SetUp() override {
    board = Board::Build(world);
    world.Step();
  }
  /// Puts a patient in the scene and steps the frame in which it is first activated.
  Assign_roles* Arrive(const std::string& ailments) {
    // A template that cannot be built gives nullptr, which is why tests assert on the result
    // before using it. The ailments are written as a JSON array of kind names.
    GameObject* tpl = clinic_testing::PatientTemplate("Patient", ailments);
    if (!tpl) return nullptr;
    patient = engine::Instantiate(*tpl);
    world.Step();
    // The pointer belongs to the instance in the scene, not to the template, and is good only
    // until that patient is destroyed.
    return patient->GetComponent<Assign_roles>();
  }
  // The part must exist, since the result of Find is used at once. Inactive parts are found too,
  // so tests can ask for hidden ones.
  GameObject* Part(const char* name) { return patient->transform()->Find(name)->gameObject(); }

  Board board;
  GameObject* patient = nullptr;
};

TEST_F(TaskBoardTest, RowsFollowTheAilmentOrderAndStartOpen) {
  EXPECT_TRUE(board.nextText->activeSelf()) << "an empty board shows its next-patient text";
  Assign_roles* roles = Arrive(R"(["Insects", "Washing"])");
  ASSERT_NE(roles, nullptr);

  EXPECT_EQ(roles->sm.Get(), board.sm);
  // Labels are display texts rather than kind names: Insects reads "Stuckbales" and Washing reads
  // "Wash". Their order is that of the ailment list.
  EXPECT_EQ(board.Labels(), (std::vector<std::string>{"Stuckbales", "Wash"}));
  EXPECT_EQ(board.ChildRows(), 2);
  for (Screen_UI* row : board.Rows()) EXPECT_TRUE(IsOpen(*row));
  EXPECT_FALSE(board.nextText->activeSelf());

  // Two ailments switch on three parts, so a kind can own more than one. Parts of kinds the
  // patient lacks must stay hidden.
  for (const char* shown : {"Bug1", "Bug2", "Dirt"})
    EXPECT_TRUE(Part(shown)->activeSelf()) << shown;
  for (const char* hidden : {"Worm", "Belly", "Wound"}) {
    EXPECT_FALSE(Part(hidden)->activeSelf()) << hidden;
  }
  EXPECT_TRUE(world.Logged("Activated: Bug1"));
  EXPECT_TRUE(world.Logged("Activated: Dirt"));
  // Two ailments go with two "Setup" lines; setting the same patient up again would raise the
  // count.
  EXPECT_EQ(world.CountLogged("Setup"), 2);
}

TEST_F(TaskBoardTest, EachKindGetsItsLabelAndIcon) {
  // Arrive() is not used here because the template has to be edited between its creation and its
  // instantiation; the instance takes over the icons and the changed label.
  GameObject* tpl =
      clinic_testing::PatientTemplate("All", R"(["Belly_Worm", "Insects", "Pregnant", "Stitch",
                                                 "Washing"])");
  ASSERT_NE(tpl, nullptr);
  auto* authored = tpl->GetComponent<Assign_roles>();
  std::vector<std::shared_ptr<engine::Sprite>> icons;
  // Each icon is a separate sprite object and the check below compares pointers, so two swapped
  // icons would fail even though the sprites are otherwise alike.
  for (int i = 0; i < 5; ++i) icons.push_back(std::make_shared<engine::Sprite>());
  authored->bellyWormIcon = icons[0];
  authored->InsectsIcon = icons[1];
  authored->PregnantIcon = icons[2];
  authored->StichIcon = icons[3];
  authored->WashingIcon = icons[4];
  authored->Staple = "Stitch it";  // labels may be overridden per template

  patient = engine::Instantiate(*tpl);
  world.Step();

  EXPECT_EQ(board.Labels(),
            (std::vector<std::string>{"Cut", "Stuckbales", "Pregnant", "Stitch it", "Wash"}));
  const auto rows = board.Rows();
  // This stops the test on a wrong row count, because the loop uses the same index for rows and
  // icons.
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->statusIcon->sprite, icons[i]) << "row " << i;
  }
}

TEST_F(TaskBoardTest, FinishingTheWashingTicksItsRowExactlyOneSecondLater) {
  Assign_roles* roles = Arrive(R"(["Insects", "Washing"])");
  ASSERT_NE(roles, nullptr);
  const auto rows = board.Rows();

  roles->CompleteTask(Kind::Washing);
  // Quarter seconds add up without rounding error: three steps give 0.75 s, and the fourth lands
  // on exactly 1.0 s. The test can therefore demand the tick on that very step.
  for (int i = 0; i < 3; ++i) world.Step(0.25);
  EXPECT_TRUE(IsOpen(*rows[1])) << "still open at 0.75 s";
  EXPECT_FALSE(world.Logged("Task Washing (Index: 1) marked as completed."));

  world.Step(0.25);
  EXPECT_TRUE(IsDone(*rows[1]));
  // Washing is second in the list, hence index 1 in the log; the Insects row at index 0 must be
  // left alone.
  EXPECT_TRUE(IsOpen(*rows[0]));
  EXPECT_TRUE(world.Logged("Task Washing (Index: 1) marked as completed."));
}

TEST_F(TaskBoardTest, TheCompletionWaitsInGameTime) {
  Assign_roles* roles = Arrive(R"(["Pregnant"])");
  ASSERT_NE(roles, nullptr);
  roles->CompleteTask(Kind::Pregnant);
  // With a scale of zero, the three seconds run below add no game time, so the whole one-second
  // delay is still to come after the scale is restored.
  engine::Time::timeScale = 0.f;
  world.RunFor(3.0);
  EXPECT_TRUE(IsOpen(*board.Rows()[0])) << "a paused game ticks nothing";
  engine::Time::timeScale = 1.f;
  // The extra 0.05 s carries the run safely past the one-second delay without depending on the
  // exact frame.
  world.RunFor(1.05);
  EXPECT_TRUE(IsDone(*board.Rows()[0]));
}

TEST_F(TaskBoardTest, ARepeatedKindGetsTwoRowsAndCompletionOnlyEverTicksTheFirst) {
  Assign_roles* roles = Arrive(R"(["Stitch", "Stitch"])");
  ASSERT_NE(roles, nullptr);
  EXPECT_EQ(board.Labels(), (std::vector<std::string>{"Staple", "Staple"}));

  // Completion looks a kind up in the list and takes the first match, whether or not that row is
  // already done. The second attempt therefore finds index 0 again, logs it again and leaves row 1
  // open.
  for (int attempt = 0; attempt < 2; ++attempt) {
    roles->CompleteTask(Kind::Stitch);
    world.RunFor(1.05);
    EXPECT_TRUE(IsDone(*board.Rows()[0]));
    EXPECT_TRUE(IsOpen(*board.Rows()[1])) << "attempt " << attempt;
  }
  EXPECT_EQ(world.CountLogged("Task Stitch (Index: 0) marked as completed."), 2);
}

TEST_F(TaskBoardTest, CompletingWhatTheBoardCannotShowOnlyWarns) {
  struct Case {
    const char* name;
    const char* ailments;
    bool withTemplate;
    Kind completed;
    const char* warning;
  };
  // The first two cases fail at the lookup, as the kind is not in the patient's list. In the third
  // the kind is found at index 0, but without a template no row was spawned, so the index itself
  // is out of range.
  const Case cases[] = {
      {"kind the patient lacks", R"(["Insects"])", true, Kind::Pregnant,
       "Disease not found in selected tasks."},
      {"empty ailment list", "[]", true, Kind::Washing, "Disease not found in selected tasks."},
      {"board without a row template", R"(["Washing"])", false, Kind::Washing,
       "Task index is out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one board, so rows of the previous case go first. Logs are cleared as well:
    // the first two cases expect the same warning, and an old one would satisfy the second.
    board.sm->Destroy_Tasks();
    board.sm->problemUITemplate = c.withTemplate ? board.rowTemplate : nullptr;
    world.ClearLogs();
    Assign_roles* roles = Arrive(c.ailments);
    ASSERT_NE(roles, nullptr);
    const auto before = board.Rows();

    roles->CompleteTask(c.completed);
    world.RunFor(1.05);
    EXPECT_TRUE(world.Logged(c.warning));
    EXPECT_FALSE(clinic_testing::LoggedContaining(world, "marked as completed"));
    for (Screen_UI* row : before) EXPECT_TRUE(IsOpen(*row));
    // Only the first case has a row, so only there is the text hidden. In the other two the loop
    // above has nothing to check and this line carries the test.
    EXPECT_EQ(board.nextText->activeSelf(), before.empty());
    // The step lets the destruction take effect before the next case brings in its own patient.
    engine::Destroy(patient);
    world.Step();
  }
}

TEST_F(TaskBoardTest, AKindWithoutPartsWarnsAndStillGetsItsRow) {
  GameObject* tpl = clinic_testing::PatientTemplate("Bare", R"(["Washing"])");
  ASSERT_NE(tpl, nullptr);
  // Emptied on the template, so the instance already lacks its parts when setup runs. The warning
  // must not cut setup short before the row is added.
  tpl->GetComponent<Assign_roles>()->washingObjects.clear();
  patient = engine::Instantiate(*tpl);
  world.Step();
  EXPECT_TRUE(world.Logged("No objects assigned for this disease."));
  EXPECT_EQ(board.Labels(), (std::vector<std::string>{"Wash"}));
}

TEST_F(TaskBoardTest, ClearingTheBoardDestroysItsRowsAndShowsTheNextPatientText) {
  ASSERT_NE(Arrive(R"(["Belly_Worm", "Washing"])"), nullptr);
  const auto rows = board.Rows();
  // A Ref turns false once its object is destroyed, whereas the raw pointers in rows would simply
  // dangle after the step.
  const engine::Ref<Screen_UI> first(rows[0]);

  // Clearing works in two stages: the list empties and the text appears at once, while the row
  // objects last until the frame is stepped.
  board.sm->Destroy_Tasks();
  EXPECT_TRUE(board.sm->spawnedProblems.empty());
  EXPECT_TRUE(board.nextText->activeSelf());
  world.Step();
  EXPECT_FALSE(first) << "row objects are destroyed with the frame";
  EXPECT_EQ(board.ChildRows(), 0);
}

TEST_F(TaskBoardTest, APatientGoneBeforeTheTickEndsTheCompletionQuietly) {
  Assign_roles* roles = Arrive(R"(["Insects"])");
  ASSERT_NE(roles, nullptr);
  auto* procedure = world.Add<FakeProcedure>("Tweezers");
  procedure->Finish(*roles, Kind::Insects);
  world.RunFor(0.5);
  engine::Destroy(patient);
  // Cleared after the patient's setup has logged its lines, so whatever appears later can only
  // come from the destruction or the pending completion.
  world.ClearLogs();
  // This brings the total to 1.5 s, past the moment at which the tick was due.
  world.RunFor(1.0);
  EXPECT_TRUE(world.logs().empty());
  // The row belongs to the board and outlives the patient, so it can still be read here.
  EXPECT_TRUE(IsOpen(*board.Rows()[0]));
}

TEST_F(TaskBoardTest, TheBoardInstanceIsTheRegisteredOneOrElseTheFirstActive) {
  EXPECT_EQ(ScreenManager::Instance(), board.sm);
  // A second manager does not displace the first. It is returned only once the first is destroyed,
  // and with neither left the result is null.
  auto* spare = world.Add<ScreenManager>("SpareBoard");
  EXPECT_EQ(ScreenManager::Instance(), board.sm);
  engine::Destroy(board.sm->gameObject());
  world.Step();
  EXPECT_EQ(ScreenManager::Instance(), spare);
  engine::Destroy(spare->gameObject());
  world.Step();
  EXPECT_EQ(ScreenManager::Instance(), nullptr);
}

TEST_F(TaskBoardTest, CompletionCanBeCalledByNameFromSceneEvents) {
  Assign_roles* roles = Arrive(R"(["Belly_Worm", "Washing"])");
  ASSERT_NE(roles, nullptr);
  // Scene events pass the kind as a plain integer; 4 and 0 together cover this patient's two
  // ailments. Complete_delay gives a routine, so the call by name must also start it for its row
  // to be ticked.
  EXPECT_TRUE(engine::CallMethod(*roles, "CompleteTask", engine::ArgValue(4)));
  EXPECT_TRUE(engine::CallMethod(*roles, "Complete_delay", engine::ArgValue(0)));
  world.RunFor(1.05);
  EXPECT_TRUE(IsDone(*board.Rows()[0]));
  EXPECT_TRUE(IsDone(*board.Rows()[1]));
}

TEST(AssignRolesAuthoring, OnValidateMatchesTheListToTheAuthoredCount) {
  engine::testing::World world;
  auto* roles = world.Add<Assign_roles>("Patient");
  roles->selectedEnums = {Kind::Washing};
  // Growing keeps existing entries and fills up with Belly_Worm: one entry and a count of 3 give
  // Washing followed by two fillers.
  roles->numberOfdiseases = 3;
  roles->OnValidate();
  EXPECT_EQ(roles->selectedEnums,
            (std::vector<Kind>{Kind::Washing, Kind::Belly_Worm, Kind::Belly_Worm}));
  // Shrinking drops entries from the end, so the authored Washing survives.
  roles->numberOfdiseases = 1;
  roles->OnValidate();
  EXPECT_EQ(roles->selectedEnums, (std::vector<Kind>{Kind::Washing}));
  // A negative count acts as zero and empties the list.
  roles->numberOfdiseases = -2;
  roles->OnValidate();
  EXPECT_TRUE(roles->selectedEnums.empty());
}

}  // namespace
