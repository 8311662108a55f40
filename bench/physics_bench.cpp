// Physics costs: 1000 rays and 1000 sphere sweeps per frame, and the per-step transform sync, in a
// scene of 500 static colliders and 50 moving ones. Each engine figure is set against Bullet's
// bare call on the same world in this same run (goal: at most 1.10x).

#include <benchmark/benchmark.h>

#include "bench_report.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

namespace {

using engine::Vec3;

constexpr int kStatic = 500;
constexpr int kMoving = 50;
constexpr int kQueries = 1000;
constexpr float kRange = 50.f;
constexpr float kQueryLength = 40.f;
constexpr float kSweepRadius = 0.3f;
// The engine's rule: a sweep hit this close to the start may be a collider the sphere starts in.
constexpr float kStartSlop = 0.01f;

struct Query {
  Vec3 origin, direction;
};

/// One engine and scene for the whole run, built on first use.
struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::Transform*> movers;
  // Stand-ins for the movers with nothing attached: the bare loop moves these, so that it pays
  // for the moves but not for the engine's watch on the movers.
  std::vector<engine::Transform*> plain;
  std::vector<btCollisionObject*> moverObjects;
  std::vector<Query> queries;
  int tick = 0;

  Scene() : engine(std::make_unique<engine::Engine>()) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-kRange, kRange), unit(-1.f, 1.f), size(0.5f, 3.f);
    for (int i = 0; i < kStatic + kMoving; ++i) {
      // Appending (not operator+) sidesteps a g++ 12 -Wrestrict false positive at -O3.
      std::string name("c");
      name += std::to_string(i);
      engine::GameObject* go = engine::GameObject::Create(name);
      go->layer = i % 4;
      go->transform()->SetPosition({pos(rng), pos(rng) * 0.2f, pos(rng)});
      if (i % 2 == 0) {
        go->AddComponent<engine::BoxCollider>()->size = {size(rng), size(rng), size(rng)};
      } else {
        go->AddComponent<engine::SphereCollider>()->radius = size(rng) * 0.5f;
      }
      if (i >= kStatic) movers.push_back(go->transform());
    }
    for (engine::Transform* t : movers) {
      engine::GameObject* stand = engine::GameObject::Create("plain");
      stand->transform()->SetPosition(t->position());
      plain.push_back(stand->transform());
    }
    engine->Step(0.02);  // registers every field set above
    engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
    btCollisionObjectArray& all = world.bullet().getCollisionObjectArray();
    for (engine::Transform* t : movers) {
      for (int i = 0; i < all.size(); ++i) {
        const engine::Collider* c = world.Resolve(all[i], -1);
        if (c && c->transform() == t) moverObjects.push_back(all[i]);
      }
    }
    for (int i = 0; i < kQueries; ++i) {
      Vec3 d{unit(rng), unit(rng) * 0.3f, unit(rng)};
      if (glm::length(d) < 1e-3f) d = {1, 0, 0};
      queries.push_back({{pos(rng), pos(rng) * 0.2f, pos(rng)}, glm::normalize(d)});
    }
  }

  void Move(const std::vector<engine::Transform*>& which) {
    ++tick;
    const float dx = (tick % 2 == 0) ? 0.05f : -0.05f;
    for (engine::Transform* t : which) t->SetPosition(t->position() + Vec3(dx, 0, 0));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }

void SetRate(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kQueries);
}

void BM_EngineRaycast(benchmark::State& state) {
  Scene& s = TheScene();
  int hits = 0;
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      auto hit = engine::Physics::Raycast(q.origin, q.direction, kQueryLength);
      hits += hit ? 1 : 0;
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
  SetRate(state);
}

void BM_BulletRaycast(benchmark::State& state) {
  Scene& s = TheScene();
  btDiscreteDynamicsWorld& world = engine::PhysicsWorld::Get().bullet();
  int hits = 0;
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      const btVector3 from = ToBt(q.origin), to = ToBt(q.origin + q.direction * kQueryLength);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
      benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
  }
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
  SetRate(state);
}

void BM_EngineSphereCast(benchmark::State& state) {
  Scene& s = TheScene();
  int hits = 0;
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      auto hit = engine::Physics::SphereCast(q.origin, kSweepRadius, q.direction, kQueryLength);
      hits += hit ? 1 : 0;
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
  SetRate(state);
}

// Bare Bullet doing the engine's work: the closest sweep hit, skipping a collider the sphere
// already starts in (checked, as the engine does, only for hits at the very start of the sweep).
class SkipStartOverlaps final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SkipStartOverlaps(const btVector3& from, const btVector3& to, float length,
                    btCollisionObject& probe, btCollisionWorld& world)
      : ClosestConvexResultCallback(from, to), length_(length), probe_(probe), world_(world) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorldSpace) override {
    if (r.m_hitFraction * length_ <= kStartSlop && Overlaps(r.m_hitCollisionObject)) {
      return m_closestHitFraction;
    }
    return ClosestConvexResultCallback::addSingleResult(r, inWorldSpace);
  }

 private:
  struct AnyContact final : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= 0) touching = true;
      return 0;
    }
    bool touching = false;
  };
  bool Overlaps(const btCollisionObject* target) {
    AnyContact contact;
    world_.contactPairTest(&probe_, const_cast<btCollisionObject*>(target), contact);
    return contact.touching;
  }
  float length_;
  btCollisionObject& probe_;
  btCollisionWorld& world_;
};

