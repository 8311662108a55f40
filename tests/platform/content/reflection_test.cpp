// Reflection as content sees it: every field kind read from scene text, base-class fields, and
// methods called by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::LayerMask;
using engine::Ref;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// Puts scene text through the registry and checks what comes out in real C++ objects. The types
// register themselves as the program starts; the tests that read kAllKinds load it through
// LoadAllKinds, which hands back the Chartist on "Main", and the registry and call-by-name tests
// make fresh Chartists through world. A field therefore lives in three places that have to agree:
// its key in kAllKinds, its entry in a Reflect function and the expectation in a test. Methods
// take the same path by name, reached either from an event's persistent calls or from CallMethod.
enum class Mood : std::int16_t { Calm = 0, Busy = 3, Frantic = 7 };
// Initialising this constant is what runs the lambda, so the three names are known before a test
// loads text that uses them. The value itself is never read, hence maybe_unused.
[[maybe_unused]] const bool kMoodRegistered = [] {
  engine::RegisterEnum<Mood>(
      "Mood", {{"Calm", Mood::Calm}, {"Busy", Mood::Busy}, {"Frantic", Mood::Frantic}});
  return true;
}();

// Loaded both as a list element and as a single field, with keys missing in two places: the second
// list entry gives just a unit, and the single dose gives none. Loading has to accept such partial
// records.
struct Dose {
  float amount = 0;
  std::string unit;
  Ref<GameObject> who;
  static void Reflect(engine::Reflector<Dose>& r) {
    r.Field("amount", &Dose::amount).Field("unit", &Dose::unit).Field("who", &Dose::who);
  }
};
ORCHARD_REGISTER_TYPE(Dose, "Test::Dose")

// A record whose registered base does not sit at offset 0 of the derived record.
struct Padding {
  // Takes up the start of a Chart, which pushes the Label part to a later address than the Chart
  // itself.
  double pad = 0;
};
struct Label {
  int code = 0;
  static void Reflect(engine::Reflector<Label>& r) { r.Field("code", &Label::code); }
};
ORCHARD_REGISTER_TYPE(Label, "Test::Label")
struct Chart : Padding, Label {
  std::string note;
  static void Reflect(engine::Reflector<Chart>& r) {
    // Padding is not named as a base here, so pad is no scene field. Reaching code from a Chart
    // needs a real base conversion, not a reuse of the Chart's own address.
    r.Base<Label>();
    r.Field("note", &Chart::note);
  }
};
ORCHARD_REGISTER_TYPE(Chart, "Test::Chart")

struct Counter : engine::Behaviour {
  // Left out of Reflect on purpose of the tests' counting: scene text cannot set it, so it shows
  // how many times Bump ran.
  int bumps = 0;
  int baseValue = 0;
  void Bump() { ++bumps; }
  static void Reflect(engine::Reflector<Counter>& r) {
    r.Field("baseValue", &Counter::baseValue);
    // The registered name is what "method": "Bump" in the scene text and CallMethod look up.
    r.Method("Bump", &Counter::Bump);
  }
};
ORCHARD_REGISTER_TYPE(Counter, "Test::Counter")

struct Chartist : Counter {
  bool flag = false;
  int i = 0;
  // The text gives this field and the next two values near or past common limits: 255 is the
  // largest uint8_t, 9000000000 needs more than 32 bits, and 4000000000 fits a 32-bit unsigned but
  // not a signed int. Reading numbers through a plain int would spoil the last two.
  std::uint8_t small = 0;
  std::int64_t big = 0;
  unsigned u = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Mood mood = Mood::Calm;
  // Filled from the number 3, which is the value of Busy and not its position in the enum, where
  // it comes second.
  Mood moodByNumber = Mood::Calm;
  Vec2 v2{};
  Vec3 v3{};
  Vec4 v4{};
  engine::Quat q{1, 0, 0, 0};
  Color colorArray{};
  Color colorHex{};
  LayerMask maskNumber;
  LayerMask maskNames;
  Ref<GameObject> object;
  Ref<Transform> transformRef;
  Ref<Chartist> peer;
  Ref<Counter> counter;
  Ref<GameObject> tpl;
  std::vector<int> ints;
  std::vector<Ref<Transform>> points;
  std::vector<Dose> doses;
  Dose dose;
  Chart chart;
  engine::Event<> onPing;
  engine::Event<int> onCount;

  // This field, said and blinks are not registered. They start from these defaults after a load
  // and change when the methods below run.
  int added = 0;
  std::string said;
  int blinks = 0;
  void Add(int n) { added += n; }
  void Say(std::string text) { said = std::move(text); }
  // Counts once before the wait and once after it, so a test can tell a routine that has started
  // from one that got past its half second.
  engine::Routine Blink() {
    ++blinks;
    co_await engine::Wait(0.5f);
    ++blinks;
  }

