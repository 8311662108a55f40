// A content error fails the whole load, names the file, the object path and the field, and
// leaves no object behind (and runs no hook).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Feeds faulty scene and template texts to the content loaders and checks that a load fails as a
// whole, with a message that leads to the faulty spot. The types registered here give the texts
// something to name, and Faulty puts one fault into an otherwise sound scene. The cases run
// through a single loop, which compares the scene's roots, the live object count and the global
// Awake counter with their state before the load. The other tests load the same scaffold with
// sound values, or go through templates and names on disk.
enum class Shade { Pale = 1, Dark = 2 };
// The lambda runs during static initialisation, so the names are registered before a test body
// reads a text that uses them. The bool exists only to carry that call, hence maybe_unused.
[[maybe_unused]] const bool kShadeRegistered = [] {
  engine::RegisterEnum<Shade>("Shade", {{"Pale", Shade::Pale}, {"Dark", Shade::Dark}});
  return true;
}();

// A plain record inside Patient, not a component. It adds one more step to the path in a message,
// as in Errors::Patient.note.volume.
struct Note {
  int level = 0;
  static void Reflect(engine::Reflector<Note>& r) { r.Field("level", &Note::level); }
};
ORCHARD_REGISTER_TYPE(Note, "Errors::Note")

int gAwakes = 0;

// Carries one field for each kind of value that the cases break: integers of two widths, an enum,
// a colour, two sorts of reference, a list, a record and an event.
struct Patient : engine::Behaviour {
  int count = 0;
  // Holds 0 to 255, so the case with 256 is one past the end. It fits an int easily, which means
  // the check has to use the width of the field itself.
  std::uint8_t small = 0;
  Shade shade = Shade::Pale;
  engine::Color tint;
  Ref<GameObject> friendObject;
  Ref<Patient> peer;
  std::vector<int> ints;
  Note note;
  engine::Event<> onCall;
  void Ping() {}
  // Counts across all Patients, so one hook run by a failed load is enough to show.
  void Awake() override { ++gAwakes; }
  static void Reflect(engine::Reflector<Patient>& r) {
    r.Field("count", &Patient::count).Field("small", &Patient::small);
    r.Field("shade", &Patient::shade).Field("tint", &Patient::tint);
    // The content key "friend" is a C++ keyword, so the member needs a different name. Texts and
    // messages use the key.
    r.Field("friend", &Patient::friendObject).Field("peer", &Patient::peer);
    r.Field("ints", &Patient::ints).Field("note", &Patient::note);
    r.Field("onCall", &Patient::onCall);
    // Makes Ping callable by name from an event in a text. It takes no argument, so a call that
    // passes "arg" must be refused.
    r.Method("Ping", &Patient::Ping);
  }
};
// Texts and messages use this registered name, which is why the cases look for Errors::Patient and
// not for the C++ name alone.
ORCHARD_REGISTER_TYPE(Patient, "Errors::Patient")

struct Case {
  const char* what;
  std::string text;
  // Each entry is searched for on its own, so their order in the message does not matter. An entry
  // that spells out a longer stretch, such as "Bed: Errors::Patient.enable: unknown key", also
  // fixes the order and the punctuation.
  std::vector<std::string> mentions;  // besides the file label
};