void BM_BulletSphereCast(benchmark::State& state) {
  Scene& s = TheScene();
  btDiscreteDynamicsWorld& world = engine::PhysicsWorld::Get().bullet();
  btSphereShape sphere(kSweepRadius);
  int hits = 0;
  for (auto _ : state) {
    for (const Query& q : s.queries) {
      const btVector3 from = ToBt(q.origin), to = ToBt(q.origin + q.direction * kQueryLength);
      btCollisionObject probe;
      probe.setCollisionShape(&sphere);
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
      SkipStartOverlaps cb(from, to, kQueryLength, probe, world);
      world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), cb);
      hits += cb.hasHit() ? 1 : 0;
      benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
  }
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
  SetRate(state);
}

// The moves themselves are in both, so the difference is the engine's bookkeeping (the queue its
// transform watch fills, the comparison of every collider's shape fields) against updating
// exactly the 50 known movers.
void BM_EngineSync(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.Move(s.movers);
    engine::Physics::SyncTransforms();
  }
}

void BM_BulletSync(benchmark::State& state) {
  Scene& s = TheScene();
  btDiscreteDynamicsWorld& world = engine::PhysicsWorld::Get().bullet();
  for (auto _ : state) {
    s.Move(s.plain);
    for (std::size_t i = 0; i < s.plain.size(); ++i) {
      const engine::Transform& t = *s.plain[i];
      const engine::Quat q = t.rotation();
      btCollisionObject* o = s.moverObjects[i];
      o->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(t.position())));
      world.updateSingleAabb(o);
    }
  }
}

// Nothing moved: what the colliders that stay put cost a step (their shape fields are compared).
void BM_EngineSyncIdle(benchmark::State& state) {
  TheScene();
  for (auto _ : state) engine::Physics::SyncTransforms();
}

BENCHMARK(BM_EngineRaycast);
BENCHMARK(BM_BulletRaycast);
BENCHMARK(BM_EngineSphereCast);
BENCHMARK(BM_BulletSphereCast);
BENCHMARK(BM_EngineSync);
BENCHMARK(BM_BulletSync);
BENCHMARK(BM_EngineSyncIdle);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

void PrintSummary(const CapturingReporter& rep) {
  auto get = [&](const char* name) { return rep.NsOf(name, 0.0); };
  std::printf("\nSummary (%d static + %d moving colliders)\n", kStatic, kMoving);
  std::printf("%-24s %14s %14s %8s\n", "", "engine", "bare Bullet", "ratio");
  auto line = [&](const char* label, const char* a, const char* b, double per, const char* unit) {
    const double x = get(a), y = get(b);
    if (x <= 0 || y <= 0) return;
    std::printf("%-24s %11.1f %s %11.1f %s %7.2fx\n", label, x / per, unit, y / per, unit, x / y);
  };
  line("raycast", "BM_EngineRaycast", "BM_BulletRaycast", kQueries, "ns");
  // Equal work means equal answers: the hit counts of each pair must agree.
  auto hits = [&](const char* name) {
    const auto it = rep.results.find(name);
    if (it == rep.results.end()) return -1.0;
    const auto c = it->second.counters.find("hits");
    return c == it->second.counters.end() ? -1.0 : c->second;
  };
  line("sphere cast", "BM_EngineSphereCast", "BM_BulletSphereCast", kQueries, "ns");
  line("transform sync (step)", "BM_EngineSync", "BM_BulletSync", 1, "ns");
  std::printf("hits per %d queries: raycast %.0f / %.0f, sphere cast %.0f / %.0f (engine / bare)\n",
              kQueries, hits("BM_EngineRaycast"), hits("BM_BulletRaycast"),
              hits("BM_EngineSphereCast"), hits("BM_BulletSphereCast"));
  if (const double idle = get("BM_EngineSyncIdle"); idle > 0) {
    std::printf("%-24s %11.1f ns   (nothing moved)\n", "idle sync (step)", idle);
  }
  std::printf("(raycast and sphere cast per query; sync per step with %d movers; goal <= 1.10x)\n",
              kMoving);
}

}  // namespace

// The pairs run as interleaved repetitions in random order, so a load swing on the machine hits
// both sides of a ratio alike; the summary uses each benchmark's median.
int main(int argc, char** argv) {
  return bench::RunWithSummary(argc, argv, PrintSummary, false, bench::Interleave{10});
}
