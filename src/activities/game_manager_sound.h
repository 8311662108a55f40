#pragma once
// Lets the shared sound services below the activity layer reach its game manager without
// including it.

#include <memory>

namespace engine {
class AudioClip;
}

namespace Saga {

/// Asks the level's game manager to play `clip` once; nothing when there is no game manager.
void PlayOnGameManager(std::shared_ptr<engine::AudioClip> clip);

}  // namespace Saga
