// libFuzzer target for the content loader, with the game's components registered. Beyond not
// crashing: every load, accepted or refused, must leave the object table as it found it once the
// built objects are torn down.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace {

enum class FuzzMood { Calm = 0, Busy = 3 };

struct FuzzRecord {
  int count = 0;
  std::vector<engine::Ref<engine::GameObject>> objects;
  static void Reflect(engine::Reflector<FuzzRecord>& r) {
    r.Field("count", &FuzzRecord::count).Field("objects", &FuzzRecord::objects);
  }
};

// One field of every kind, so the fuzzer reaches each decoder.
struct FuzzProbe : engine::Behaviour {
  bool b = false;
  std::int8_t i8 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string s;
  FuzzMood mood = FuzzMood::Calm;
  engine::Vec2 v2{};
  engine::Vec3 v3{};
  engine::Vec4 v4{};
  engine::Quat q{};
  engine::Color c;
  engine::LayerMask mask;
  engine::Ref<engine::GameObject> go;
  engine::Ref<engine::Transform> t;
  engine::Ref<FuzzProbe> peer;
  std::vector<FuzzRecord> records;
  FuzzRecord record;
  std::vector<std::vector<float>> grid;
  engine::Event<int> onEvent;
  void Hit(int n) { i8 = static_cast<std::int8_t>(n); }
  static void Reflect(engine::Reflector<FuzzProbe>& r) {
    r.Field("b", &FuzzProbe::b).Field("i8", &FuzzProbe::i8).Field("u64", &FuzzProbe::u64);
    r.Field("f", &FuzzProbe::f).Field("d", &FuzzProbe::d).Field("s", &FuzzProbe::s);
    r.Field("mood", &FuzzProbe::mood).Field("v2", &FuzzProbe::v2).Field("v3", &FuzzProbe::v3);
    r.Field("v4", &FuzzProbe::v4).Field("q", &FuzzProbe::q).Field("c", &FuzzProbe::c);
    r.Field("mask", &FuzzProbe::mask).Field("go", &FuzzProbe::go).Field("t", &FuzzProbe::t);
    r.Field("peer", &FuzzProbe::peer).Field("records", &FuzzProbe::records);
    r.Field("record", &FuzzProbe::record).Field("grid", &FuzzProbe::grid);
    r.Field("onEvent", &FuzzProbe::onEvent);
    r.Method("Hit", &FuzzProbe::Hit);
  }
};

}  // namespace

ORCHARD_REGISTER_TYPE(FuzzRecord, "Fuzz::Record")
ORCHARD_REGISTER_TYPE(FuzzProbe, "Fuzz::Probe")

namespace {

engine::Engine& FuzzEngine() {
  static engine::Engine* e = [] {
    engine::Log::SetEnabled(false);
    engine::RegisterEnum<FuzzMood>("FuzzMood",
                                   {{"Calm", FuzzMood::Calm}, {"Busy", FuzzMood::Busy}});
    // Game components save and keep settings: in a folder of the run's own, never the player's.
    char folder[] = "/tmp/orchard-content-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) __builtin_trap();
    engine::Application::SetPersistentDataPath(folder);
    auto* made = new engine::Engine();  // lives for the run: teardown order at exit is moot
    engine::Content::Mount(engine::Application::DefaultContentDir());
    // Templates and materials are objects cached on first use: load every shipped one now, so an
    // input that names them does not change the object count the harness checks.
    const std::filesystem::path root = engine::Application::DefaultContentDir();
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(root / "prefabs", ec)) {
      const std::string name = f.path().filename().string();
      engine::Content::GetPrefab(name.substr(0, name.find('.')));
    }
    for (const auto& f : std::filesystem::directory_iterator(root / "materials", ec)) {
      const std::string name = f.path().filename().string();
      (void)engine::Content::LoadAsset("mat", name.substr(0, name.find('.')));
    }
    return made;
  }();
  return *e;
}

// Game components may load further scenes or keep objects for the whole run: all of them go.
void TearDown(engine::Engine& e) {
  for (const auto& scene : e.scenes()) {
    while (!scene->GetRootGameObjects().empty()) {
      engine::DestroyImmediate(scene->GetRootGameObjects().back());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Engine& e = FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Scene& scene = e.ActiveScene();
  const std::size_t before = engine::detail::gObjects.LiveCount();

  if (auto loaded = engine::Content::LoadSceneText(text, "fuzz.scene.json", scene)) {
    if (auto* probe = engine::GameObject::Find("Probe")) {
      if (auto* p = probe->GetComponent<FuzzProbe>()) p->onEvent.Invoke(1);
    }
    e.Step(1.0 / 60);
    TearDown(e);
  } else if (scene.rootCount() != 0 || loaded.error().message.empty()) {
    __builtin_trap();  // a refused load left objects in the scene or said nothing
  }
  if (auto tpl = engine::Content::LoadPrefabText(text, "fuzz.prefab.json")) {
    engine::DestroyImmediate(tpl.value());
  }
  // A scene load asked for by a component lands in this step: it goes too.
  e.Step(1.0 / 60);
  TearDown(e);
  e.Step(1.0 / 60);
  if (engine::detail::gObjects.LiveCount() != before) __builtin_trap();  // objects left behind
  return 0;
}
