// Scene queries on the Bullet world: rays, sphere sweeps, sphere overlaps.

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// Bullet loses precision on very long rays; nothing in a scene is farther than this.
constexpr float kMaxQueryDistance = 1e5f;
// A sweep hit this close to the start may be a collider the sphere starts in; those are checked.
constexpr float kStartSlop = 0.01f;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The segment handed to Bullet. length keeps the clamped distance, because Bullet reports hits as
// a fraction of from..to and the callers multiply that fraction by it.
struct Ray {
  btVector3 from, to;
  float length = 0.f;
};

// direction need not be unit length. The negated comparisons also reject NaN, and an infinite
// maxDistance is clamped. Direction (0, 0, 2) with maxDistance 10 gives a segment 10 long along
// +z, so a hit fraction of 0.25 means a distance of 2.5.
std::optional<Ray> MakeRay(const Vec3& origin, const Vec3& direction, float maxDistance) {
  const float len = glm::length(direction);
  if (!(len > 0.f) || !(maxDistance > 0.f)) return std::nullopt;
  const float distance = std::min(maxDistance, kMaxQueryDistance);
  const Vec3 dir = direction / len;
  return Ray{ToBt(origin), ToBt(origin + dir * distance), distance};
}

// Bullet may report a normal in the object's own space; only the rotation is applied to it, as a
// direction has no position. A zero normal is returned as it is, which avoids dividing by zero.
btVector3 WorldNormal(const btCollisionObject* o, const btVector3& n, bool inWorldSpace) {
  btVector3 w = inWorldSpace ? n : o->getWorldTransform().getBasis() * n;
  const btScalar len = w.length();
  return len > 0 ? w / len : w;
}

// For a compound, Bullet puts the child's index in the triangle field. A shape without parts comes
// with no info and gives -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
  return info ? info->m_triangleIndex : -1;
}

// distance is passed in rather than derived from point: for a sphere sweep, the contact point is
// not where the centre stopped.
RaycastHit MakeHit(const PhysicsWorld& world, Collider& c, const btVector3& point,
                   const btVector3& normal, float distance) {
  RaycastHit hit;
  hit.point = FromBt(point);
  hit.normal = FromBt(normal);
  hit.distance = distance;
  hit.collider = Ref<Collider>(c);
  hit.gameObject = Ref<GameObject>(c.gameObject());
  hit.rigidbody = Ref<Rigidbody>(world.AttachedBody(c));
  return hit;
}

/// Filters candidates by layer mask and trigger setting before any narrow phase runs.
template <class Base>
class Filtered : public Base {
 public:
  Filtered(const PhysicsWorld& world, LayerMask mask, QueryTriggers triggers)
      : world_(world), mask_(mask), triggers_(triggers == QueryTriggers::Collide) {}
  // The base class's group and mask test runs first. In a collision world the proxy's client
  // object is the btCollisionObject itself, which the cast relies on.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Base::needsCollision(proxy)) return false;
    return world_.Visible(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                          triggers_);
  }

 protected:
  const PhysicsWorld& world_;
  LayerMask mask_;
  bool triggers_;
};

class ClosestRay final : public Filtered<btCollisionWorld::RayResultCallback> {
 public:
  using Filtered::Filtered;
  // Storing the fraction shortens the ray, so Bullet reports a later hit only if it is nearer and
  // the last one stored is the closest. hasHit() depends on m_collisionObject being set here.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    child = ChildIndex(r.m_localShapeInfo);
    normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, inWorldSpace);
    return r.m_hitFraction;
  }
  int child = -1;
  btVector3 normal{0, 0, 0};
};

class AllRays final : public Filtered<btCollisionWorld::RayResultCallback> {
 public:
  // Holds a raw Bullet pointer, so it must be resolved before the world changes; RaycastAll does
  // that before it returns.
  struct Hit {
    const btCollisionObject* object;
    int child;
    btScalar fraction;
    btVector3 normal;
  };
  using Filtered::Filtered;
  // m_closestHitFraction is left at its initial value, so no hit hides a farther one. Hits arrive
  // in Bullet's traversal order, and one body can appear several times through its children.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    hits.push_back({r.m_collisionObject, ChildIndex(r.m_localShapeInfo), r.m_hitFraction,
                    WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, inWorldSpace)});
    return m_closestHitFraction;  // keep going: every hit counts
  }
  std::vector<Hit> hits;
};

/// Contact points of a probe (not in the world) against the world or one object.
class ProbeContacts final : public Filtered<btCollisionWorld::ContactResultCallback> {
 public:
  ProbeContacts(const PhysicsWorld& world, LayerMask mask, QueryTriggers triggers,
                const btCollisionObject& probe)
      : Filtered(world, mask, triggers), probe_(probe) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points that are close but still apart. Only touching (0) or penetrating
    // (negative) points count as overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may put the probe on either side of the pair, so the other object and its child index
    // are chosen by comparing with probe_.
    const bool probeFirst = w0->getCollisionObject() == &probe_;
    const btCollisionObject* other =
        probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    if (Collider* c = world_.Resolve(other, probeFirst ? i1 : i0)) {
      // One collider can yield several contact points but is listed once.
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
    return 0;
  }
  std::vector<Collider*> found;

