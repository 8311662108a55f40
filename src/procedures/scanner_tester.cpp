/*
 * Sweeps a sphere forward from castOrigin on each update and keeps in objectDetected whether the
 * first hit carries targetTag. The flag is worked out afresh each time, so it falls back to false
 * as soon as a sweep finds no match.
 */
#include "procedures/scanner_tester.h"

#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

using namespace engine;

void ScannerTester::Update() { DetectObject(); }

void ScannerTester::DetectObject() {
  const Transform* origin = castOrigin.Get();
  // Clears the flag as well, so a detection does not outlive its origin.
  if (!origin) {
    objectDetected = false;
    return;
  }
  const auto hit = Physics::SphereCast(origin->position(), castRadius, origin->forward(),
                                       castDistance, targetLayer);
  const GameObject* first = hit ? hit->gameObject.Get() : nullptr;
  objectDetected = first && first->CompareTag(targetTag);
  // Logged on each update while the object stays in view, not just when it appears.
  if (objectDetected) Log::Info("Detected");
}

void ScannerTester::Reflect(Reflector<ScannerTester>& r) {
  r.Field("castOrigin", &ScannerTester::castOrigin);
  r.Field("castRadius", &ScannerTester::castRadius);
  r.Field("castDistance", &ScannerTester::castDistance);
  r.Field("targetLayer", &ScannerTester::targetLayer);
  r.Field("targetTag", &ScannerTester::targetTag);
  r.Field("objectDetected", &ScannerTester::objectDetected);
  r.Method("DetectObject", &ScannerTester::DetectObject);
}

ORCHARD_REGISTER_TYPE(ScannerTester, "ScannerTester")