  static void Reflect(engine::Reflector<Chartist>& r) {
    // Makes baseValue and Bump reachable through Chartist, although neither is registered again
    // below.
    r.Base<Counter>();
    r.Field("flag", &Chartist::flag).Field("i", &Chartist::i).Field("small", &Chartist::small);
    r.Field("big", &Chartist::big).Field("u", &Chartist::u).Field("f", &Chartist::f);
    r.Field("d", &Chartist::d).Field("s", &Chartist::s).Field("mood", &Chartist::mood);
    r.Field("moodByNumber", &Chartist::moodByNumber);
    r.Field("v2", &Chartist::v2).Field("v3", &Chartist::v3).Field("v4", &Chartist::v4);
    r.Field("q", &Chartist::q).Field("colorArray", &Chartist::colorArray);
    r.Field("colorHex", &Chartist::colorHex).Field("maskNumber", &Chartist::maskNumber);
    r.Field("maskNames", &Chartist::maskNames).Field("object", &Chartist::object);
    r.Field("transformRef", &Chartist::transformRef).Field("peer", &Chartist::peer);
    r.Field("counter", &Chartist::counter).Field("tpl", &Chartist::tpl);
    r.Field("ints", &Chartist::ints).Field("points", &Chartist::points);
    r.Field("doses", &Chartist::doses).Field("dose", &Chartist::dose);
    r.Field("chart", &Chartist::chart);
    r.Field("onPing", &Chartist::onPing).Field("onCount", &Chartist::onCount);
    // Covers an int argument, a string argument and a method that returns a Routine, which the
    // caller by name has to start rather than just call.
    r.Method("Add", &Chartist::Add).Method("Say", &Chartist::Say).Method("Blink", &Chartist::Blink);
  }
};
ORCHARD_REGISTER_TYPE(Chartist, "Test::Chartist")

constexpr const char* kAllKinds = R"({
  "objects": [
    {"id": "main", "name": "Main", "components": [{"type": "Test::Chartist", "fields": {
      "baseValue": 41,
      "flag": true, "i": -12, "small": 255, "big": 9000000000, "u": 4000000000,
      "f": 1.5, "d": 0.125, "s": "hello",
      "mood": "Frantic", "moodByNumber": 3,
      "v2": [1, 2], "v3": {"x": 3, "y": 4, "z": 5}, "v4": [6, 7, 8, 9],
      "q": [0, 90, 0],
      "colorArray": [0.25, 0.5, 0.75], "colorHex": "#FF8000",
      "maskNumber": 5, "maskNames": ["Default", "UI", 9],
      "object": "#other", "transformRef": "#other", "peer": "#main", "counter": "#other",
      "tpl": "prefab:Marker",
      "ints": [3, 1, 4],
      "points": ["#other", "#main", null],
      "doses": [{"amount": 2.5, "unit": "ml", "who": "#other"}, {"unit": "drop"}],
      "dose": {"amount": 1, "who": "#main"},
      "chart": {"code": 17, "note": "fine"},
      "onPing": [{"target": "#other:Test::Counter", "method": "Bump"},
                 {"target": "#gate", "method": "SetActive", "arg": false}],
      "onCount": [{"target": "#main", "method": "Add", "arg": 5},
                  {"target": "#main", "method": "Add"},
                  {"target": "#main:Test::Chartist", "method": "Say", "arg": "pinged"}]
    }}]},
    {"id": "other", "name": "Other", "components": [{"type": "Test::Counter"}]},
    {"id": "gate", "name": "Gate"}
  ]
})";

class ReflectionTest : public engine::testing::WorldTest {
 protected:
  // Uses EXPECT, since the ASSERT macros return without a value and so cannot stand in a function
  // that returns a reference. The text goes into the active scene of the fixture's world.
  Chartist& LoadAllKinds() {
    auto loaded = engine::Content::LoadSceneText(kAllKinds, "kinds.scene.json",
                                                 *engine::SceneManager::GetActiveScene());
    EXPECT_TRUE(loaded) << loaded.error().message;
    GameObject* main = GameObject::Find("Main");
    EXPECT_NE(main, nullptr);
    return *main->GetComponent<Chartist>();
  }
};