 private:
  const btCollisionObject& probe_;
};

class ClosestSweep final : public Filtered<btCollisionWorld::ConvexResultCallback> {
 public:
  ClosestSweep(PhysicsWorld& world, LayerMask mask, QueryTriggers triggers, float length,
               const btCollisionObject& startProbe)
      : Filtered(world, mask, triggers),
        length_(length),
        probe_(startProbe),
        bullet_(world.bullet()) {}
  // A hit near the start on a collider the sphere already overlaps is skipped, and returning the
  // unchanged fraction lets hits behind it still be reported. With a length of 10, fraction 0.0005
  // is 0.005 from the start and gets the overlap check, while 0.002 is 0.02 away and is accepted
  // directly.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorldSpace) override {
    const int child = ChildIndex(r.m_localShapeInfo);
    if (r.m_hitFraction * length_ <= kStartSlop && StartsInside(r.m_hitCollisionObject, child)) {
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    this->child = child;
    // Despite the field's name, Bullet gives a sweep's hit point in world space, so only the
    // normal may need rotating.
    point = r.m_hitPointLocal;
    normal = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, inWorldSpace);
    return r.m_hitFraction;
  }
  const btCollisionObject* object = nullptr;
  int child = -1;
  btVector3 point{0, 0, 0}, normal{0, 0, 0};

 private:
  // The target has already passed the sweep's own filter, so the probe uses the widest one. The
  // answer concerns the child that was hit: overlapping another child of the same body does not
  // count.
  bool StartsInside(const btCollisionObject* target, int child) const {
    ProbeContacts contacts(world_, LayerMask::Everything(), QueryTriggers::Collide, probe_);
    bullet_.contactPairTest(const_cast<btCollisionObject*>(&probe_),
                            const_cast<btCollisionObject*>(target), contacts);
    const Collider* hit = world_.Resolve(target, child);
    return std::find(contacts.found.begin(), contacts.found.end(), hit) != contacts.found.end();
  }
  float length_;
  const btCollisionObject& probe_;
  btDiscreteDynamicsWorld& bullet_;
};

}  // namespace

// Returns nothing for an unusable ray, for no hit, or when the hit object resolves to no collider.
std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
  const std::optional<Ray> ray = MakeRay(origin, direction, maxDistance);
  if (!ray) return std::nullopt;
  ClosestRay cb(*this, mask, triggers);
  world_->rayTest(ray->from, ray->to, cb);
  if (!cb.hasHit()) return std::nullopt;
  Collider* c = Resolve(cb.m_collisionObject, cb.child);
  if (!c) return std::nullopt;
  const btScalar f = cb.m_closestHitFraction;
  // A ray result carries no hit point, so it is interpolated along the segment. With length 20 and
  // f 0.25 the distance is 5.
  return MakeHit(*this, *c, ray->from.lerp(ray->to, f), cb.normal, f * ray->length);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  const std::optional<Ray> ray = MakeRay(origin, direction, maxDistance);
  if (!ray) return out;
  AllRays cb(*this, mask, triggers);
  world_->rayTest(ray->from, ray->to, cb);
  out.reserve(cb.hits.size());
  for (const AllRays::Hit& h : cb.hits) {
    if (Collider* c = Resolve(h.object, h.child)) {
      out.push_back(MakeHit(*this, *c, ray->from.lerp(ray->to, h.fraction), h.normal,
                            h.fraction * ray->length));
    }
  }
  // Bullet's order is not by distance. Hits at equal distance keep the order in which they were
  // reported.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return out;
}

// The returned distance is how far the sphere's centre travels before touching. A sphere of radius
// 1 cast straight at a wall 5 away reports a distance of about 4, with the point on the wall.
std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vec3& origin, float radius,
                                                   const Vec3& direction, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) {
  const std::optional<Ray> ray = MakeRay(origin, direction, maxDistance);
  if (!ray || !(radius > 0.f)) return std::nullopt;
  btSphereShape sphere(radius);
  // The probe is never added to the world. It stands at the start of the sweep so the callback can
  // test what the sphere overlaps there, and it must outlive cb, which keeps a reference to it.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ray->from));
  ClosestSweep cb(*this, mask, triggers, ray->length, probe);
  const btTransform from(btQuaternion::getIdentity(), ray->from);
  const btTransform to(btQuaternion::getIdentity(), ray->to);
  world_->convexSweepTest(&sphere, from, to, cb);
  // object is set only for an accepted hit, so a sweep that met nothing but colliders it started
  // in ends here.
  if (!cb.object) return std::nullopt;
  Collider* c = Resolve(cb.object, cb.child);
  if (!c) return std::nullopt;
  return MakeHit(*this, *c, cb.point, cb.normal, cb.m_closestHitFraction * ray->length);
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                                       LayerMask mask, QueryTriggers triggers) {
  std::vector<Ref<Collider>> out;
  if (!(radius > 0.f)) return out;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  ProbeContacts cb(*this, mask, triggers, probe);
  // The probe is tested against the world in place, without a simulation step. The result keeps
  // the order in which Bullet found the colliders, not one by distance.
  world_->contactTest(&probe, cb);
  out.reserve(cb.found.size());
  for (Collider* c : cb.found) out.emplace_back(c);
  return out;
}

}  // namespace engine
