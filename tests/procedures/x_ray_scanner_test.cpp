// The scanner's X-ray view and its probe: a small physics world on the manual clock, and the
// scanner taken and aimed in the shipped clinic.

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"
#include "procedures/hand_procedure_fixture.h"
#include "procedures/scanner_tester.h"
#include "procedures/x_ray_layer_reveal.h"
#include "support/world.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::LayerMask;
using engine::Transform;
using engine::Vec3;

// The reveal and the probe are given a mask holding just kScannable, and kOther marks objects
// outside that mask, so the tests can tell filtering by layer from plain contact.
constexpr int kScannable = 9;
constexpr int kOther = 10;

// A trigger volume is carried by hand between two solid boxes that stand ten units apart along z,
// on either side of the origin.
class XRayLayerRevealTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    view = world.Create("XRay_Camera");
    // The view starts hidden, so finding it active later means the reveal switched it on.
    view->SetActive(false);
    auto* volume = world.Add<BoxCollider>("Reveal_Volume");
    volume->isTrigger = true;
    volume->size = Vec3(0.5f);
    scanner = volume->gameObject();
    reveal = scanner->AddComponent<XRayLayerReveal>();
    // No world time passes in SetUp, so the view and the mask are wired before the first physics
    // step can report a contact.
    reveal->xray_Camera = view;
    reveal->targetLayer = LayerMask::Layer(kScannable);
    scannable = Solid("Patient", kScannable, {0, 0, 5});
    other = Solid("Desk", kOther, {0, 0, -5});
  }

  GameObject* Solid(const char* name, int layer, const Vec3& at) {
    auto* box = world.Add<BoxCollider>(name);
    box->gameObject()->layer = layer;
    box->transform()->SetPosition(at);
    return box->gameObject();
  }
  void MoveScannerTo(const Vec3& at) {
    scanner->transform()->SetPosition(at);
    // Setting the position only moves the transform; the short run lets physics notice what the
    // volume now touches or has left before the caller looks at the view.
    world.RunFor(0.05);
  }

  GameObject* view = nullptr;
  GameObject* scanner = nullptr;
  XRayLayerReveal* reveal = nullptr;
  GameObject* scannable = nullptr;
  GameObject* other = nullptr;
};

TEST_F(XRayLayerRevealTest, TheViewShowsOnlyWhileTheVolumeTouchesAScannableObject) {
  MoveScannerTo(other->transform()->position());
  EXPECT_FALSE(view->activeSelf()) << "the desk is not scanned";
  MoveScannerTo(scannable->transform()->position());
  EXPECT_TRUE(view->activeSelf());
  MoveScannerTo({0, 0, 0});
  EXPECT_FALSE(view->activeSelf());
}

// Putting the scanner away sends no exit, yet the view must go.
TEST_F(XRayLayerRevealTest, PuttingTheScannerAwayInsideAScannableObjectHidesTheView) {
  MoveScannerTo(scannable->transform()->position());
  ASSERT_TRUE(view->activeSelf());
  scanner->SetActive(false);
  // Checked without stepping the world: the view has to go within the SetActive call itself, and
  // the run that follows shows that it stays away.
  EXPECT_FALSE(view->activeSelf());
  world.RunFor(0.1);
  EXPECT_FALSE(view->activeSelf());
  // The scanner has not moved, so the contact must be found afresh from where it already stands.
  scanner->SetActive(true);
  world.RunFor(0.05);
  EXPECT_TRUE(view->activeSelf()) << "taken out again inside it";
}