TEST_F(ReflectionTest, ScalarsEnumsAndVectorsReadFromText) {
  Chartist& c = LoadAllKinds();
  EXPECT_EQ(c.baseValue, 41);
  EXPECT_TRUE(c.flag);
  EXPECT_EQ(c.i, -12);
  EXPECT_EQ(c.small, 255);
  EXPECT_EQ(c.big, 9000000000LL);
  EXPECT_EQ(c.u, 4000000000u);
  EXPECT_FLOAT_EQ(c.f, 1.5f);
  EXPECT_DOUBLE_EQ(c.d, 0.125);
  EXPECT_EQ(c.s, "hello");
  EXPECT_EQ(c.mood, Mood::Frantic);
  EXPECT_EQ(c.moodByNumber, Mood::Busy);
  EXPECT_EQ(c.v2, Vec2(1, 2));
  EXPECT_EQ(c.v3, Vec3(3, 4, 5));
  EXPECT_EQ(c.v4, Vec4(6, 7, 8, 9));
  // Euler degrees in the file: +90 about Y turns +Z into +X.
  const Vec3 turned = c.q * Vec3(0, 0, 1);
  EXPECT_NEAR(turned.x, 1, 1e-5);
  EXPECT_NEAR(turned.z, 0, 1e-5);
  // The text lists three numbers; the missing alpha becomes 1.
  EXPECT_EQ(c.colorArray, Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_NEAR(c.colorHex.r, 1, 1e-6);
  // The hex pair 80 is 128, so green is 128/255, about 0.502. FF gives 1, 00 gives 0, and six
  // digits without an alpha pair mean opaque.
  EXPECT_NEAR(c.colorHex.g, 128 / 255.f, 1e-6);
  EXPECT_NEAR(c.colorHex.b, 0, 1e-6);
  EXPECT_NEAR(c.colorHex.a, 1, 1e-6);
  // A bare number is the whole mask: 5 sets bits 0 and 2.
  EXPECT_EQ(c.maskNumber.value, 5u);
  // Inside a list a number is a layer index instead, and it may stand beside names. Bits 0, 5 and
  // 9 give 1 + 32 + 512 = 545.
  EXPECT_EQ(c.maskNames.value, (1u << 0) | (1u << 5) | (1u << 9));
}

TEST_F(ReflectionTest, ReferencesListsAndRecordsResolve) {
  Chartist& c = LoadAllKinds();
  GameObject* other = GameObject::Find("Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(c.object.Get(), other);
  // "#id" into a Transform or component field takes that object's one of the field's type.
  EXPECT_EQ(c.transformRef.Get(), other->transform());
  // The reference points back at the object that holds it, so it has to resolve while that same
  // object is being loaded.
  EXPECT_EQ(c.peer.Get(), &c);
  EXPECT_EQ(c.counter.Get(), other->GetComponent<Counter>());
  // The field holds the shared template and not an instance of it: asking for the prefab again
  // gives the same pointer.
  GameObject* marker = engine::Content::GetPrefab("Marker");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(c.tpl.Get(), marker);
  EXPECT_EQ(c.ints, (std::vector<int>{3, 1, 4}));
  ASSERT_EQ(c.points.size(), 3u);
  EXPECT_EQ(c.points[0].Get(), other->transform());
  EXPECT_EQ(c.points[1].Get(), c.transform());
  // A null entry keeps its slot in the list as an unset reference, which is why the size above is
  // 3 and not 2.
  EXPECT_TRUE(c.points[2].IsUnset());
  ASSERT_EQ(c.doses.size(), 2u);
  EXPECT_FLOAT_EQ(c.doses[0].amount, 2.5f);
  EXPECT_EQ(c.doses[0].unit, "ml");
  EXPECT_EQ(c.doses[0].who.Get(), other);
  EXPECT_EQ(c.doses[1].unit, "drop");
  EXPECT_FLOAT_EQ(c.dose.amount, 1);
  EXPECT_EQ(c.dose.who.Get(), c.gameObject());
  EXPECT_EQ(c.chart.code, 17);
  EXPECT_EQ(c.chart.note, "fine");
  // Guards the base offset. If code were written at the start of the Chart, the 17 would land in
  // pad's bytes and code would stay 0.
  EXPECT_EQ(c.chart.pad, 0);
}

TEST_F(ReflectionTest, PersistentCallsRunWithAndWithoutAConstantArgument) {
  Chartist& c = LoadAllKinds();
  GameObject* gate = GameObject::Find("Gate");
  ASSERT_NE(gate, nullptr);
  auto* counter = GameObject::Find("Other")->GetComponent<Counter>();

  // Runs two calls from the text. Bump's target names a component type after the id, while
  // SetActive's target is the plain object.
  c.onPing.Invoke();
  EXPECT_EQ(counter->bumps, 1);
  EXPECT_FALSE(gate->activeSelf());

  c.onCount.Invoke(2);  // the constant 5, then the event's own 2
  EXPECT_EQ(c.added, 7);
  // The event carries an int but Say takes a string; the constant from the text is passed in place
  // of the int.
  EXPECT_EQ(c.said, "pinged");
}

TEST_F(ReflectionTest, RegistryDescribesBaseFieldsAndMethods) {
  const engine::TypeInfo* type = engine::FindType("Test::Chartist");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsA(*engine::FindType("Test::Counter")));
  // Counter's Reflect names no base, so the link to Behaviour has to come from registering the
  // type.
  EXPECT_TRUE(type->IsA(*engine::FindType("Behaviour")));
  ASSERT_NE(type->FindField("baseValue"), nullptr);
  EXPECT_EQ(type->FindField("baseValue")->type->kind, engine::ValueKind::Int);
  EXPECT_EQ(type->FindField("mood")->type->kind, engine::ValueKind::Enum);
  EXPECT_EQ(type->FindField("chart")->type->kind, engine::ValueKind::Record);
  EXPECT_EQ(type->FindField("onCount")->type->kind, engine::ValueKind::Event);
  EXPECT_NE(type->FindMethod("Bump"), nullptr);
  EXPECT_NE(type->FindMethod("SetEnabled"), nullptr);
  EXPECT_EQ(type->FindMethod("Add")->arg, engine::ArgKind::Int);
  EXPECT_EQ(type->FindField("nope"), nullptr);

  // Base fields come first when walking an object.
  auto* c = world.Add<Chartist>();
  std::vector<std::string> names;
  type->ForEachField(*c, [&](const engine::FieldInfo& f, void*) { names.push_back(f.name); });
  ASSERT_FALSE(names.empty());
  // baseValue belongs to Counter and so comes before flag, the first field Chartist registers
  // itself.
  EXPECT_EQ(names.front(), "baseValue");
}

// The result of CallMethod says whether the name was found, not whether the method ran: a refused
// argument still gives true, an unknown name gives false. The value of added therefore has to be
// checked as well.
TEST_F(ReflectionTest, CallMethodByName) {
  auto* c = world.Add<Chartist>("Caller");

  EXPECT_TRUE(engine::CallMethod(*c, "Bump"));  // declared on the base
  EXPECT_EQ(c->bumps, 1);
  EXPECT_TRUE(engine::CallMethod(*c, "Add", 4));
  EXPECT_EQ(c->added, 4);
  EXPECT_TRUE(engine::CallMethod(*c, "Say", std::string("hi")));
  EXPECT_EQ(c->said, "hi");
  EXPECT_TRUE(engine::CallMethod(*c->gameObject(), "SetActive", false));
  EXPECT_FALSE(c->gameObject()->activeSelf());
  // Undoes the call above, so that the remaining calls run on an active object.
  c->gameObject()->SetActive(true);

  EXPECT_FALSE(engine::CallMethod(*c, "Missing"));
  // An argument of the wrong kind is reported and the method does not run.
  EXPECT_TRUE(engine::CallMethod(*c, "Add", std::string("four")));
  EXPECT_TRUE(engine::CallMethod(*c, "Add", 3e9f));  // beyond int: refused, not wrapped
  EXPECT_EQ(c->added, 4);
  // A float with a whole value inside int's range is converted: 4 + 2 = 6. Together with the
  // refused 3e9 this shows that the value decides, not just the type.
  EXPECT_TRUE(engine::CallMethod(*c, "Add", 2.f));
  EXPECT_EQ(c->added, 6);
  EXPECT_TRUE(world.Logged("Method Add on 'Caller' was called with an argument of the wrong kind"));
}

TEST_F(ReflectionTest, CalledRoutineRunsOnTheBehaviour) {
  auto* c = world.Add<Chartist>("Blinker");
  ASSERT_TRUE(engine::CallMethod(*c, "Blink"));
  EXPECT_EQ(c->blinks, 1);  // up to its first wait at once
  // 0.4 s falls short of the 0.5 s wait; the further 0.2 s below brings the total to 0.6 s and
  // passes it.
  world.RunFor(0.4);
  EXPECT_EQ(c->blinks, 1);
  world.RunFor(0.2);
  EXPECT_EQ(c->blinks, 2);

  // It belongs to the behaviour: deactivating the object stops it.
  ASSERT_TRUE(engine::CallMethod(*c, "Blink"));
  EXPECT_EQ(c->blinks, 3);
  c->gameObject()->SetActive(false);
  c->gameObject()->SetActive(true);
  // Twice as long as the wait. A routine that survived the deactivation, or was resumed by the
  // reactivation, would have raised blinks to 4 by now.
  world.RunFor(1.0);
  EXPECT_EQ(c->blinks, 3);
}

}  // namespace
