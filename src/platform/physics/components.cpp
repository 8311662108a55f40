// Colliders, Rigidbody and Physics: the component side, registration for content, and the
// static query front end.

#include "platform/content/type_registry.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colliders
// ---------------------------------------------------------------------------------------------

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }

// Enabling uses Get, but teardown uses Find, which can give null once the world is gone; there is
// then nothing to remove from.
void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveCollider(*this);
}

// Exits are flushed here on destruction only; a plain disable goes through RemoveCollider alone.
void Collider::OnDestroy() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->FlushExits(*this);
}

Collider::~Collider() {
  // Teardown always disables first; this only guards odd paths (a world gone, a loose object).
  if (slot_ >= 0) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveCollider(*this);
  }
}

// A negative slot_ means the collider isn't in the world, so it reports no body even when its
// object has a Rigidbody.
Rigidbody* Collider::attachedRigidbody() const {
  if (slot_ >= 0) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) return w->AttachedBody(*this);
  }
  return nullptr;
}

void Collider::Reflect(Reflector<Collider>& r) {
  r.Field("isTrigger", &Collider::isTrigger);
  r.Field("center", &Collider::center);
}

// Takes a snapshot of the settings that define the shape. ShapeUnchanged compares a fresh snapshot
// with an earlier one, so a setting left out here could change without being noticed there.
detail::ShapeParams BoxCollider::Params() const {
  detail::ShapeParams p;
  p.kind = detail::ShapeKind::Box;
  p.isTrigger = isTrigger;
  p.center = center;
  p.size = size;
  return p;
}

void BoxCollider::Reflect(Reflector<BoxCollider>& r) {
  // Brings in isTrigger and center, which each collider type shares.
  r.Base<Collider>();
  r.Field("size", &BoxCollider::size);
}

detail::ShapeParams SphereCollider::Params() const {
  detail::ShapeParams p;
  p.kind = detail::ShapeKind::Sphere;
  p.isTrigger = isTrigger;
  p.center = center;
  p.radius = radius;
  return p;
}

void SphereCollider::Reflect(Reflector<SphereCollider>& r) {
  r.Base<Collider>();
  r.Field("radius", &SphereCollider::radius);
}

detail::ShapeParams CapsuleCollider::Params() const {
  detail::ShapeParams p;
  p.kind = detail::ShapeKind::Capsule;
  p.isTrigger = isTrigger;
  p.center = center;
  p.radius = radius;
  p.height = height;
  p.direction = direction;
  return p;
}

void CapsuleCollider::Reflect(Reflector<CapsuleCollider>& r) {
  r.Base<Collider>();
  r.Field("radius", &CapsuleCollider::radius);
  r.Field("height", &CapsuleCollider::height);
  r.Field("direction", &CapsuleCollider::direction);
}

// Params carries the revision instead of the vertices, so the increment is what makes a new mesh
// compare as different: a snapshot taken at revision 3 no longer matches once this call makes it
// 4. Both vectors are taken by value and moved in, so a caller can hand over its buffers without a
// copy.
void MeshCollider::SetMesh(std::vector<Vec3> v, std::vector<int> i) {
  vertices = std::move(v);
  indices = std::move(i);
  ++revision_;
}

detail::ShapeParams MeshCollider::Params() const {
  detail::ShapeParams p;
  // Flipping convex changes the kind, so it shows up in the snapshot without a field of its own.
  p.kind = convex ? detail::ShapeKind::ConvexMesh : detail::ShapeKind::TriangleMesh;
  p.isTrigger = isTrigger;
  p.center = center;
  p.meshRevision = revision_;
  return p;
}

void MeshCollider::Reflect(Reflector<MeshCollider>& r) {
  r.Base<Collider>();
  r.Field("convex", &MeshCollider::convex);
  r.Field("vertices", &MeshCollider::vertices);
  r.Field("indices", &MeshCollider::indices);
}

// Tells whether the collider still has the settings recorded in p. The snapshot must have come
// from this same collider, because its kind picks the static_cast and a kind belonging to another
// class would be undefined behaviour.
bool detail::ShapeUnchanged(const Collider& c, const ShapeParams& p) {
  // The kind names the (final) class, as BuildShape relies on for meshes.
  switch (p.kind) {
    case ShapeKind::Box:
      return static_cast<const BoxCollider&>(c).Params() == p;
    case ShapeKind::Sphere:
      return static_cast<const SphereCollider&>(c).Params() == p;
    case ShapeKind::Capsule:
      return static_cast<const CapsuleCollider&>(c).Params() == p;
    // Both mesh kinds lead to one class, so the cast stays right even if convex was flipped after
    // p was taken.
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh:
      return static_cast<const MeshCollider&>(c).Params() == p;
  }
  // A kind not handled above counts as changed.
  return false;
}

// ---------------------------------------------------------------------------------------------
// Rigidbody
// ---------------------------------------------------------------------------------------------

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(*this); }

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveBody(*this);
}

// Covers a body that is still registered when it is destroyed, so the world isn't left pointing at
// it.
Rigidbody::~Rigidbody() {
  if (slot_ >= 0) {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveBody(*this);
  }
}

