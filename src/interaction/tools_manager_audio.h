#pragma once
// Lets the sound services below the interaction layer reach the tools manager's output without
// including it.

namespace engine {
class AudioSource;
}

/// The scene's ToolsManager `Audio_source` (the manager is found or created); null when unset.
engine::AudioSource* ToolsManagerAudioSource();
