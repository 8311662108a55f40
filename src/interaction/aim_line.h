#pragma once

#include "platform/render/camera.h"
#include "platform/render/ray.h"

/// The line of sight through the screen centre, in whole pixels.
engine::Ray AimLine(const engine::Camera& camera);