// While the body is in the world, Bullet holds the current velocity; outside it, velocity_ does.
// The slot decides which one is read, and SetVelocity makes the same choice when writing.
Vec3 Rigidbody::velocity() const {
  if (slot_ >= 0) return FromBt(PhysicsWorld::Get().BulletBody(*this)->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  // Kinematic bodies ignore velocity writes, whether or not they are in the world.
  if (isKinematic) return;
  if (slot_ >= 0) {
    PhysicsWorld::Get().BulletBody(*this)->setLinearVelocity(ToBt(v));
  } else {
    velocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (slot_ >= 0) return FromBt(PhysicsWorld::Get().BulletBody(*this)->getAngularVelocity());
  return angularVelocity_;
}

// Follows the same rules as SetVelocity; Bullet takes the value in radians per second about each
// world axis.
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (isKinematic) return;
  if (slot_ >= 0) {
    PhysicsWorld::Get().BulletBody(*this)->setAngularVelocity(ToBt(w));
  } else {
    angularVelocity_ = w;
  }
}

// Force and Acceleration are handed to Bullet to act over a step, while Impulse and VelocityChange
// alter the velocity at once. With mass 2 and v = (0, 10, 0), Force accelerates by 5, Acceleration
// applies a force of 20 and so accelerates by 10, Impulse adds 5 to the y velocity and
// VelocityChange adds 10.
void Rigidbody::AddForce(const Vec3& v, ForceMode mode) {
  if (isKinematic) return;
  // The floor keeps the impulse division finite when mass is zero or negative: an impulse of 1 on
  // mass 0 then adds 1,000,000 to the velocity.
  const float m = std::max(mass, 1e-6f);
  btRigidBody* body = slot_ >= 0 ? PhysicsWorld::Get().BulletBody(*this) : nullptr;
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration:
      // Forces act during a step; a body outside the world has none to act in.
      if (body) body->applyCentralForce(ToBt(mode == ForceMode::Force ? v : v * m));
      break;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      const Vec3 dv = mode == ForceMode::Impulse ? v / m : v;
      // Going through the accessors lets this work outside the world too, where the sum is kept in
      // velocity_.
      SetVelocity(velocity() + dv);
      break;
    }
  }
}

// Only stores the target; nothing moves during the call, and a second call replaces the first.
// Rotation is stored separately, so either can be set alone.
void Rigidbody::MovePosition(const Vec3& position) { movePosition_ = position; }
void Rigidbody::MoveRotation(const Quat& rotation) { moveRotation_ = rotation; }

// Lists the settings only; velocities and pending move targets are run-time state and stay out.
void Rigidbody::Reflect(Reflector<Rigidbody>& r) {
  r.Field("mass", &Rigidbody::mass);
  r.Field("drag", &Rigidbody::drag);
  r.Field("angularDrag", &Rigidbody::angularDrag);
  r.Field("useGravity", &Rigidbody::useGravity);
  r.Field("isKinematic", &Rigidbody::isKinematic);
}

// ---------------------------------------------------------------------------------------------
// Physics
// ---------------------------------------------------------------------------------------------

Vec3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(const Vec3& g) { PhysicsWorld::Get().SetGravity(g); }
void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance, LayerMask layerMask,
                                           QueryTriggers triggers) {
  PhysicsWorld& w = PhysicsWorld::Get();
  // The sync must come before the query, or the ray could test colliders where they were before
  // their latest moves. The other queries below keep the same order.
  w.SyncFresh();
  return w.Raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance, LayerMask layerMask,
                                            QueryTriggers triggers) {
  PhysicsWorld& w = PhysicsWorld::Get();
  w.SyncFresh();
  return w.RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::optional<RaycastHit> Physics::SphereCast(const Vec3& origin, float radius,
                                              const Vec3& direction, float maxDistance,
                                              LayerMask layerMask, QueryTriggers triggers) {
  PhysicsWorld& w = PhysicsWorld::Get();
  w.SyncFresh();
  return w.SphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
}

// The results are Refs, which read as null once their collider is destroyed, so check them again
// if they are kept beyond the call.
std::vector<Ref<Collider>> Physics::OverlapSphere(const Vec3& center, float radius,
                                                  LayerMask layerMask, QueryTriggers triggers) {
  PhysicsWorld& w = PhysicsWorld::Get();
  w.SyncFresh();
  return w.OverlapSphere(center, radius, layerMask, triggers);
}

}  // namespace engine

// These stand outside the namespace, hence the qualified names. The strings are the names content
// knows the types by, so changing one affects content that uses it.
ORCHARD_REGISTER_TYPE(engine::Collider, "Collider")
ORCHARD_REGISTER_TYPE(engine::BoxCollider, "BoxCollider")
ORCHARD_REGISTER_TYPE(engine::SphereCollider, "SphereCollider")
ORCHARD_REGISTER_TYPE(engine::CapsuleCollider, "CapsuleCollider")
ORCHARD_REGISTER_TYPE(engine::MeshCollider, "MeshCollider")
ORCHARD_REGISTER_TYPE(engine::Rigidbody, "Rigidbody")
