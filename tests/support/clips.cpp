/*
 * Builds constant-level clips in memory; half a second gives 24000 samples, and a fractional
 * sample is cut off.
 */
#include "support/clips.h"

#include <cstddef>

namespace engine::testing {

std::shared_ptr<AudioClip> Clip(double seconds, float level) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 48000;
  clip->channels = 1;
  clip->samples.assign(static_cast<std::size_t>(seconds * 48000), level);
  return clip;
}

}  // namespace engine::testing