// A valid first root, then a nested child carrying the fault: the good root must vanish too.
std::string Faulty(const std::string& childExtra, const std::string& fields) {
  // childExtra lands straight after the child's name, so it must be empty or start with a comma.
  // fields must be a complete JSON object, "{}" when there is nothing to set. References in the
  // cases rely on the ids ok, ward and bed.
  return R"({"objects": [
    {"id": "ok", "name": "Fine", "components": [{"type": "Errors::Patient"}]},
    {"id": "ward", "name": "Ward", "children": [
      {"id": "bed", "name": "Bed" )" +
         childExtra + R"(, "components": [{"type": "Errors::Patient", "fields": )" + fields +
         R"(}]}]}]})";
}

// Several numbers are picked because a narrowing cast would make them look valid:
// 18446744073709551615 is 2^64 - 1 and turns into -1, 4294967296 is 2^32 and turns into 0, and
// 4294967299 turns into layer 3. The range check therefore has to come before the conversion.
std::vector<Case> Cases() {
  // The peer cases fail in different ways: "#ward" exists but has no Patient, "#ward:Transform"
  // names a component of another type, and "#bed:Errors::Nope" names a type that is not
  // registered.
  return {
      {"unknown type",
       R"({"objects": [{"name": "Fine"}, {"name": "Ward", "children": [{"name": "Bed",
          "components": [{"type": "Errors::Nope"}]}]}]})",
       {"Ward/Bed", "Errors::Nope", "unknown component type"}},
      {"unknown field",
       Faulty("", R"({"nope": 1})"),
       {"Ward/Bed", "Errors::Patient.nope", "unknown field"}},
      {"wrong kind",
       Faulty("", R"({"count": "three"})"),
       {"Ward/Bed", "Errors::Patient.count", "expected an integer"}},
      {"integer out of range",
       Faulty("", R"({"small": 256})"),
       {"Ward/Bed", "Errors::Patient.small", "out of range"}},
      {"integer beyond every int",
       Faulty("", R"({"count": 18446744073709551615})"),
       {"Ward/Bed", "Errors::Patient.count", "out of range"}},
      {"event argument beyond int",
       Faulty("", R"({"onCall": [{"target": "#ok", "method": "SetActive", "arg": 4294967296}]})"),
       {"Ward/Bed", "Errors::Patient.onCall", "out of the int range"}},
      {"unknown enum name",
       Faulty("", R"({"shade": "Plaid"})"),
       {"Ward/Bed", "Errors::Patient.shade", "Plaid"}},
      {"bad colour", Faulty("", R"({"tint": "#12345G"})"), {"Ward/Bed", "Errors::Patient.tint"}},
      {"colour channel above 1",
       Faulty("", R"({"tint": [2, 0, 0]})"),
       {"Ward/Bed: Errors::Patient.tint: expected [r, g, b(, a)] in 0..1"}},
      {"unknown component key",
       R"({"objects": [{"name": "Bed", "components": [{"type": "Errors::Patient", "enable": true}]}]})",
       {"Bed: Errors::Patient.enable: unknown key"}},
      {"unknown key in a call",
       Faulty("", R"({"onCall": [{"target": "#ok", "method": "Ping"},
                                 {"target": "#ok", "method": "Ping", "delay": 1}]})"),
       {"Ward/Bed: Errors::Patient.onCall[1].delay: unknown key"}},
      {"dangling reference",
       Faulty("", R"({"friend": "#ghost"})"),
       {"Ward/Bed", "Errors::Patient.friend", "dangling reference \"#ghost\""}},
      {"reference to an object without the component",
       Faulty("", R"({"peer": "#ward"})"),
       {"Ward/Bed", "Errors::Patient.peer", "wrong type"}},
      {"reference to a component of the wrong type",
       Faulty("", R"({"peer": "#ward:Transform"})"),
       {"Ward/Bed", "Errors::Patient.peer", "wrong type"}},
      {"reference with an unknown type",
       Faulty("", R"({"peer": "#bed:Errors::Nope"})"),
       {"Ward/Bed", "Errors::Patient.peer", "unknown type"}},
      {"malformed reference",
       Faulty("", R"({"friend": "bed"})"),
       {"Ward/Bed", "Errors::Patient.friend"}},
      {"bad list element",
       Faulty("", R"({"ints": [1, "two"]})"),
       {"Ward/Bed", "Errors::Patient.ints[1]", "expected an integer"}},
      {"unknown record field",
       Faulty("", R"({"note": {"volume": 3}})"),
       {"Ward/Bed", "Errors::Patient.note.volume", "unknown field"}},
      {"event method missing",
       Faulty("", R"({"onCall": [{"target": "#ok", "method": "Nope"}]})"),
       {"Ward/Bed", "Errors::Patient.onCall", "no method \"Nope\""}},
      {"event argument to a method without one",
       Faulty("", R"({"onCall": [{"target": "#ok", "method": "Ping", "arg": 1}]})"),
       {"Ward/Bed", "Errors::Patient.onCall", "takes no argument"}},
      {"duplicate id",
       R"({"objects": [{"id": "ok", "name": "Fine"}, {"id": "ward", "name": "Ward",
          "children": [{"id": "ok", "name": "Bed"}]}]})",
       {"Ward/Bed: id", "duplicate id \"ok\""}},
      {"unknown object key",
       Faulty(R"(, "colour": 3)", "{}"),
       {"Ward/Bed", "colour", "unknown key"}},
      {"bad layer", Faulty(R"(, "layer": 32)", "{}"), {"Ward/Bed", "layer"}},
      {"layer that wraps to a valid one",
       Faulty(R"(, "layer": 4294967299)", "{}"),
       {"Ward/Bed", "layer"}},
      {"bad transform",
       Faulty(R"(, "transform": {"position": [1, 2]})", "{}"),
       {"Ward/Bed", "transform.position"}},
      {"unknown template",
       Faulty(R"(, "prefab": "NoSuchTemplate")", "{}"),
       {"Ward", "prefab", "NoSuchTemplate"}},
      {"malformed JSON", R"({"objects": [{"name": "Fine"}, )", {"invalid JSON"}},
      {"not an object", R"([1, 2])", {"a scene file is a JSON object"}},
  };
}

// Needs its own suite name, because gtest does not allow TEST and TEST_F to share one. The tests
// that build their own World use ContentFileErrorTest.
class ContentErrorTest : public engine::testing::WorldTest {};

TEST_F(ContentErrorTest, EveryFaultFailsTheWholeLoadAndNamesWhere) {
  engine::Scene& scene = *engine::SceneManager::GetActiveScene();
  // The baseline is taken before the first load, since the world may already hold objects of its
  // own.
  const std::size_t liveBefore = engine::detail::gObjects.LiveCount();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // The counter is global and a successful load in another test raises it, so it starts again
    // from zero for each case.
    gAwakes = 0;
    auto loaded = engine::Content::LoadSceneText(c.text, "ward.scene.json", scene);
    ASSERT_FALSE(loaded);
    const std::string& error = loaded.error().message;
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the file label.
    EXPECT_EQ(error.rfind("ward.scene.json: ", 0), 0u) << error;
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
    EXPECT_EQ(scene.rootCount(), 0);
    // Also catches objects that were created but never attached to the scene, which rootCount
    // would miss.
    EXPECT_EQ(engine::detail::gObjects.LiveCount(), liveBefore) << "objects left behind";
    EXPECT_EQ(gAwakes, 0);
  }
}

