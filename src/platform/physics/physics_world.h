#pragma once
// Private to the physics facility (and its benchmark): the Bullet adapter behind physics.h.
//
// Every Bullet object carries ids, never pointers: user index = collider slot (standalone
// colliders), user index 2 = body slot (rigid bodies), user index 3 = contact group (colliders of
// one object, or of one body and the objects below it, never touch each other). Contacts are
// gathered after the step into plain lists of Refs and dispatched from copies, so hooks may
// enable, disable or destroy anything.
//
// The transform of every registered collider is watched: its moves (a parent's and re-parenting
// included) queue that transform's colliders, so a sync places only those. Shape fields are plain
// members and are still compared for every collider.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"

namespace engine {

namespace detail {
/// Params() == p, without the virtual call: the sync asks this of every collider each step.
bool ShapeUnchanged(const Collider& c, const ShapeParams& p);
}  // namespace detail

class PhysicsWorld final : public EngineSystem {
 public:
  static constexpr int kOrder = 100;

  PhysicsWorld();
  ~PhysicsWorld() override;

  static PhysicsWorld& Get() { return Engine::Current().System<PhysicsWorld>(); }
  static PhysicsWorld* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<PhysicsWorld>() : nullptr;
  }

  void FixedStep() override;

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  /// Sends the pending exits of a collider being torn down to the sides that survive it.
  void FlushExits(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  btRigidBody* BulletBody(const Rigidbody& rb) const;
  Rigidbody* AttachedBody(const Collider& c) const;

  void SyncTransforms();
  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& g);

  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    LayerMask mask, QueryTriggers triggers);
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     LayerMask mask, QueryTriggers triggers);
  std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                       float maxDistance, LayerMask mask, QueryTriggers triggers);
  std::vector<Ref<Collider>> OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                           QueryTriggers triggers);
  /// Colliders enabled since the last sync take the fields set right after AddComponent.
  void SyncFresh() {
    if (!fresh_.empty()) SyncFreshSlow();
  }

  /// The Bullet world, for the benchmark's bare baselines.
  btDiscreteDynamicsWorld& bullet() { return *world_; }

  // Internal records (public so the query callbacks in the .cpp files can read them).
  struct ShapeStore;
  struct ColliderRec;
  struct BodyRec;
  struct Watch;
  struct ShapeCheck;
  /// The collider a Bullet hit names: `child` is the compound child index for bodies.
  Collider* Resolve(const btCollisionObject* object, int child) const;
  /// Whether a query with this mask and trigger setting sees the object.
  bool Visible(const btCollisionObject* object, LayerMask mask, bool triggers) const;

 private:
  struct TriggerPair {
    std::int64_t idA = 0, idB = 0;
    Ref<Collider> a, b;
  };
  struct ContactEvent {
    TriggerPair pair;
    Vec3 point{0.f};
    Vec3 normalOnB{0.f};
    Vec3 relativeVelocity{0.f};  // velocity of A minus velocity of B
  };
  enum class TriggerHook { Enter, Stay, Exit };

  // Registration.
  void Link(ColliderRec& r);
  void Unlink(ColliderRec& r);
  void BuildShape(ColliderRec& r, bool forBody);
  void CreateStandalone(ColliderRec& r);
  void PlaceStandalone(ColliderRec& r);
  void RebuildBody(BodyRec& b);
  void ApplyBodyMode(BodyRec& b);
  void RegroupBelow(GameObject& go);
  struct Group {
    int id = 0;
    Rigidbody* body = nullptr;
  };
  Group GroupFor(const Collider& c) const;
  Rigidbody* LiveBodyOn(const GameObject& go) const;
  void WatchTransform(ColliderRec& r);
  void Unwatch(ColliderRec& r);
  void Queue(ColliderRec& r);

  // The step.
  void SyncCollider(ColliderRec& r, bool edited);
  void SyncFreshSlow();
  void SyncBody(BodyRec& b);
  void WriteBack();
  void Gather();
  void Dispatch();
  void SendTrigger(const TriggerPair& pair, TriggerHook hook);
  void SendCollision(const ContactEvent& e);

  Vec3 gravity_{0.f, -9.81f, 0.f};
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<std::unique_ptr<ColliderRec>> colliders_;
  std::vector<std::int32_t> freeColliders_;
  std::vector<Ref<Collider>> fresh_;
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  std::vector<std::int32_t> freeBodies_;
  std::vector<std::unique_ptr<Watch>> watches_;
  // One per registered collider, in no particular order.
  std::vector<ShapeCheck> shapes_;
  // Slots of colliders to sync; may hold repeats and slots freed since (their flag decides).
  std::vector<std::int32_t> queued_;
  std::vector<std::int32_t> syncing_;

  // Contact state between steps, sorted by (idA, idB).
  std::vector<TriggerPair> triggers_;
  std::vector<TriggerPair> collisions_;
  std::vector<TriggerPair> pendingExits_;
  // This step's messages.
  std::vector<TriggerPair> enters_, stays_, exits_;
  std::vector<ContactEvent> collisionEnters_;
};

}  // namespace engine
