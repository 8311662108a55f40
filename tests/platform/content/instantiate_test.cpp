// Instantiate: a deep copy through the registry, references remapped into the copy, hooks timed
// like a fresh object's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/scene/math.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec3;

// Copies object trees with Instantiate and compares the copy's values, references and hooks with
// those of the source. Link and Splint hold references in the shapes a copy must handle: single,
// in a list, in a record, in a list of records and as event targets. The fixture loads kScene,
// lets the originals live through a frame and then empties the global gLog, so that a test sees
// only the hooks it causes itself. Other tests cover placing the copy, copying from a component,
// dormant templates and destroying the source.
struct Link {
  Ref<GameObject> object;
  std::vector<Ref<Transform>> path;
  static void Reflect(engine::Reflector<Link>& r) {
    r.Field("object", &Link::object).Field("path", &Link::path);
  }
};
ORCHARD_REGISTER_TYPE(Link, "Copy::Link")

struct Log {
  std::vector<std::string> lines;
};
// Hooks append in the order they run, so comparing the whole list checks order as well as
// presence. A copy has the same name as its source, so a line does not tell which of the two wrote
// it; tests clear the log before the step they examine.
Log gLog;

struct Splint : engine::Behaviour {
  int strength = 0;
  float angle = 0;
  engine::Color tint;
  engine::LayerMask mask;
  Ref<GameObject> object;
  Ref<Transform> point;
  Ref<Splint> peer;
  std::vector<Ref<Splint>> peers;
  Link link;
  std::vector<Link> links;
  engine::Event<> onSnap;
  // Not listed in Reflect, so it is no content field. Being kept per instance, it shows which
  // Splint an event call reached.
  int snaps = 0;
  void Snap() { ++snaps; }
  void Awake() override { gLog.lines.push_back("Awake " + gameObject()->name); }
  void OnEnable() override { gLog.lines.push_back("OnEnable " + gameObject()->name); }
  void Start() override { gLog.lines.push_back("Start " + gameObject()->name); }
  static void Reflect(engine::Reflector<Splint>& r) {
    r.Field("strength", &Splint::strength).Field("angle", &Splint::angle);
    r.Field("tint", &Splint::tint).Field("mask", &Splint::mask);
    r.Field("object", &Splint::object).Field("point", &Splint::point);
    r.Field("peer", &Splint::peer).Field("peers", &Splint::peers);
    r.Field("link", &Splint::link).Field("links", &Splint::links);
    r.Field("onSnap", &Splint::onSnap);
    // The "onSnap" entries in kScene name this method, so it has to be registered for them to
    // bind.
    r.Method("Snap", &Splint::Snap);
  }
};
ORCHARD_REGISTER_TYPE(Splint, "Copy::Splint")

// Template "Arm" (Splint) with child "Hand" (Splint, disabled) and inactive child "Spare";
// "Outside" (Splint) is not part of it.
constexpr const char* kScene = R"({"objects": [
  {"id": "outside", "name": "Outside", "components": [{"type": "Copy::Splint"}]},
  {"id": "arm", "name": "Arm", "tag": "Limb", "layer": 5,
   "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
   "components": [{"type": "Copy::Splint", "fields": {
     "strength": 7, "angle": 12.5, "tint": "#FF0000", "mask": [1, 4],
     "object": "#hand", "point": "#outside", "peer": "#hand", "peers": ["#hand", "#outside", null],
     "link": {"object": "#outside", "path": ["#arm", "#hand", "#outside"]},
     "links": [{"object": "#hand"}, {"object": "#outside"}],
     "onSnap": [{"target": "#hand", "method": "Snap"}, {"target": "#outside", "method": "Snap"},
                {"target": "#spare", "method": "SetActive", "arg": true}]}}],
   "children": [
     {"id": "hand", "name": "Hand", "transform": {"position": [0, 0, 1]},
      "components": [{"type": "Copy::Splint", "enabled": false, "fields": {"peer": "#arm"}}]},
     {"id": "spare", "name": "Spare", "active": false, "components": [{"type": "Copy::Splint"}]}
   ]}
]})";

