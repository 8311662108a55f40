/*
 * Drives the water gun from GunState, which Update reads each frame: while it is on, the beam
 * objects exist and RaycastShot runs; when it goes off, painting stops and the beam is destroyed.
 * RaycastShot casts one ray to aim the visible water and a second, limited one to find the part to
 * wash, which WashPart then sets up for painting and counting. particleon records whether the beam
 * has been built, and currentPart is the part whose progress is being followed, so that work
 * needed only on a change of part is not repeated each frame.
 */
#include "procedures/shoot_.h"

#include <glm/geometric.hpp>

#include "clinic/ui_manager.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "procedures/beam_line.h"
#include "procedures/paint_data.h"
#include "procedures/paintable_data.h"
#include "procedures/progress_handler.h"
#include "procedures/props_data.h"

using namespace engine;

namespace {

void SetObjectActive(GameObject* object, bool state) {
  if (object) object->SetActive(state);
}

template <class T>
void Enable(GameObject& object, bool state) {
  if (T* c = object.GetComponent<T>()) c->SetEnabled(state);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Shoot_::OnEnable() {
  FP::UIManager* hud = FP::UIManager::Instance();
  hud->Activate_Gun_UI();
  // Shows beam objects left from an earlier use. Before the first CreateBeam the references are
  // empty and this does nothing.
  Active(true);
  GunState = !GunState;
  SetObjectActive(hud->_crossHair.Get(), false);
  Log::Info("Water_Gun_Enable");
}

void Shoot_::OnDisable() {
  Active(false);
  GunState = !GunState;
  FP::UIManager* hud = FP::UIManager::Instance();
  SetObjectActive(hud->_crossHair.Get(), true);
  SetObjectActive(hud->washing.Get(), false);
  Log::Info("Water_Gun_Disable");
}

void Shoot_::Start() {
  // Interval and Radius are handed over once, here; changing these fields later does not reach the
  // painter or the brush.
  if (HitThroughPainter* painter = Eraser.Get()) painter->interval = Interval;
  if (SphereBrush* brush = sphere.Get()) brush->radius = Radius;
  // Preselecting the first listed part lets Assign report a count before anything has been hit. A
  // first hit on that same part then does not count as a change of part in WashPart.
  if (!currentPart) {
    if (PaintableData* progress = PaintableData::Find(); progress && !progress->data.empty()) {
      if (Paintable* first = progress->data.front().PaintableData.Get()) {
        currentPart = Ref<GameObject>(first->gameObject());
      }
    }
  }
}

void Shoot_::Update() {
  // The beam is built on the first update with the gun on and removed on the first one with it
  // off; particleon keeps both from repeating.
  if (GunState) {
    if (!particleon) CreateBeam();
    RaycastShot();
  } else if (particleon) {
    StopPainting();
    DestroyBeam();
  }
  if (Animator* hands = Player.Get()) hands->SetBool(kFireFlag, GunState);
}

// ---------------------------------------------------------------------------------------------
// Operations

void Shoot_::Active(bool state) {
  for (const Ref<GameObject>* part : {&beamStart, &beamEnd, &beam})
    SetObjectActive(part->Get(), state);
}

// Only flips the state. Building or removing the beam follows in the next Update.
void Shoot_::ToggleGun() { GunState = !GunState; }

void Shoot_::DestroyParticles() {
  // Without this the next Update would find the gun on and the beam missing, and build it again.
  GunState = false;
  DestroyBeam();
}

// Copies the current part's countA to the ProgressHandler; without a part, a counter or a handler,
// temp keeps its old value.
void Shoot_::Assign() {
  GameObject* part = currentPart.Get();
  const ChannelCounter* counter = part ? part->GetComponent<ChannelCounter>() : nullptr;
  ProgressHandler* progress = ProgressHandler::Find();
  if (counter && progress) progress->temp = counter->countA;
}

// ---------------------------------------------------------------------------------------------
// The beam and the washing ray

void Shoot_::RaycastShot() {
  Transform* nozzle = StartPosition.Get();
  if (!nozzle) return;
  const Vec3 origin = nozzle->position();
  const Vec3 forward = glm::normalize(nozzle->forward());

  Vec3 direction = forward;
  // This ray is given neither the washing distance nor the layers, so the water also ends on
  // things that cannot be washed. The direction is not normalized: a hit 4 units away gives a
  // vector of length 4. With no hit the water follows the camera's view.
  if (auto beamHit = Physics::Raycast(origin, forward)) {
    direction = beamHit->point - origin;
  } else if (Camera* camera = MainCamera.Get()) {
    direction = camera->transform()->forward();
  }
  ShootBeamInDir(origin, direction);

  // Washing has its own reach and layer filter. With distance at 10, a wall 12 units away can
  // still stop the visible water but is not washed.
  hit = Physics::Raycast(origin, forward, distance, layers);
  GameObject* target = hit ? hit->gameObject.Get() : nullptr;
  if (!target) {
    isWashable = false;
    StopPainting();
    return;
  }
  // True for anything the filtered ray meets; WashPart checks for itself whether the object can be
  // painted.
  isWashable = true;
  // This general switch-off has to come before WashPart, which turns the components of the part
  // being hit back on.
  if (PaintableData* progress = PaintableData::Find()) progress->ScriptsState(false);
  if (Transform* point = HitPoint.Get()) point->SetPosition(hit->point);
  WashPart(*target);
  if (PropsData* props = PropsData::Find()) {
    if (ui::Text* text = props->PropText.Get()) {
      text->gameObject()->SetActive(true);
      text->text = target->name;
    }
  }
  if (ProgressHandler* progress = ProgressHandler::Find()) progress->ChangeValue();
  if (HitThroughPainter* painter = Eraser.Get()) painter->pointA = HitPoint;
}

void Shoot_::WashPart(GameObject& part) {
  auto* paint = part.GetComponent<PaintData>();
  auto* counter = part.GetComponent<ChannelCounter>();
  // A part needs both its texture data and a counter; otherwise it is left untouched and
  // currentPart does not change.
  if (!paint || !counter) return;
  if (SphereBrush* brush = sphere.Get()) brush->paintTexture = paint->Texture;
  // A finished part keeps its clean texture and takes no more paint.
  Enable<Paintable>(part, true);
  counter->SetEnabled(true);
  counter->checkingCounter = true;
  Enable<MaterialCloner>(part, true);
  if (!paint->finished()) Enable<PaintableTexture>(part, true);
  if (PropsData* props = PropsData::Find()) {
    if (ui::Slider* slider = props->PropSlider.Get()) {
      // The slider works in raw counts: a total of 2000 with countA at 500 gives maxValue 2000 and
      // value 500. The range is set first so that the value is never applied against the previous
      // part's total.
      slider->maxValue = static_cast<float>(counter->total);
      slider->SetValue(static_cast<float>(counter->countA));
    }
  }
  // Everything above runs on each frame that hits the part; what follows is only for a change of
  // part.
  if (&part == currentPart.Get()) return;
  if (PaintableData* progress = PaintableData::Find()) progress->DisableCounters();
  previousPart = currentPart;
  currentPart = Ref<GameObject>(&part);
  // Switched off directly as well, which covers a previous part that PaintableData does not list
  // and a scene without PaintableData.
  if (GameObject* previous = previousPart.Get()) Enable<ChannelCounter>(*previous, false);
  // DisableCounters comes after the first enabling above, so the new part's counter has to be
  // turned on again.
  counter->SetEnabled(true);
  Assign();
}

void Shoot_::ShootBeamInDir(const Vec3& start, const Vec3& dir) {
  // The helper is built anew on each call, so changes to the offset and texture settings show on
  // the next frame. Beam ends that were not spawned are passed as null.
  BeamLine helper(line.Get(), beamStart ? beamStart->transform() : nullptr,
                  beamEnd ? beamEnd->transform() : nullptr);
  helper.beamEndOffset = beamEndOffset;
  helper.textureScrollSpeed = textureScrollSpeed;
  helper.textureLengthScale = textureLengthScale;
  helper.ShootBeamInDir(start, dir, Time::deltaTime);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void Shoot_::CreateBeam() {
  // Copies start at the world origin without rotation; Update calls RaycastShot right after
  // CreateBeam, which places them in the same frame if a nozzle is set. An empty template gives an
  // empty reference.
  auto spawn = [](const Ref<GameObject>& templ) {
    const GameObject* source = templ.Get();
    return source ? Ref<GameObject>(Instantiate(*source, Vec3(0.f), Quat(1.f, 0.f, 0.f, 0.f)))
                  : Ref<GameObject>();
  };
  beam = spawn(beamLineTemplate);
  beamStart = spawn(beamStartTemplate);
  beamEnd = spawn(beamEndTemplate);
  line = beam ? Ref<LineRenderer>(beam->GetComponent<LineRenderer>()) : Ref<LineRenderer>();
  // Set even when a template is missing, so Update does not try to spawn again each frame.
  particleon = true;
}

void Shoot_::DestroyBeam() {
  for (Ref<GameObject>* part : {&beamStart, &beamEnd, &beam}) {
    if (GameObject* object = part->Get()) Destroy(object);
    *part = {};
  }
  line = {};
  particleon = false;
}

// Runs when the gun goes off and also on each frame whose washing ray meets nothing.
void Shoot_::StopPainting() {
  if (PaintableData* progress = PaintableData::Find()) {
    progress->DisableCounters();
    progress->ScriptsState(false);
  }
}

// The spawned beam objects, line, particleon and the current and previous part are runtime state
// and are not registered.
void Shoot_::Reflect(Reflector<Shoot_>& r) {
  r.Field("MainCamera", &Shoot_::MainCamera);
  r.Field("CrossHair", &Shoot_::CrossHair);
  r.Field("Player", &Shoot_::Player);
  r.Field("Eraser", &Shoot_::Eraser);
  r.Field("sphere", &Shoot_::sphere);
  r.Field("HitPoint", &Shoot_::HitPoint);
  r.Field("distance", &Shoot_::distance);
  r.Field("layers", &Shoot_::layers);
  r.Field("GunState", &Shoot_::GunState);
  r.Field("Radius", &Shoot_::Radius);
  r.Field("Interval", &Shoot_::Interval);
  r.Field("beamLineTemplate", &Shoot_::beamLineTemplate);
  r.Field("beamStartTemplate", &Shoot_::beamStartTemplate);
  r.Field("beamEndTemplate", &Shoot_::beamEndTemplate);
  r.Field("beamEndOffset", &Shoot_::beamEndOffset);
  r.Field("textureScrollSpeed", &Shoot_::textureScrollSpeed);
  r.Field("textureLengthScale", &Shoot_::textureLengthScale);
  r.Field("StartPosition", &Shoot_::StartPosition);
  r.Field("StartPos", &Shoot_::StartPos);
  r.Method("ToggleGun", &Shoot_::ToggleGun);
  r.Method("DestroyParticles", &Shoot_::DestroyParticles);
  r.Method("Assign", &Shoot_::Assign);
  r.Method("RaycastShot", &Shoot_::RaycastShot);
  r.Method("Active", &Shoot_::Active);
}

ORCHARD_REGISTER_TYPE(Shoot_, "Shoot_")