TEST_F(ContentErrorTest, TheSameTextWithoutTheFaultLoads) {
  // Guards the table: its cases fail for the fault they name, not for the scaffolding.
  auto loaded =
      engine::Content::LoadSceneText(Faulty(R"(, "layer": 5)", R"({"peer": "#bed"})"),
                                     "ward.scene.json", *engine::SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->rootCount(), 2);
  // Fine and Bed each have a Patient; Ward has none.
  EXPECT_EQ(gAwakes, 2);
  GameObject* bed = GameObject::Find("Ward/Bed");
  ASSERT_NE(bed, nullptr);
  // "#bed" names an object while peer refers to a Patient, so the loader has to pick that
  // component on the object. Here it is the very one that holds the reference.
  EXPECT_EQ(bed->GetComponent<Patient>()->peer.Get(), bed->GetComponent<Patient>());
}

TEST_F(ContentErrorTest, ATemplateWithAFaultIsNotMade) {
  const std::size_t liveBefore = engine::detail::gObjects.LiveCount();
  // count is an int, so 1.5 is refused rather than rounded. The fault sits in a child, so the path
  // must start at the template's root: Kit/Part.
  auto tpl = engine::Content::LoadPrefabText(
      R"({"name": "Kit", "children": [{"name": "Part", "components": [{"type": "Errors::Patient",
         "fields": {"count": 1.5}}]}]})",
      "kit.prefab.json");
  ASSERT_FALSE(tpl);
  const std::string& error = tpl.error().message;
  EXPECT_NE(error.find("kit.prefab.json: Kit/Part: Errors::Patient.count"), std::string::npos)
      << error;
  EXPECT_EQ(engine::detail::gObjects.LiveCount(), liveBefore);
}

TEST(ContentFileErrorTest, AFaultyTemplateFileIsLoggedWithItsPath) {
  engine::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "prefabs");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // World below is given the folder.
  std::ofstream(dir.path() / "build.json") << R"({"scenes": []})";
  std::ofstream(dir.path() / "prefabs" / "Bad.prefab.json") << R"({"name": "Bad", "oops": 1})";
  engine::testing::World world({.contentDir = dir.path()});

  // GetPrefab returns a bare pointer with no error text, so the reason has to be looked for in the
  // log.
  EXPECT_EQ(engine::Content::GetPrefab("Bad"), nullptr);
  const std::string file = (dir.path() / "prefabs" / "Bad.prefab.json").string();
  EXPECT_TRUE(world.Logged(file + ": Bad: oops: unknown key"));
}

}  // namespace

namespace {

// Template and scene names become file paths; a name must not climb out of its content folder.
TEST(ContentFileErrorTest, NamesThatLeaveTheContentFolderAreRefused) {
  // The content folder sits one level below the temporary folder, so that "../../Outside", taken
  // from content/prefabs, leads to a file that really exists.
  engine::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "content" / "prefabs");
  std::filesystem::create_directories(dir.path() / "content" / "scenes");
  std::ofstream(dir.path() / "content" / "build.json") << R"({"scenes": []})";
  // A well-formed template outside the content folder that a climbing name would reach.
  std::ofstream(dir.path() / "Outside.prefab.json") << R"({"name": "Outside"})";
  std::ofstream(dir.path() / "content" / "prefabs" / "Inside.prefab.json") << R"({"name": "In"})";
  engine::testing::World world({.contentDir = dir.path() / "content"});

  // "../prefabs/Inside" and "./Inside" would both arrive at a template that exists, so a null
  // result shows that the form of the name is judged and not just where it ends up.
  for (const char* name :
       {"../../Outside", "../prefabs/Inside", "/etc/passwd", "a\\b", "", "./Inside"}) {
    EXPECT_EQ(engine::Content::GetPrefab(name), nullptr) << name;
  }
  // Shows that the folder is set up properly and that the refusals above come from the names. The
  // lookup goes by file name, as the template calls itself "In".
  EXPECT_NE(engine::Content::GetPrefab("Inside"), nullptr);
  engine::Scene& scene = *engine::SceneManager::GetActiveScene();
  EXPECT_FALSE(engine::Content::LoadScene("../../x", scene));
}

}  // namespace
