#pragma once
// Shared helpers for the physics tests: objects with colliders, one physics step per call.

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/world.h"

namespace engine::testing {

/// Exactly one physics step (the fixed step is 0.02 s of game time).
inline constexpr double kPhysicsStep = 0.02;

class PhysicsTest : public WorldTest {
 protected:
  template <class C>
  C* Make(const std::string& name, const Vec3& position, int layer = 0) {
    GameObject* go = world.Create(name);
    go->layer = layer;
    go->transform()->SetPosition(position);
    return go->AddComponent<C>();
  }
  void Steps(int n = 1) {
    for (int i = 0; i < n; ++i) world.Step(kPhysicsStep);
  }
};

/// Writes every contact message it receives as "<hook> <other object's name>".
class Recorder : public Behaviour {
 public:
  void OnTriggerEnter(Collider& c) override { Add("enter", c); }
  void OnTriggerStay(Collider& c) override { Add("stay", c); }
  void OnTriggerExit(Collider& c) override { Add("exit", c); }
  void OnCollisionEnter(Collision& c) override {
    log.push_back("collide " + c.gameObject->name);
    collisions.push_back(c);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  std::vector<std::string> log;
  std::vector<Collision> collisions;

 private:
  void Add(const char* hook, Collider& c) {
    log.push_back(std::string(hook) + " " + c.gameObject()->name);
  }
};

}  // namespace engine::testing
