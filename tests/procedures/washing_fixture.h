/*
 * Builds a small washing scene that tests drive on the manual clock. SetUp makes the HUD, the
 * managers and a patient with an inactive holder; a test then adds its parts with AddPart and
 * calls Activate, in that order, because the start sequence works through the holder's list of
 * parts. After that, paint reaches a part's surface either from PaintTexels or from a gun's ray,
 * and the part's counter reads it back into the clean count behind the slider and percentage. The
 * HUD references and the progress handler share one slider, so a change made through either shows
 * in both.
 */
#pragma once
// A washable patient built in code: the HUD's wash display, a patient with an animator and a
// holder of the wash progress, and flat 16 x 16-texel parts whose texels are painted one by one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "core/transforms.h"
#include "platform/anim/anim.h"
#include "platform/content/content.h"
#include "platform/paint/paint.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "procedures/paint_data.h"
#include "procedures/paintable_data.h"
#include "procedures/progress_handler.h"
#include "procedures/props_data.h"
#include "procedures/washables_reffernceings.h"
#include "support/world.h"

namespace washing_testing {

inline constexpr int kTexels = 16;
// AddPart puts parts on this layer and the gun tests build their ray mask from it, so both have to
// use the constant.
inline constexpr int kWashLayer = 15;

// `r` fills red, green and blue alike, and `a` fills alpha. A 16-texel square takes 16 x 16 x 4 =
// 1024 values.
inline std::shared_ptr<engine::Texture> Solid(std::uint8_t r, std::uint8_t a, int size = kTexels) {
  auto t = std::make_shared<engine::Texture>();
  t->width = t->height = size;
  t->pixels.resize(static_cast<std::size_t>(size) * size * 4);
  for (std::size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = t->pixels[i + 1] = t->pixels[i + 2] = r;
    t->pixels[i + 3] = a;
  }
  return t;
}

/// A 1 x 1 square in the part's XY plane facing -Z, UV = position + 0.5.
inline std::shared_ptr<engine::Mesh> Square() {
  auto m = std::make_shared<engine::Mesh>();
  m->vertices = {{-.5f, -.5f, 0}, {.5f, -.5f, 0}, {.5f, .5f, 0}, {-.5f, .5f, 0}};
  m->normals.assign(4, engine::Vec3(0, 0, -1));
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  m->RecalculateBounds();
  return m;
}

// Plain pointers into the scene, owning nothing, so a Part can be copied freely but is only good
// while its object lives.
struct Part {
  engine::GameObject* object = nullptr;
  engine::ChannelCounter* counter = nullptr;
  PaintData* paint = nullptr;
  engine::PaintableTexture* texture = nullptr;
  engine::Paintable* paintable = nullptr;
  engine::Renderer* renderer = nullptr;

  /// The world point of texel (x, y).
  engine::Vec3 Texel(int x, int y) const {
    // Aims at the texel's centre and flips y, since row 0 is the top: texel (0, 0) lies at
    // (-0.46875, 0.46875) in the part's own space.
    const engine::Vec3 local{(x + .5f) / kTexels - .5f, .5f - (y + .5f) / kTexels, 0.f};
    return object->transform()->TransformPoint(local);
  }
  /// Paints `count` texels clean, row by row from the top left, through the part's surface.
  void PaintTexels(int from, int count) {
    engine::SphereStamp stamp;
    // Texel centres are 1/16 = 0.0625 apart and the radius is 0.0125, so a stamp covers one centre
    // and no neighbour, which keeps the counts exact.
    stamp.radius = 0.2f / kTexels;
    stamp.paint = paint->Texture.get();
    // The index runs along the rows: 40 is column 8 of row 2. A count of zero paints nothing.
    for (int i = from; i < from + count; ++i) {
      texture->Surface()->StampSphere(object->transform()->localToWorldMatrix(),
                                      Texel(i % kTexels, i / kTexels), stamp);
    }
  }
};

class WashingRig : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    hudShared = world.Add<Transforms>("Transforms");
    slider = world.Create("WashSlider")->AddComponent<engine::ui::Slider>();
    percent = world.Create("Percent")->AddComponent<engine::ui::Text>();
    propText = world.Create("PropText")->AddComponent<engine::ui::Text>();
    hudShared->wash_slider = slider;
    hudShared->PErcentage_text = percent;
    hudShared->proptext = propText;
    hud = world.Add<FP::UIManager>("HUD");
    hud->washing = world.Create("WashingPanel");
    hud->_crossHair = world.Create("CrossHair");
    gm = world.Add<FP::GameManager>("GameManager");
    progress = world.Add<ProgressHandler>("Progress");
    progress->slider = slider;

