#pragma once
// Pictures as assets: textures ("tex:") and sprites ("sprite:").

#include "platform/media/sprite.h"
#include "platform/media/texture.h"