class InstantiateTest : public engine::testing::WorldTest {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use arm and outside
  // without checking them again.
  void SetUp() override {
    auto loaded = engine::Content::LoadSceneText(kScene, "copy.scene.json",
                                                 *engine::SceneManager::GetActiveScene());
    ASSERT_TRUE(loaded) << loaded.error().message;
    arm = GameObject::Find("Arm");
    outside = GameObject::Find("Outside");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(outside, nullptr);
    // Lets the originals get their Start over with. Without this step their Start lines would turn
    // up in the log next to the copy's.
    world.Step();
    gLog.lines.clear();
  }
  // Looks below a given object, because a search of the scene by name could return either the
  // source's or the copy's Hand. Returns null when there is no such child.
  static GameObject* Child(GameObject* go, const char* name) {
    Transform* t = go->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
  }

  // Plain pointers to objects in the scene, good only as long as a test does not destroy them.
  GameObject* arm = nullptr;
  GameObject* outside = nullptr;
};

TEST_F(InstantiateTest, CopiesTheHierarchyAndEveryValue) {
  GameObject* copy = engine::Instantiate(*arm);
  ASSERT_NE(copy, arm);
  EXPECT_EQ(copy->name, "Arm");
  EXPECT_EQ(copy->tag, "Limb");
  EXPECT_EQ(copy->layer, 5);
  EXPECT_EQ(copy->scene(), arm->scene());
  EXPECT_TRUE(engine::math::Near(copy->transform()->localPosition(), Vec3(1, 2, 3)));
  EXPECT_TRUE(engine::math::Near(copy->transform()->localScale(), Vec3(2, 2, 2)));
  // Compared with the source's rotation, not with the angles in the text, so the test checks the
  // copying and not the conversion from degrees.
  EXPECT_TRUE(engine::math::SameRotation(copy->transform()->localRotation(),
                                         arm->transform()->localRotation()));
  ASSERT_EQ(copy->transform()->childCount(), 2);
  GameObject* hand = Child(copy, "Hand");
  GameObject* spare = Child(copy, "Spare");
  ASSERT_NE(hand, nullptr);
  ASSERT_NE(spare, nullptr);
  EXPECT_TRUE(engine::math::Near(hand->transform()->localPosition(), Vec3(0, 0, 1)));

  auto* s = copy->GetComponent<Splint>();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, arm->GetComponent<Splint>());
  EXPECT_EQ(s->strength, 7);
  EXPECT_FLOAT_EQ(s->angle, 12.5f);
  // "#FF0000" gives no alpha, which then counts as 1.
  EXPECT_EQ(s->tint, engine::Color(1, 0, 0, 1));
  // The text lists layer numbers, and each one sets a bit: [1, 4] gives 2 + 16 = 18.
  EXPECT_EQ(s->mask.value, (1u << 1) | (1u << 4));
  EXPECT_FALSE(hand->GetComponent<Splint>()->enabled());
  // Spare is inactive as an object, yet its component's own flag is on. The two states are
  // separate and have to be copied separately.
  EXPECT_TRUE(spare->GetComponent<Splint>()->enabled());
}