    patient = world.Create("Patient");
    animator = patient->AddComponent<engine::Animator>();
    auto controller = engine::Content::Load<engine::AnimatorController>("Patient");
    // If the controller fails to load, the rig is still built and the animator just goes without
    // one.
    if (controller) animator->SetController(controller.value());
    gm->Current_Fruit = patient;
    holder = world.Create("Washables", patient->transform());
    // Switched off before its components are added, so that they are not enabled until Activate,
    // when the part list is filled.
    holder->SetActive(false);
    washing = holder->AddComponent<PaintableData>();
    props = holder->AddComponent<PropsData>();
    holder->AddComponent<Washables_reffernceings>();
  }

  /// A part at `position`, facing -Z; the holder lists it.
  Part AddPart(const std::string& name, engine::Vec3 position, float accuracy = 100.f) {
    Part p;
    p.object = world.Create(name, holder->transform());
    p.object->layer = kWashLayer;
    p.object->transform()->SetPosition(position);
    p.object->AddComponent<engine::MeshFilter>()->mesh = Square();
    p.renderer = p.object->AddComponent<engine::MeshRenderer>();
    auto material = engine::Material::Create("Standard");
    // Starts at alpha 0 while the clean texture has alpha 255, so an unpainted part has a clean
    // count of 0. The material and texture are made per part, so painting one does not show on
    // another.
    material->SetMainTexture(Solid(90, 0));
    p.renderer->SetSharedMaterial(material);
    p.object->AddComponent<engine::MaterialCloner>();
    p.paintable = p.object->AddComponent<engine::Paintable>();
    p.texture = p.object->AddComponent<engine::PaintableTexture>();
    p.counter = p.object->AddComponent<engine::ChannelCounter>();
    // A mask full everywhere makes all 256 texels count; at an accuracy of 100 that is also the
    // part's total.
    p.counter->maskTexture = Solid(255, 255);
    p.paint = p.object->AddComponent<PaintData>();
    p.paint->Texture = Solid(255, 255);
    p.paint->AccuracyLevel = accuracy;
    // Only 0.02 deep, which puts the front face at z -0.01 for a part at the origin; the beam
    // test's expected end point depends on it.
    p.object->AddComponent<engine::BoxCollider>()->size = {1.f, 1.f, 0.02f};
    // The entry is filled by position, so this order must match the fields of the list's element
    // type.
    washing->data.push_back(
        {engine::Ref<engine::Paintable>(p.paintable),
         engine::Ref<engine::PaintableTexture>(p.texture),
         engine::Ref<engine::MaterialCloner>(p.object->GetComponent<engine::MaterialCloner>()),
         engine::Ref<engine::ChannelCounter>(p.counter)});
    return p;
  }

  /// Activates the patient's washing (as its Washing ailment does) and runs its start sequence.
  void Activate() {
    holder->SetActive(true);
    // Allows 0.05 s per part and 0.1 s to spare, so two parts take 0.2 s. The sequence ends with
    // painting and counting switched off, and a test that needs a counter running must enable it
    // again.
    world.RunFor(0.05 * static_cast<double>(washing->data.size()) + 0.1);
  }

  // Null until SetUp has run, so a derived fixture with its own SetUp must call this one first.
  Transforms* hudShared = nullptr;
  engine::ui::Slider* slider = nullptr;
  engine::ui::Text* percent = nullptr;
  engine::ui::Text* propText = nullptr;
  FP::UIManager* hud = nullptr;
  FP::GameManager* gm = nullptr;
  ProgressHandler* progress = nullptr;
  engine::GameObject* patient = nullptr;
  engine::Animator* animator = nullptr;
  engine::GameObject* holder = nullptr;
  PaintableData* washing = nullptr;
  PropsData* props = nullptr;
};

}  // namespace washing_testing
