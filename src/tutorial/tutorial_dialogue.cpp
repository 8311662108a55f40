#include "tutorial/tutorial_dialogue.h"

#include "platform/content/type_registry.h"

void TutorialDialogue::Reflect(engine::Reflector<TutorialDialogue>&) {}

ORCHARD_REGISTER_TYPE(TutorialDialogue, "TutorialDialogue")
