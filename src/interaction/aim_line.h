#pragma once

#include <optional>

#include "platform/physics/physics.h"
#include "platform/view/camera.h"
#include "platform/view/ray.h"

/// The line of sight through the screen centre, in whole pixels.
engine::Ray AimLine(const engine::Camera& camera);

/// A sphere swept along the aim line: the detection of what the player looks at. Fills `ray` with
/// the line used; the hit only when it names an object.
std::optional<engine::RaycastHit> SweepAimLine(const engine::Camera& camera, float radius,
                                               float distance, engine::LayerMask mask,
                                               engine::Ray& ray);

/// What the crosshair shows, of the objects in `mask`. The thin ray decides first: the first solid
/// surface on the aim line is the target when it belongs to `mask`, and anything else there (a
/// patient, the desk) hides what lies behind it. Only when no object of `mask` is on the line does
/// a sphere of `radius` sweep it, to forgive a near miss of a small object lying where the
/// crosshair shows: up to that surface, and not for an object well in front of it.
std::optional<engine::RaycastHit> PickAimTarget(const engine::Camera& camera, float radius,
                                                float distance, engine::LayerMask mask,
                                                engine::Ray& ray);
