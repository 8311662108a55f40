// Game objects: tags, layers, active flags through the hierarchy, component queries and the
// scene-wide finders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/scene/layers.h"
#include "recorder.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::LayerMask;
using engine::Transform;
using scene_test::Recorder;
using Lines = std::vector<std::string>;

struct Limb : engine::Behaviour {};
// Deriving from Limb lets the query tests check that a search for Limb also returns bones, while a
// search for Bone ignores plain limbs.
struct Bone : Limb {};
struct Skin : engine::Behaviour {};

class GameObjectTest : public engine::testing::WorldTest {
 protected:
  // The journal is shared between tests, so it is emptied at both ends to keep one test's hooks
  // out of the next one's expectations.
  void SetUp() override { scene_test::TakeJournal(); }
  void TearDown() override { scene_test::TakeJournal(); }
};

TEST_F(GameObjectTest, TagsAndLayers) {
  GameObject* go = world.Create("A");
  EXPECT_EQ(go->tag, "Untagged");
  EXPECT_TRUE(go->CompareTag("Untagged"));
  EXPECT_EQ(go->layer, 0);
  go->tag = "Player";
  auto* limb = go->AddComponent<Limb>();
  EXPECT_TRUE(limb->CompareTag("Player"));
  EXPECT_FALSE(limb->CompareTag("player"));

  const std::pair<int, const char*> layers[] = {
      {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  for (const auto& [layer, name] : layers) {
    EXPECT_EQ(LayerMask::NameToLayer(name), layer);
    EXPECT_EQ(LayerMask::LayerToName(layer), name);
  }
  // The two lookups fail differently: an unknown name gives -1, since 0 is a real layer, and an
  // unnamed layer such as 3 gives an empty string.
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_TRUE(LayerMask::Layer(5).Contains(5));
  EXPECT_FALSE(LayerMask::Layer(5).Contains(4));
  // 32 and -1 belong to no mask, not even the full one, so Contains has to reject them instead of
  // wrapping them round to a valid bit.
  EXPECT_FALSE(LayerMask::Everything().Contains(32));
  EXPECT_FALSE(LayerMask::Everything().Contains(-1));
}

struct ActiveCase {
  bool grandparent, parent, child;
};

TEST_F(GameObjectTest, ActiveInHierarchyNeedsEveryAncestorActive) {
  // All eight combinations of the three flags.
  const ActiveCase cases[] = {
      {true, true, true},    {true, true, false},  {true, false, true},  {false, true, true},
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
  };
  for (const auto& c : cases) {
    GameObject* g = world.Create("G");
    GameObject* p = world.Create("P", g->transform());
    GameObject* k = world.Create("K", p->transform());
    // The flags are set child first, then grandparent, then parent, so the result must not depend
    // on a top-down order. An object's own flag has to survive whatever its ancestors do
    // afterwards.
    k->SetActive(c.child);
    g->SetActive(c.grandparent);
    p->SetActive(c.parent);
    EXPECT_EQ(k->activeSelf(), c.child);
    EXPECT_EQ(p->activeSelf(), c.parent);
    EXPECT_EQ(g->activeInHierarchy(), c.grandparent);
    EXPECT_EQ(p->activeInHierarchy(), c.grandparent && c.parent);
    EXPECT_EQ(k->activeInHierarchy(), c.grandparent && c.parent && c.child)
        << c.grandparent << c.parent << c.child;
    // Removes P and K together with G, so the next case starts without this one's tree.
    engine::DestroyImmediate(g);
  }
}

TEST_F(GameObjectTest, ReparentingChangesActivityAndRunsHooks) {
  GameObject* off = world.Create("Off");
  off->SetActive(false);
  Recorder* r = world.Add<Recorder>("A");
  // Drops the Awake and OnEnable written while A was created, leaving the journal to the hooks
  // that reparenting causes.
  scene_test::TakeJournal();

  // Moving under an inactive parent leaves A's own flag on but makes it inactive in the hierarchy.
  // OnDisable runs inside SetParent; no frame is stepped here.
  r->transform()->SetParent(off->transform());
  EXPECT_TRUE(r->gameObject()->activeSelf());
  EXPECT_FALSE(r->gameObject()->activeInHierarchy());
  EXPECT_FALSE(r->isActiveAndEnabled());
  EXPECT_EQ(scene_test::TakeJournal(), Lines{"A.OnDisable"});

  // A null parent puts A back at the scene root. It gets OnEnable again but no second Awake.
  r->transform()->SetParent(nullptr);
  EXPECT_TRUE(r->gameObject()->activeInHierarchy());
  EXPECT_TRUE(r->isActiveAndEnabled());
  EXPECT_EQ(scene_test::TakeJournal(), Lines{"A.OnEnable"});
}

class QueryTest : public GameObjectTest {
 protected:
  // Root [Limb, Skin]
  //   A [Bone]             active
  //     A1 [Limb]          inactive
  //   B [Skin, Limb]       inactive
  //     B1 [Bone]
  //   C [Bone, Bone]
  void SetUp() override {
    // This SetUp replaces the one in GameObjectTest without calling it. The query tests attach no
    // Recorder and read no journal, so nothing needs draining here.
    root = world.Create("Root");
    rootLimb = root->AddComponent<Limb>();
    rootSkin = root->AddComponent<Skin>();
    a = world.Create("A", root->transform());
    aBone = a->AddComponent<Bone>();
    a1 = world.Create("A1", a->transform());
    a1Limb = a1->AddComponent<Limb>();
    a1->SetActive(false);
    b = world.Create("B", root->transform());
    bSkin = b->AddComponent<Skin>();
    bLimb = b->AddComponent<Limb>();
    b1 = world.Create("B1", b->transform());
    b1Bone = b1->AddComponent<Bone>();
    // B1 keeps its own active flag and is inactive just through B, whereas A1 was switched off
    // directly. The queries must skip both kinds.
    b->SetActive(false);
    c = world.Create("C", root->transform());
    cBone1 = c->AddComponent<Bone>();
    cBone2 = c->AddComponent<Bone>();
  }
  GameObject *root, *a, *a1, *b, *b1, *c;
  Limb *rootLimb, *a1Limb, *bLimb;
  Skin *rootSkin, *bSkin;
  Bone *aBone, *b1Bone, *cBone1, *cBone2;
};

TEST_F(QueryTest, OnTheObjectItself) {
  EXPECT_EQ(root->GetComponent<Limb>(), rootLimb);
  EXPECT_EQ(root->GetComponent<Skin>(), rootSkin);
  // The match does not work the other way round: a plain Limb does not answer for the derived
  // Bone.
  EXPECT_EQ(root->GetComponent<Bone>(), nullptr);
  EXPECT_EQ(root->GetComponent<Transform>(), root->transform());
  EXPECT_EQ(a->GetComponent<Limb>(), aBone);  // a derived type answers for its base
  EXPECT_EQ(c->GetComponents<Bone>(), (std::vector<Bone*>{cBone1, cBone2}));
  // Asking for the base class lists the behaviours in the order they were added. The Transform is
  // left out, although GetComponent can return it.
  EXPECT_EQ(root->GetComponents<engine::Behaviour>(),
            (std::vector<engine::Behaviour*>{rootLimb, rootSkin}));
  EXPECT_EQ(b->GetComponent<Limb>(), bLimb);  // inactive objects still answer for themselves
  EXPECT_EQ(aBone->GetComponent<Transform>(), a->transform());
  // A query on a component is answered by its whole object, so cBone2 counts its sibling cBone1 as
  // well.
  EXPECT_EQ(cBone2->GetComponents<Bone>().size(), 2u);
}

TEST_F(QueryTest, InChildren) {
  EXPECT_EQ(root->GetComponentInChildren<Limb>(), rootLimb);  // itself first
  EXPECT_EQ(root->GetComponentInChildren<Bone>(), aBone);
  EXPECT_EQ(a->GetComponentInChildren<Limb>(), aBone);
  // B itself is inactive, so the search ends there without reaching B1. Passing true lets it go on
  // into the inactive subtree.
  EXPECT_EQ(b->GetComponentInChildren<Bone>(), nullptr);
  EXPECT_EQ(b->GetComponentInChildren<Bone>(true), b1Bone);
  // The starting object gets no exception: A1 holds a Limb but is inactive, so it is skipped
  // unless the flag is passed.
  EXPECT_EQ(a1->GetComponentInChildren<Limb>(), nullptr);
  EXPECT_EQ(a1->GetComponentInChildren<Limb>(true), a1Limb);
  EXPECT_EQ(cBone1->GetComponentInChildren<Bone>(), cBone1);

  EXPECT_EQ(root->GetComponentsInChildren<Bone>(), (std::vector<Bone*>{aBone, cBone1, cBone2}));
  // With inactive objects included the walk is Root, A, A1, B, B1, C, which puts b1Bone between
  // aBone and the two bones of C.
  EXPECT_EQ(root->GetComponentsInChildren<Bone>(true),
            (std::vector<Bone*>{aBone, b1Bone, cBone1, cBone2}));
  EXPECT_EQ(root->GetComponentsInChildren<Limb>(),
            (std::vector<Limb*>{rootLimb, aBone, cBone1, cBone2}));
  // A parent's components come before those of its children, and A's whole subtree before B:
  // aBone, then a1Limb, then bLimb and b1Bone.
  EXPECT_EQ(root->GetComponentsInChildren<Limb>(true),
            (std::vector<Limb*>{rootLimb, aBone, a1Limb, bLimb, b1Bone, cBone1, cBone2}));
  EXPECT_TRUE(b->GetComponentsInChildren<Skin>().empty());
  EXPECT_EQ(b->GetComponentsInChildren<Skin>(true), std::vector<Skin*>{bSkin});
}

TEST_F(QueryTest, InParent) {
  // B and B1 are both inactive here, yet the upward search returns their components without a
  // flag, unlike the search in children.
  EXPECT_EQ(b1->GetComponentInParent<Skin>(), bSkin);   // nearest first
  EXPECT_EQ(b1->GetComponentInParent<Bone>(), b1Bone);  // itself first
  EXPECT_EQ(a1->GetComponentInParent<Limb>(), a1Limb);
  EXPECT_EQ(a->GetComponentInParent<Skin>(), rootSkin);
  EXPECT_EQ(aBone->GetComponentInParent<Skin>(), rootSkin);
  // The search goes upward from Root, so the bones below it do not count.
  EXPECT_EQ(root->GetComponentInParent<Bone>(), nullptr);
}

class FinderTest : public GameObjectTest {};

TEST_F(FinderTest, FindByNameOrPathSeesActiveObjectsOnly) {
  GameObject* first = world.Create("Twin");
  // A second root with the same name, to check that the first in scene order wins.
  world.Create("Twin");
  GameObject* hidden = world.Create("Hidden");
  hidden->SetActive(false);
  GameObject* arm = world.Create("Arm", first->transform());
  GameObject* hand = world.Create("Hand", arm->transform());
  GameObject* sleepy = world.Create("Sleepy", arm->transform());
  sleepy->SetActive(false);
  world.engine().CreateLooseObject("Loose");

  EXPECT_EQ(GameObject::Find("Twin"), first);
  EXPECT_EQ(GameObject::Find("Hand"), hand);
  EXPECT_EQ(GameObject::Find("Twin/Arm/Hand"), hand);
  // A path need not begin at a root: Arm is a child of Twin and still matches as the first
  // segment.
  EXPECT_EQ(GameObject::Find("Arm/Hand"), hand);
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_EQ(GameObject::Find("Sleepy"), nullptr);
  // Spelling out the full path does not help; the object at its end must be active too.
  EXPECT_EQ(GameObject::Find("Twin/Arm/Sleepy"), nullptr);
  EXPECT_EQ(GameObject::Find("Twin/Nope"), nullptr);
  EXPECT_EQ(GameObject::Find("Loose"), nullptr);  // templates are outside every scene
  EXPECT_EQ(GameObject::Find("Nobody"), nullptr);
  hidden->SetActive(true);
  EXPECT_EQ(GameObject::Find("Hidden"), hidden);
}

TEST_F(FinderTest, TagsSeeActiveObjectsOnlyInSceneOrder) {
  auto tagged = [&](const char* name, const char* tag, Transform* parent = nullptr) {
    GameObject* go = world.Create(name, parent);
    go->tag = tag;
    return go;
  };
  GameObject* p1 = tagged("P1", "Patient");
  GameObject* doctor = tagged("Doc", "Doctor");
  GameObject* p2 = tagged("P2", "Patient", doctor->transform());
  GameObject* off = tagged("Off", "Patient");
  off->SetActive(false);
  GameObject* p3 = tagged("P3", "Patient");
  // Under has its own flag on but is inactive through Off. It is created after P3 yet sits before
  // it in the hierarchy, so the last check can tell scene order from creation order.
  GameObject* under = tagged("Under", "Patient", off->transform());
  GameObject* template_ = world.engine().CreateLooseObject("Template");
  template_->tag = "Patient";

  EXPECT_EQ(GameObject::FindWithTag("Patient"), p1);
  EXPECT_EQ(GameObject::FindWithTag("Doctor"), doctor);
  EXPECT_EQ(GameObject::FindWithTag("Nurse"), nullptr);
  // Off, Under and the loose template carry the tag too, but are left out. P2 is found below the
  // doctor, whose own tag differs.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Patient"), (std::vector<GameObject*>{p1, p2, p3}));
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Nurse").empty());

  // With P1 inactive, the first match is P2, one level down, ahead of the root P3.
  p1->SetActive(false);
  EXPECT_EQ(GameObject::FindWithTag("Patient"), p2);
  off->SetActive(true);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Patient"),
            (std::vector<GameObject*>{p2, off, under, p3}));
}

}  // namespace
