#pragma once
// The autoplay bot: plays the clinic as a person would and through the same input path. It turns
// the view by dragging the pointer (the first-person controller reads the drag), presses HUD
// buttons by clicking where they are drawn, and holds the throw button. Each round it calls a
// patient with the buzzer, taps it, takes an instrument from the desk, aims it at the patient,
// tosses it back, and sends the patient away.
//
// From the first scene it waits out the splash and presses the main menu's Play button, as a person
// would, before it plays (autoplay_menu.cpp).
//
// What a person would notice goes to the log as an error (a button that never shows, a patient
// that never comes), so a run with --fail-on-error fails on it. On a fresh install it first plays
// the first-run tutorial as its dialogues ask (autoplay_tutorial.cpp). A full-screen ad that comes
// up is closed once it offers its close, and the bot waits while one is in the way
// (autoplay_ads.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
}
}  // namespace engine
namespace FP {
class GameManager;
class UIManager;
}  // namespace FP
class Interactible;

namespace orchard {

class Autoplay : public engine::Behaviour {
 public:
  static constexpr std::size_t kAilmentKinds = 5;

  /// The bot on its own object, kept across scene loads.
  static Autoplay* Create();

  struct Tally {
    int patientsCalled = 0;
    int patientsSentAway = 0;
    int reactions = 0;
    int instrumentsTaken = 0;
    int instrumentsThrown = 0;
    /// Patients whose every board row was ticked while they were on the hook.
    int patientsTreated = 0;
    /// Presses of the tutorial dialogue's next button.
    int dialogueLinesRead = 0;
    /// Board rows ticked, by ailment kind (indexed by `Assign_roles::CustomEnum`).
    std::array<int, kAilmentKinds> tasksTicked{};
    /// Presses of the main menu's Play button.
    int menuPlays = 0;
    int caterpillarsRemoved = 0;
    int babiesDelivered = 0;
    int punches = 0;
    int tearsSeen = 0;
    int xrayScans = 0;
    /// Full-screen ads closed (network test ads and in-house ones).
    int adsClosed = 0;
  };
  const Tally& tally() const { return tally_; }

  /// The bot's last line on standard output, stable for scripts:
  /// `autoplay: patients=N treated=M tasks=Kind:count,... errors=E tutorial=done|not-done
  /// scenes=A>B>C ads=impressions:N,revenue:X`, every ailment kind listed; the tutorial is done
  /// once its key is written; the ads are the orchestrator's impression count and summed revenue
  /// (four decimals).
  std::string Summary(std::uint64_t errors) const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  /// Tweezers, scalpel, stapler, scanner and water gun, taken in turn.
  static constexpr int kInstrumentKinds = 5;
  /// The toss back onto the desk: aimed this far above where the instrument first lay, the throw
  /// button held this long.
  static constexpr float kTossLift = 0.3f;
  static constexpr float kTossHold = 0.6f;
  static constexpr int kThrowAttempts = 3;

  engine::Routine Play();
  /// Returns once the clinic is up; on the splash it waits, on the main menu it clicks Play.
  engine::Routine PassMenus();
  engine::Routine CallPatient();
  engine::Routine React();
  engine::Routine TreatWithAnInstrument();
  /// Washes the patient on the hook with the water gun when it needs washing (autoplay_wash.cpp).
  engine::Routine Wash();
  engine::Routine SendPatientAway();

  /// Drags the view until the screen centre points at `point`; sets aimed_.
  engine::Routine AimAt(engine::Vec3 point);
  /// Aims at `target` and waits for the action button to offer it; sets held_.
  engine::Routine AimToExecute(engine::Ref<engine::GameObject> target);
  /// Clicks a shown button and lets the click land; sets clicked_.
  engine::Routine Click(engine::Ref<engine::ui::Button> button);
  /// Waits until `done` holds or `seconds` of game time pass (time with an ad in the way not
  /// counted); sets held_.
  engine::Routine WaitFor(std::function<bool()> done, float seconds);

