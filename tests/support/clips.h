#pragma once
// Sound clips for tests: a constant level, so any playing voice is audible in the mix.

#include <memory>

#include "platform/audio/audio_clip.h"

namespace engine::testing {

/// A mono 48 kHz clip of `seconds` at a constant `level`.
std::shared_ptr<AudioClip> Clip(double seconds, float level = 0.5f);

}  // namespace engine::testing
