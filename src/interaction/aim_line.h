#pragma once

#include <optional>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/ray.h"

/// The line of sight through the screen centre, in whole pixels.
engine::Ray AimLine(const engine::Camera& camera);

/// A sphere swept along the aim line: the detection of what the player looks at. Fills `ray` with
/// the line used; the hit only when it names an object.
std::optional<engine::RaycastHit> SweepAimLine(const engine::Camera& camera, float radius,
                                               float distance, engine::LayerMask mask,
                                               engine::Ray& ray);