  /// A point of the view where a press is no HUD press.
  engine::Vec2 DragPoint() const;
  /// Whether the first-run tutorial has the controls.
  bool TutorialHolds() const;
  static bool Shown(const engine::Ref<engine::ui::Button>& button);
  /// The HUD button whose click runs `method`.
  static engine::ui::Button* ButtonCalling(std::string_view method);
  /// The nearest active instrument of `kind` (the turn order: tweezers, scalpel, stapler,
  /// scanner, water gun), on the desk or wherever it was tossed.
  static Interactible* NearestInstrument(int kind, const engine::Vec3& from);
  /// Whether the HUD shows (a procedure hides it while the hand works; no HUD hides nothing).
  static bool HudShown(const engine::Ref<FP::UIManager>& hud);
  /// Tutorial (autoplay_tutorial.cpp): whether its dialogue box shows, and reading it to its end.
  bool TutorialDialogueShows() const;
  engine::Routine ReadTutorialDialogue();
  /// Treats the tutorial patient step by step as its dialogues ask.
  engine::Routine PlayTutorialPatient();
  /// Waits for the dialogue a finished step brings and reads it; sets held_.
  engine::Routine TutorialStepDone(const char* step);
  /// Presses the action button (sets held_) or the subtask button (sets held_) on `target`.
  engine::Routine UseInTutorial(engine::Ref<engine::GameObject> target, const char* what);
  engine::Routine TreatInTutorial(engine::Ref<engine::GameObject> target, const char* what);
  /// Lets go of the instrument in hand with a short toss towards `home`.
  engine::Routine PutToolDown(engine::Vec3 home);
  /// Closes a full-screen ad once it offers its close (autoplay_ads.cpp).
  void WatchAds();
  /// A full-screen ad, or the overlay announcing one, covers the clinic: a person waits for it
  /// to go before pressing anything, and the time it takes is no time lost by the game.
  static bool AdInTheWay();
  /// Notes each scene the bot plays in, for the summary.
  void WatchScenes();
  /// Counts the rows of the patient on the hook as the board ticks them.
  void WatchBoard();
  /// Operation (autoplay_operation.cpp): the scalpel on the marked belly, the tweezers on each
  /// worm, the stapler on each open wound, as the patient on the hook needs them.
  engine::Routine Operate();
  /// Puts the instrument of `kind` (the turn order above) in the hand; sets held_.
  engine::Routine TakeInstrument(int kind);
  /// Aims the instrument in hand at `part`, presses the subtask button and waits for the hand to
  /// come back; sets held_.
  engine::Routine UseOn(engine::Ref<engine::GameObject> part);
  /// Holds the throw button for the toss and lets go; sets held_ once the hand is empty.
  engine::Routine HoldThrow();
  /// Tosses the instrument in hand back towards where its kind first lay.
  engine::Routine TossBack();
  /// Hand procedures and the scanner (autoplay_insects.cpp): pulling off a caterpillar and
  /// delivering a baby with empty hands, a punch now and then, and a scan with the scanner held.
  engine::Routine RemoveInsects();
  engine::Routine DeliverBaby();
  engine::Routine PunchForTears();
  engine::Routine UseScanner();
  /// Aims at the patient's interactive part, presses the action button and waits for the hands.
  engine::Routine RunHandProcedure(engine::Ref<engine::GameObject> part, const char* what);

  Tally tally_;
  int nextInstrument_ = 0;
  /// Where each kind of instrument lay when first seen: the toss back aims there.
  std::array<std::optional<engine::Vec3>, kInstrumentKinds> home_{};
  /// The patient whose rows are being watched, and which of its rows were counted.
  engine::Ref<engine::GameObject> watched_;
  engine::Ref<FP::GameManager> boardGm_;
  std::vector<bool> rowsCounted_;
  /// The kind in hand, taken by the operation; -1 when the hand is empty.
  int kindInHand_ = -1;
  bool waitingForTutorial_ = false;
  /// The scenes played in, in order, each once per visit.
  std::vector<std::string> scenes_;
  /// The full-screen ad up now: since when (real time), and whether its missing close was told.
  static constexpr double kAdGraceSeconds = 10.0;
  double nextAdLook_ = 0.0;
  double lastAdSeen_ = -1.0;
  std::optional<double> adUpSince_;
  bool adReported_ = false;
  bool aimed_ = false;
  bool clicked_ = false;
  bool held_ = false;
};

}  // namespace orchard
