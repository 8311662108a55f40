#pragma once
// Sound: clips ("sound:" assets), sources, the listener, the mixer and its back ends.

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mixer.h"
#include "platform/audio/null_audio_backend.h"
