// Scene-wide finders by type: what they see and in which order.

#include <gtest/gtest.h>

#include "platform/content/type_registry.h"
#include "support/world.h"

namespace {

struct Marker : engine::Behaviour {};
struct Other : engine::Behaviour {};
// Marker is cloned through Instantiate in the last test; Other is added directly and goes without
// a registered name.
ORCHARD_REGISTER_TYPE(Marker, "FindTest::Marker")

using engine::FindObjectOfType;
using engine::FindObjectsOfType;

class FindObjectsTest : public engine::testing::WorldTest {};

TEST_F(FindObjectsTest, SeesActiveObjectsInSceneOrderUnlessTold) {
  auto* a = world.Add<Marker>("A");
  auto* hidden = world.Add<Marker>("Hidden");
  hidden->gameObject()->SetActive(false);
  auto* off = world.Add<Marker>("Off");
  off->SetEnabled(false);
  auto* child = world.Add<Marker>("Child", a->transform());
  world.Add<Other>("O");

  EXPECT_EQ(FindObjectOfType<Marker>(), a);
  // A disabled component on an active object still counts; an inactive object does not.
  EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{a, child, off}));
  // Scene order walks the hierarchy depth first, so Child, though created after Hidden, comes
  // right behind its parent A.
  EXPECT_EQ(FindObjectsOfType<Marker>(true), (std::vector<Marker*>{a, child, hidden, off}));

  // This takes Child along with A at once, with no frame stepped, so Off is the first active
  // marker left.
  engine::DestroyImmediate(a->gameObject());
  EXPECT_EQ(FindObjectOfType<Marker>(), off);
  EXPECT_EQ(FindObjectOfType<Marker>(true), hidden);
}

TEST_F(FindObjectsTest, TemplatesAreNotFound) {
  engine::GameObject* tpl = world.engine().CreateLooseObject("Template");
  tpl->AddComponent<Marker>();
  // Even the search that includes inactive objects misses a loose one; the copy made by
  // Instantiate does join the scene.
  EXPECT_EQ(FindObjectOfType<Marker>(true), nullptr);
  engine::Instantiate(*tpl);
  EXPECT_NE(FindObjectOfType<Marker>(), nullptr);
}

}  // namespace
