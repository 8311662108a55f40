#pragma once
// What the physics world keeps per collider and per body, and the conversions its parts share.
// Internal to src/platform/physics/.

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/scene/transform.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// records
// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::ShapeStore {
  // Triangle mesh data must outlive the Bullet shapes that point into it (members die in reverse).
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
  std::uint64_t bvhRevision = 0;
  std::unique_ptr<btCollisionShape> shape;
};

struct PhysicsWorld::ColliderRec {
  Collider* collider = nullptr;
  detail::ShapeParams params;
  Vec3 scale{1.f};
  std::uint64_t version = 0;
  /// In queued_, waiting for the next sync.
  bool queued = false;
  /// The shape fields differ from `params` (found by the sync's scan).
  bool edited = false;
  Watch* watch = nullptr;
  std::size_t check = 0;  // in shapes_
  ShapeStore shape;
  /// Standalone: its own object in the world. Null while it is a child of a body's compound.
  std::unique_ptr<btCollisionObject> object;
  std::int32_t body = -1;
  std::int32_t child = -1;
  std::int32_t group = 0;
  /// The live body this collider moves with (on its object or above it), or null.
  Ref<Rigidbody> attached;
};

struct PhysicsWorld::BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<std::int32_t> children;
  std::uint64_t version = 0;
  // The component values last given to Bullet.
  bool kinematic = false;
  bool useGravity = true;
  float mass = 1.f, drag = 0.f, angularDrag = 0.f;
  btVector3 preStepVelocity{0, 0, 0};
  bool writeBack = false;
  btTransform written = btTransform::getIdentity();
};

/// What the sync's scan compares, packed so that the walk over every collider stays short.
struct PhysicsWorld::ShapeCheck {
  const Collider* collider = nullptr;
  detail::ShapeParams params;
};

/// Listens to one transform for the colliders registered on its object.
struct PhysicsWorld::Watch final : Transform::Watcher {
  PhysicsWorld* world = nullptr;
  // A handle, not a pointer: unwatching must not touch a transform already torn down.
  Ref<Transform> transform;
  std::vector<ColliderRec*> colliders;
  std::size_t index = 0;  // in watches_

  void WorldPoseChanged() override {
    for (ColliderRec* r : colliders) world->Queue(*r);
  }
};

namespace physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A root's world scale is its local one; reading that leaves its matrix for whoever needs it. A
// child's is recomputed, which the transform's watch relies on to hear its ancestors' moves.
inline Vec3 WorldScale(const Transform& t) { return t.parent() ? t.lossyScale() : t.localScale(); }
inline Vec3 AbsScale(const Transform& t) { return glm::abs(WorldScale(t)); }

inline bool IsTriggerObject(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace physics_detail
}  // namespace engine