// A reference to something within the copied tree must lead to its counterpart in the copy; a
// reference to Outside must still lead to the one shared object.
TEST_F(InstantiateTest, ReferencesInsideAreRemappedAndOutsideKept) {
  GameObject* copy = engine::Instantiate(*arm);
  GameObject* hand = Child(copy, "Hand");
  GameObject* spare = Child(copy, "Spare");
  ASSERT_NE(hand, nullptr);
  auto* s = copy->GetComponent<Splint>();
  auto* handSplint = hand->GetComponent<Splint>();
  auto* outsideSplint = outside->GetComponent<Splint>();

  EXPECT_EQ(s->object.Get(), hand);
  EXPECT_EQ(s->point.Get(), outside->transform());
  EXPECT_EQ(s->peer.Get(), handSplint);
  EXPECT_EQ(handSplint->peer.Get(), s);  // child back to the copied root
  ASSERT_EQ(s->peers.size(), 3u);
  EXPECT_EQ(s->peers[0].Get(), handSplint);
  EXPECT_EQ(s->peers[1].Get(), outsideSplint);
  // The null entry stays in the list as an unset reference, so the entries keep their positions
  // and the size stays 3.
  EXPECT_TRUE(s->peers[2].IsUnset());
  EXPECT_EQ(s->link.object.Get(), outside);
  ASSERT_EQ(s->link.path.size(), 3u);
  EXPECT_EQ(s->link.path[0].Get(), copy->transform());
  EXPECT_EQ(s->link.path[1].Get(), hand->transform());
  EXPECT_EQ(s->link.path[2].Get(), outside->transform());
  ASSERT_EQ(s->links.size(), 2u);
  EXPECT_EQ(s->links[0].object.Get(), hand);
  EXPECT_EQ(s->links[1].object.Get(), outside);

  // Event targets: the copy's own hand and spare, the shared outside.
  s->onSnap.Invoke();
  // The copied Hand's Splint is disabled, but an event call reaches it all the same.
  EXPECT_EQ(handSplint->snaps, 1);
  EXPECT_EQ(Child(arm, "Hand")->GetComponent<Splint>()->snaps, 0);
  EXPECT_EQ(outsideSplint->snaps, 1);
  // The third call passes true to SetActive, which switches on the copy's Spare. The source's
  // Spare stays inactive, so the event target was remapped too.
  EXPECT_TRUE(spare->activeSelf());
  EXPECT_FALSE(Child(arm, "Spare")->activeSelf());

  // The original still points at its own parts.
  auto* original = arm->GetComponent<Splint>();
  // Guards against a remap that writes into the source while it builds the copy.
  EXPECT_EQ(original->object.Get(), Child(arm, "Hand"));
  EXPECT_EQ(original->link.path[0].Get(), arm->transform());
}

TEST_F(InstantiateTest, AwakeAndOnEnableBeforeReturnStartAFrameLater) {
  GameObject* copy = engine::Instantiate(*arm);
  // The disabled hand wakes but is not enabled; the inactive spare does neither.
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"Awake Arm", "OnEnable Arm", "Awake Hand"}));
  EXPECT_FALSE(Child(copy, "Spare")->activeInHierarchy());
  gLog.lines.clear();
  world.Step();
  // Hand's Splint is awake but disabled, so it gets no Start; only Arm's does.
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"Start Arm"}));
}

TEST_F(InstantiateTest, InactiveTemplateStaysInactive) {
  arm->SetActive(false);
  // Drops whatever the deactivation itself may have logged.
  gLog.lines.clear();
  GameObject* copy = engine::Instantiate(*arm);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_FALSE(copy->activeInHierarchy());
  EXPECT_TRUE(gLog.lines.empty());
  // The hooks held back by the inactive root now run, in the same order as for a copy that is
  // active from the beginning.
  copy->SetActive(true);
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"Awake Arm", "OnEnable Arm", "Awake Hand"}));
}

