#pragma once
// TutorialDialogue: one dialogue of the first-run tutorial. Its lines are typed into the
// manager's shared dialogue box, one character every 0.01 s of game time; the box's next button
// types the next line, abandoning a half-typed one. At its end it chains to nextDialogue, or,
// as the last of a chain, gives the action controls back and closes the box.

#include <string>
#include <vector>

#include "platform/event/event.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

class TutorialDialogue : public engine::Behaviour {
 public:
  static constexpr float kSecondsPerCharacter = 0.01f;

  std::vector<std::string> dialogueLines;
  engine::Event<> OnDialogueStart;
  engine::Event<> OnDialogueEnd;
  engine::Ref<TutorialDialogue> nextDialogue;
  /// Index of the next line to type.
  int currentLine = 0;

  void StartDialogue();
  /// Types the next line, or ends the dialogue after the last one.
  void ShowNextLine();

  /// True while a line of this dialogue is still being typed.
  bool IsTyping() const { return typing_.IsRunning(); }

  static void Reflect(engine::Reflector<TutorialDialogue>& r);

 private:
  engine::Routine TypeLine(std::string line);
  void EndDialogue();

  engine::RoutineHandle typing_;
};