// The nearest hit on the masked layer decides the result, and only its tag is judged. An untagged
// scannable box at z 3 therefore blocks the tagged one at z 6, while an untagged box on kOther at
// z 3 is passed over and the one at z 6 is detected.
TEST(ScannerTester, OnlyATaggedFirstHitCounts) {
  struct Case {
    const char* name;
    bool front, back;
    const char* frontTag;
    int frontLayer;
    bool detected;
  };
  const Case cases[] = {
      {"tagged in front", true, false, "TargetObject", kScannable, true},
      {"untagged in front of a tagged one", true, true, "Untagged", kScannable, false},
      {"tagged one behind one off the mask", true, true, "Untagged", kOther, true},
      {"nothing in reach", false, false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps earlier boxes and log lines from affecting the result.
    engine::testing::World world;
    auto* origin = world.Create("Probe")->transform();
    auto* tester = origin->gameObject()->AddComponent<ScannerTester>();
    tester->castOrigin = origin;
    tester->castRadius = 0.2f;
    // A reach of 10 covers both places used below, z 3 and z 6, so distance never explains a miss.
    tester->castDistance = 10.f;
    tester->targetLayer = LayerMask::Layer(kScannable);
    const auto place = [&](const char* name, float z, const char* tag, int layer) {
      auto* box = world.Add<BoxCollider>(name);
      box->transform()->SetPosition({0, 0, z});
      box->gameObject()->tag = tag;
      box->gameObject()->layer = layer;
    };
    if (c.front) place("Front", 3.f, c.frontTag, c.frontLayer);
    if (c.back) place("Back", 6.f, "TargetObject", kScannable);
    world.RunFor(0.05);
    EXPECT_EQ(tester->objectDetected, c.detected);
    // The log has to agree with the flag in both directions, so a miss must not log a detection
    // either.
    EXPECT_EQ(world.Logged("Detected"), c.detected);
  }
}

class ScannerInTheClinicTest : public procedures_testing::HandProcedureTest {
 protected:
  // Returns null when the reveal, its view or the tray item is missing, and also when the press
  // did not bring the volume to life; callers assert on the result before using it.
  XRayLayerReveal* TakeTheScanner() {
    // The search includes inactive objects, because the volume is not active until the scanner is
    // in hand.
    auto* reveal = engine::FindObjectOfType<XRayLayerReveal>(true);
    GameObject* pickup = GameObject::Find("Tray_Scanner");
    if (!reveal || !pickup || !reveal->xray_Camera) return nullptr;
    AimAt(pickup->transform()->position());
    PressHud(*hud->actionButton);
    return reveal->isActiveAndEnabled() ? reveal : nullptr;
  }
};

// Held over the patient the scanner shows the X-ray view; turned away or put away, it goes.
TEST_F(ScannerInTheClinicTest, HoldingTheScannerOverThePatientShowsTheXRayView) {
  Bring("Patient_Pear");
  XRayLayerReveal* reveal = TakeTheScanner();
  ASSERT_NE(reveal, nullptr) << "the volume comes with the scanner in hand";
  GameObject* xray = reveal->xray_Camera.Get();

  const Vec3 patient = gm->Current_Fruit->transform()->position();
  AimAt(patient);
  world.RunFor(0.1);
  EXPECT_TRUE(xray->activeSelf());
  AimAt(patient + Vec3(2.5f, -1.f, 0.f));
  world.RunFor(0.1);
  EXPECT_FALSE(xray->activeSelf()) << "turned away";
  AimAt(patient);
  world.RunFor(0.1);
  // The view must be showing before the throw, or the last check would pass without proving
  // anything.
  ASSERT_TRUE(xray->activeSelf());
  // Thrown back while over the patient.
  ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
  world.RunFor(0.2);
  ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
  // The throw takes time after the button is released, so this waits up to one second for the
  // volume to switch off.
  ASSERT_TRUE(world.RunUntil([&] { return !reveal->isActiveAndEnabled(); }, 1.0));
  EXPECT_FALSE(xray->activeSelf());
}

// The picture itself: the fruit's core, inside the closed body, shows only in the X-ray view.
TEST_F(ScannerInTheClinicTest, TheXRayPictureShowsTheCoreInsideTheBody) {
  constexpr int kW = 640, kH = 360;
  auto backend = engine::render::OffscreenBackend::Create(kW, kH);
  if (!backend) GTEST_SKIP() << "no OpenGL context on this machine: " << backend.error().message;
  // The raw pointer is taken before ownership moves to the render system, and stays usable until
  // the backend is replaced at the end.
  engine::render::OffscreenBackend* shot = backend.value().get();
  engine::render::RenderSystem::Get().SetBackend(std::move(backend.value()));
  // The screen has the same size as the picture, so projected points can be used directly as pixel
  // positions.
  engine::Screen::SetResolution(kW, kH);

  Bring("Patient_Pear");
  Transform* core = gm->Current_Fruit->transform()->Find("XRay/Core");
  ASSERT_NE(core, nullptr);
  XRayLayerReveal* reveal = TakeTheScanner();
  ASSERT_NE(reveal, nullptr);
  // Below the core, so the crosshair stays clear of it.
  AimAt(core->position() - Vec3(0.f, 0.15f, 0.f));
  const auto coreColour = [&] {
    world.Step();
    const Vec3 at = engine::Camera::main()->WorldToScreenPoint(core->position());
    const auto px = shot->ReadPixels();
    // Screen y counts up from the bottom while the picture's rows count down from the top, hence
    // the flip. A point at (320, 180) falls in row 360 - 1 - 180 = 179 and starts at (179 * 640 +
    // 320) * 4 = 459520, with four values to a pixel.
    const auto i = (static_cast<std::size_t>(kH - 1 - static_cast<int>(at.y)) * kW +
                    static_cast<std::size_t>(at.x)) *
                   4;
    return Vec3(px[i], px[i + 1], px[i + 2]);
  };
  ASSERT_TRUE(reveal->xray_Camera->activeSelf());
  const Vec3 seen = coreColour();
  EXPECT_GT(seen.z, 200.f) << "the pale core under the blue tint";
  EXPECT_GT(seen.y, 150.f);

  // The view is switched off directly while the aim stays put, so the two colours differ by the
  // view alone.
  reveal->xray_Camera->SetActive(false);
  const Vec3 plain = coreColour();
  EXPECT_LT(plain.z, 120.f) << "the pear's skin, the core hidden inside";
  EXPECT_GT(plain.x, plain.z);
  // Releases the backend, after which shot must not be used.
  engine::render::RenderSystem::Get().SetBackend(nullptr);
}

}  // namespace