TEST_F(InstantiateTest, PositionRotationAndParent) {
  GameObject* holder = world.Create("Holder");
  // The holder is both moved and turned, so that world and local poses differ and a mix-up between
  // them would show.
  holder->transform()->SetPositionAndRotation(Vec3(10, 0, 0), engine::math::Euler({0, 90, 0}));

  const engine::Quat rot = engine::math::Euler({0, 0, 45});
  GameObject* placed = engine::Instantiate(*arm, Vec3(4, 5, 6), rot);
  EXPECT_EQ(placed->transform()->parent(), nullptr);
  EXPECT_TRUE(engine::math::Near(placed->transform()->position(), Vec3(4, 5, 6)));
  EXPECT_TRUE(engine::math::SameRotation(placed->transform()->rotation(), rot));

  // The pose is meant in world space even when a parent is given. Taken as local, (4, 5, 6) would
  // be turned and shifted by the holder and end up elsewhere.
  GameObject* held = engine::Instantiate(*arm, Vec3(4, 5, 6), rot, holder->transform());
  EXPECT_EQ(held->transform()->parent(), holder->transform());
  EXPECT_TRUE(engine::math::Near(held->transform()->position(), Vec3(4, 5, 6)));
  EXPECT_TRUE(engine::math::SameRotation(held->transform()->rotation(), rot));
  EXPECT_TRUE(held->activeInHierarchy());

  // With only a parent the template's local pose is kept under the new parent.
  GameObject* child = engine::Instantiate(*arm, holder->transform());
  EXPECT_EQ(child->transform()->parent(), holder->transform());
  EXPECT_TRUE(engine::math::Near(child->transform()->localPosition(), Vec3(1, 2, 3)));
  EXPECT_TRUE(engine::math::Near(child->transform()->position(),
                                 holder->transform()->TransformPoint(Vec3(1, 2, 3))));
  EXPECT_EQ(child->scene(), holder->scene());
}

TEST_F(InstantiateTest, ComponentOverloadReturnsTheMatchingCopy) {
  auto* hand = Child(arm, "Hand")->GetComponent<Splint>();
  // Given a component, Instantiate copies the object it sits on and returns the component in the
  // copy that corresponds to it.
  Splint* copy = engine::Instantiate(*hand);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, hand);
  EXPECT_EQ(copy->gameObject()->name, "Hand");
  // The source Hand sits under Arm, but with no parent passed its copy becomes a root.
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  // Its peer pointed outside the copied subtree (at the arm), so it is kept.
  EXPECT_EQ(copy->peer.Get(), arm->GetComponent<Splint>());
}

TEST_F(InstantiateTest, TemplatesStayDormantAndCopiesWake) {
  // The id "self" comes after the field that refers to it, so references cannot be resolved in the
  // order in which the text is read.
  auto loaded = engine::Content::LoadPrefabText(
      R"({"name": "Cast", "components": [{"type": "Copy::Splint", "fields": {"object": "#self",
          "strength": 3}}], "id": "self"})",
      "cast.prefab.json");
  ASSERT_TRUE(loaded) << loaded.error().message;
  GameObject* tpl = loaded.value();
  EXPECT_FALSE(tpl->activeInHierarchy());
  EXPECT_EQ(tpl->scene(), nullptr);
  EXPECT_EQ(GameObject::Find("Cast"), nullptr);  // finders never see templates
  EXPECT_TRUE(gLog.lines.empty());

  GameObject* copy = engine::Instantiate(*tpl);
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"Awake Cast", "OnEnable Cast"}));
  // The template refers to itself, and the copy must refer to the copy rather than back to the
  // template.
  EXPECT_EQ(copy->GetComponent<Splint>()->object.Get(), copy);
  EXPECT_EQ(copy->GetComponent<Splint>()->strength, 3);
  EXPECT_EQ(GameObject::Find("Cast"), copy);
  EXPECT_FALSE(tpl->activeInHierarchy());
  // The template belongs to no scene, so the test removes it itself.
  engine::DestroyImmediate(tpl);
}

TEST_F(InstantiateTest, DestroyingTheOriginalLeavesTheCopyWhole) {
  GameObject* copy = engine::Instantiate(*arm);
  // A Ref tests false once its object is gone, whereas the raw pointer would give no sign of it.
  Ref<GameObject> copyRef(copy);
  engine::Destroy(arm);
  world.Step();
  ASSERT_TRUE(copyRef);
  auto* s = copy->GetComponent<Splint>();
  // Had the copy kept a reference to the source's Hand, it would be dead by now.
  EXPECT_EQ(s->object.Get(), Child(copy, "Hand"));
  EXPECT_TRUE(s->point);  // outside, still alive
}

}  // namespace
