// The Bullet adapter. Sections:
//   records        what the world keeps per collider and per body
//   world          construction, the broadphase filter
//   registration   colliders and bodies entering and leaving the world
//   shapes         Bullet shapes from collider parameters and lossy scale
//   step           transform sync, the Bullet step, pose write-back
//   contacts       gathering trigger and collision pairs, dispatching messages

#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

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

namespace {

constexpr int kStandaloneFlags = btCollisionObject::CF_STATIC_OBJECT;
// Contacts closer than this count as touching (Bullet keeps points up to its breaking threshold).
constexpr float kTouchDistance = 0.01f;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A root's world scale is its local one; reading that leaves its matrix for whoever needs it. A
// child's is recomputed, which the transform's watch relies on to hear its ancestors' moves.
Vec3 WorldScale(const Transform& t) { return t.parent() ? t.lossyScale() : t.localScale(); }
Vec3 AbsScale(const Transform& t) { return glm::abs(WorldScale(t)); }

// Bullet damps by (1 - d)^dt; the engine's drag divides by (1 + drag * dt) per step.
btScalar DampingFor(float drag) {
  if (drag <= 0.f) return 0;
  const double dt = Time::fixedDeltaTime;
  const double d = 1.0 - std::pow(1.0 + drag * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(d, 0.0, 1.0));
}

bool IsTriggerObject(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

/// Pairs worth a narrow phase: a trigger or a dynamic body is involved, and the two are not parts
/// of one object or body.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
    if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (a->getUserIndex3() == b->getUserIndex3()) return false;
    return IsTriggerObject(a) || IsTriggerObject(b) || !a->isStaticOrKinematicObject() ||
           !b->isStaticOrKinematicObject();
  }
};

bool PairLess(std::int64_t a0, std::int64_t b0, std::int64_t a1, std::int64_t b1) {
  return a0 != a1 ? a0 < a1 : b0 < b1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// world
// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter_(std::make_unique<PairFilter>()) {
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), config_.get());
  world_->setGravity(ToBt(gravity_));
  // Static colliders sleep and are refreshed only when their transform moves.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& w : watches_) {
    if (Transform* t = w->transform.Get()) t->SetWatcher(nullptr);
  }
  // Components normally leave first; whatever remains is detached without touching them.
  for (auto& b : bodies_) {
    if (b && b->body) world_->removeRigidBody(b->body.get());
    if (b && b->rb) b->rb->slot_ = -1;
  }
  for (auto& r : colliders_) {
    if (r && r->object) world_->removeCollisionObject(r->object.get());
    if (r && r->collider) r->collider->slot_ = -1;
  }
  world_.reset();
}

void PhysicsWorld::SetGravity(const Vec3& g) {
  gravity_ = g;
  world_->setGravity(ToBt(g));
  for (auto& b : bodies_) {
    if (b) ApplyBodyMode(*b);
  }
}

btRigidBody* PhysicsWorld::BulletBody(const Rigidbody& rb) const {
  if (rb.slot_ < 0) return nullptr;
  return bodies_[static_cast<std::size_t>(rb.slot_)]->body.get();
}

Collider* PhysicsWorld::Resolve(const btCollisionObject* object, int child) const {
  const int slot = object->getUserIndex();
  if (slot >= 0) return colliders_[static_cast<std::size_t>(slot)]->collider;
  const int bodySlot = object->getUserIndex2();
  if (bodySlot < 0) return nullptr;
  const BodyRec& b = *bodies_[static_cast<std::size_t>(bodySlot)];
  if (b.children.empty()) return nullptr;
  // A compound of one child reports whatever index its shape gives; there is only one answer.
  if (b.children.size() == 1) child = 0;
  if (child < 0 || static_cast<std::size_t>(child) >= b.children.size()) return nullptr;
  return colliders_[static_cast<std::size_t>(b.children[static_cast<std::size_t>(child)])]
      ->collider;
}

bool PhysicsWorld::Visible(const btCollisionObject* object, LayerMask mask, bool triggers) const {
  if (!triggers && IsTriggerObject(object)) return false;
  const int slot = object->getUserIndex();
  const Component* owner = nullptr;
  if (slot >= 0) {
    owner = colliders_[static_cast<std::size_t>(slot)]->collider;
  } else if (object->getUserIndex2() >= 0) {
    owner = bodies_[static_cast<std::size_t>(object->getUserIndex2())]->rb;
  }
  return owner && mask.Contains(owner->gameObject()->layer);
}

// ---------------------------------------------------------------------------------------------
// registration
// ---------------------------------------------------------------------------------------------

Rigidbody* PhysicsWorld::LiveBodyOn(const GameObject& go) const {
  for (Component* c : go.components()) {
    if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->slot_ >= 0) return rb;
  }
  return nullptr;
}

PhysicsWorld::Group PhysicsWorld::GroupFor(const Collider& c) const {
  // Colliders below a body move with it and must not collide with it.
  Group g;
  const GameObject* owner = c.gameObject();
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    if (Rigidbody* rb = LiveBodyOn(*t->gameObject())) {
      owner = t->gameObject();
      g.body = rb;
      break;
    }
  }
  g.id = static_cast<int>(owner->GetInstanceID() & 0x7fffffff);
  return g;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
  if (c.slot_ < 0) return nullptr;
  Rigidbody* rb = colliders_[static_cast<std::size_t>(c.slot_)]->attached.Get();
  return rb && rb->slot_ >= 0 ? rb : nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.slot_ >= 0) return;
  std::int32_t slot;
  if (!freeColliders_.empty()) {
    slot = freeColliders_.back();
    freeColliders_.pop_back();
  } else {
    slot = static_cast<std::int32_t>(colliders_.size());
    colliders_.emplace_back();
  }
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = &c;
  rec->params = c.Params();
  rec->scale = AbsScale(*c.transform());
  rec->version = c.transform()->version();
  rec->check = shapes_.size();
  shapes_.push_back({&c, rec->params});
  c.slot_ = slot;
  ColliderRec& r = *rec;
  colliders_[static_cast<std::size_t>(slot)] = std::move(rec);
  Link(r);
  WatchTransform(r);
  fresh_.emplace_back(c);
}

void PhysicsWorld::WatchTransform(ColliderRec& r) {
  Transform& t = *r.collider->transform();
  auto* w = static_cast<Watch*>(t.watcher());
  if (!w) {
    auto owned = std::make_unique<Watch>();
    w = owned.get();
    w->world = this;
    w->transform = Ref<Transform>(t);
    w->index = watches_.size();
    watches_.push_back(std::move(owned));
    t.SetWatcher(w);
  }
  w->colliders.push_back(&r);
  r.watch = w;
}

void PhysicsWorld::Unwatch(ColliderRec& r) {
  Watch* w = r.watch;
  r.watch = nullptr;
  std::erase(w->colliders, &r);
  if (!w->colliders.empty()) return;
  if (Transform* t = w->transform.Get()) t->SetWatcher(nullptr);
  const std::size_t i = w->index;
  if (i + 1 != watches_.size()) {
    watches_[i] = std::move(watches_.back());
    watches_[i]->index = i;
  }
  watches_.pop_back();
}

void PhysicsWorld::Queue(ColliderRec& r) {
  if (r.queued) return;
  r.queued = true;
  queued_.push_back(r.collider->slot_);
}

void PhysicsWorld::SyncFreshSlow() {
  const std::vector<Ref<Collider>> fresh = std::move(fresh_);
  fresh_.clear();
  for (const Ref<Collider>& ref : fresh) {
    if (Collider* c = ref.Get(); c && c->slot_ >= 0) {
      ColliderRec& r = *colliders_[static_cast<std::size_t>(c->slot_)];
      SyncCollider(r, !(c->Params() == r.params));
    }
  }
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.slot_ < 0) return;
  const std::int64_t id = c.GetInstanceID();
  auto involves = [id](const TriggerPair& p) { return p.idA == id || p.idB == id; };
  for (const TriggerPair& p : triggers_) {
    if (involves(p)) pendingExits_.push_back(p);
  }
  std::erase_if(triggers_, involves);
  std::erase_if(collisions_, involves);
  ColliderRec& r = *colliders_[static_cast<std::size_t>(c.slot_)];
  Unlink(r);
  Unwatch(r);
  if (r.check + 1 != shapes_.size()) {
    shapes_[r.check] = shapes_.back();
    colliders_[static_cast<std::size_t>(shapes_[r.check].collider->slot_)]->check = r.check;
  }
  shapes_.pop_back();
  freeColliders_.push_back(c.slot_);
  colliders_[static_cast<std::size_t>(c.slot_)].reset();
  c.slot_ = -1;
}

void PhysicsWorld::FlushExits(Collider& c) {
  const std::int64_t id = c.GetInstanceID();
  std::vector<TriggerPair> mine;
  std::erase_if(pendingExits_, [&](const TriggerPair& p) {
    if (p.idA != id && p.idB != id) return false;
    mine.push_back(p);
    return true;
  });
  // The collider is still allocated here; its own object hears the exit only if it stays active
  // (the component alone is going), which Deliver checks.
  for (const TriggerPair& p : mine) SendTrigger(p, TriggerHook::Exit);
}

void PhysicsWorld::Link(ColliderRec& r) {
  Rigidbody* rb = r.params.isTrigger ? nullptr : LiveBodyOn(*r.collider->gameObject());
  const Group g = GroupFor(*r.collider);
  r.group = g.id;
  r.attached = g.body;
  BuildShape(r, rb != nullptr);
  if (!rb) {
    CreateStandalone(r);
    return;
  }
  BodyRec& b = *bodies_[static_cast<std::size_t>(rb->slot_)];
  r.body = rb->slot_;
  b.children.push_back(r.collider->slot_);
  RebuildBody(b);
}

void PhysicsWorld::Unlink(ColliderRec& r) {
  if (r.object) {
    world_->removeCollisionObject(r.object.get());
    r.object.reset();
  }
  if (r.body >= 0) {
    BodyRec& b = *bodies_[static_cast<std::size_t>(r.body)];
    std::erase(b.children, r.collider->slot_);
    r.body = r.child = -1;
    RebuildBody(b);
  }
}

void PhysicsWorld::CreateStandalone(ColliderRec& r) {
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.shape.get());
  r.object->setUserIndex(r.collider->slot_);
  r.object->setUserIndex2(-1);
  r.object->setUserIndex3(r.group);
  int flags = kStandaloneFlags;
  if (r.params.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  // Triggers stay awake so that sleeping colliders moved into them are still tested.
  r.object->forceActivationState(r.params.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  PlaceStandalone(r);
  // Not the dynamics world's static default, which would hide static triggers from static
  // colliders; PairFilter decides which pairs matter.
  world_->addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::PlaceStandalone(ColliderRec& r) {
  const Transform& t = *r.collider->transform();
  const Quat rot = t.rotation();
  const Vec3 pos = t.position() + rot * (r.params.center * WorldScale(t));
  r.object->setWorldTransform(btTransform(ToBt(rot), ToBt(pos)));
  if (r.object->getBroadphaseHandle()) world_->updateSingleAabb(r.object.get());
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.slot_ >= 0) return;
  std::int32_t slot;
  if (!freeBodies_.empty()) {
    slot = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    slot = static_cast<std::int32_t>(bodies_.size());
    bodies_.emplace_back();
  }
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.rb = &rb;
  rb.slot_ = slot;
  bodies_[static_cast<std::size_t>(slot)] = std::move(rec);

  const Transform& t = *rb.transform();
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, nullptr);
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(-1);
  b.body->setUserIndex2(slot);
  b.body->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(t.position())));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  b.version = t.version();
  b.kinematic = rb.isKinematic;
  RegroupBelow(*rb.gameObject());
  RebuildBody(b);
  if (!rb.isKinematic) {
    b.body->setLinearVelocity(ToBt(rb.velocity_));
    b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
  }
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  if (rb.slot_ < 0) return;
  BodyRec& b = *bodies_[static_cast<std::size_t>(rb.slot_)];
  rb.velocity_ = FromBt(b.body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(b.body->getAngularVelocity());
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  const std::vector<std::int32_t> children = b.children;
  b.children.clear();
  freeBodies_.push_back(rb.slot_);
  std::unique_ptr<BodyRec> gone = std::move(bodies_[static_cast<std::size_t>(rb.slot_)]);
  rb.slot_ = -1;
  for (std::int32_t slot : children) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(slot)];
    r.body = r.child = -1;
  }
  // The body's shapes go before its children's are rebuilt standalone.
  gone.reset();
  RegroupBelow(*rb.gameObject());
  for (std::int32_t slot : children) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(slot)];
    if (!r.object) Link(r);
  }
}

void PhysicsWorld::RegroupBelow(GameObject& go) {
  // A body arriving or leaving changes the group of every collider below it, and the colliders
  // on its own object move into or out of its compound.
  Rigidbody* body = LiveBodyOn(go);
  for (Collider* c : go.GetComponentsInChildren<Collider>(true)) {
    if (c->slot_ < 0) continue;
    ColliderRec& r = *colliders_[static_cast<std::size_t>(c->slot_)];
    if (r.body >= 0) continue;
    const bool joinsBody = body && c->gameObject() == &go && !r.params.isTrigger;
    const Group g = GroupFor(*c);
    if (!joinsBody && g.id == r.group && Ref<Rigidbody>(g.body) == r.attached) continue;
    if (r.object) {
      world_->removeCollisionObject(r.object.get());
      r.object.reset();
    }
    if (joinsBody) {
      BuildShape(r, true);
      BodyRec& b = *bodies_[static_cast<std::size_t>(body->slot_)];
      r.body = body->slot_;
      r.group = g.id;
      r.attached = g.body;
      b.children.push_back(c->slot_);
    } else {
      Link(r);
    }
  }
}

void PhysicsWorld::RebuildBody(BodyRec& b) {
  // A body turning dynamic starts at rest: a kinematic body's velocity is only its last move.
  const bool wasDynamic = !b.kinematic;
  const btVector3 v = b.body->getLinearVelocity();
  const btVector3 w = b.body->getAngularVelocity();
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
  const Vec3 scale = b.rb->transform()->lossyScale();
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(b.children[i])];
    r.child = static_cast<int>(i);
    btTransform local = btTransform::getIdentity();
    local.setOrigin(ToBt(r.params.center * scale));
    compound->addChildShape(local, r.shape.shape.get());
  }
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  b.body->setUserIndex3(static_cast<int>(b.rb->gameObject()->GetInstanceID() & 0x7fffffff));
  ApplyBodyMode(b);
  world_->addRigidBody(b.body.get());
  if (wasDynamic && !b.kinematic) {
    b.body->setLinearVelocity(v);
    b.body->setAngularVelocity(w);
  }
}

void PhysicsWorld::ApplyBodyMode(BodyRec& b) {
  const Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  b.kinematic = rb.isKinematic;
  b.mass = rb.mass;
  b.useGravity = rb.useGravity;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    const btScalar mass = std::max(rb.mass, 1e-6f);
    btVector3 inertia(mass / 6, mass / 6, mass / 6);
    if (b.compound && b.compound->getNumChildShapes() > 0) {
      b.compound->calculateLocalInertia(mass, inertia);
    }
    body.setMassProps(mass, inertia);
  }
  body.setCollisionFlags(flags);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(rb.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  body.setDamping(DampingFor(rb.drag), DampingFor(rb.angularDrag));
  body.forceActivationState(DISABLE_DEACTIVATION);
  body.updateInertiaTensor();
}

// ---------------------------------------------------------------------------------------------
// shapes
// ---------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& points, const Vec3& scale) {
  if (points.empty()) return std::make_unique<btEmptyShape>();
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& p : points) hull->addPoint(ToBt(p), false);
  hull->recalcLocalAabb();
  hull->setLocalScaling(ToBt(scale));
  // Bullet inflates hulls by the margin; keep the surface where the vertices put it, nearly.
  hull->setMargin(0.005f);
  return hull;
}

}  // namespace

void PhysicsWorld::BuildShape(ColliderRec& r, bool forBody) {
  const detail::ShapeParams& p = r.params;
  const Vec3 s = r.scale;
  ShapeStore& store = r.shape;
  store.shape.reset();
  switch (p.kind) {
    case detail::ShapeKind::Box: {
      const Vec3 half = glm::abs(p.size) * s * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      const float smallest = std::min({half.x, half.y, half.z});
      if (smallest > 0.f) box->setMargin(std::min(box->getMargin(), smallest * 0.2f));
      store.shape = std::move(box);
      break;
    }
    case detail::ShapeKind::Sphere:
      store.shape = std::make_unique<btSphereShape>(std::abs(p.radius) * std::max({s.x, s.y, s.z}));
      break;
    case detail::ShapeKind::Capsule: {
      const int axis = std::clamp(p.direction, 0, 2);
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float radius = std::abs(p.radius) * across;
      const float cylinder = std::max(0.f, std::abs(p.height) * s[axis] - 2.f * radius);
      if (axis == 0) {
        store.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
      } else if (axis == 1) {
        store.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
      } else {
        store.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
      }
      break;
    }
    case detail::ShapeKind::ConvexMesh:
    case detail::ShapeKind::TriangleMesh: {
      const auto& mesh = static_cast<const MeshCollider&>(*r.collider);
      if (p.kind == detail::ShapeKind::ConvexMesh || forBody) {
        store.shape = MakeHull(mesh.vertices, s);
        break;
      }
      if (!store.bvh || store.bvhRevision != p.meshRevision) {
        store.bvh.reset();
        store.mesh.reset();
        store.vertices.clear();
        store.indices.clear();
        const auto count = static_cast<int>(mesh.vertices.size());
        const bool valid = mesh.indices.size() % 3 == 0 &&
                           std::all_of(mesh.indices.begin(), mesh.indices.end(),
                                       [count](int i) { return i >= 0 && i < count; });
        if (!valid) {
          Log::Error("MeshCollider on \"{}\": indices must be triangles of existing vertices",
                     r.collider->gameObject()->name);
        }
        if (!valid || mesh.indices.empty()) {
          store.shape = std::make_unique<btEmptyShape>();
          break;
        }
        for (const Vec3& v : mesh.vertices)
          store.vertices.insert(store.vertices.end(), {v.x, v.y, v.z});
        store.indices = mesh.indices;
        store.mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(store.indices.size() / 3), store.indices.data(),
            static_cast<int>(3 * sizeof(int)), count, store.vertices.data(),
            static_cast<int>(3 * sizeof(float)));
        store.bvh = std::make_unique<btBvhTriangleMeshShape>(store.mesh.get(), true);
        store.bvhRevision = p.meshRevision;
      }
      store.shape = std::make_unique<btScaledBvhTriangleMeshShape>(store.bvh.get(), ToBt(s));
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// step
// ---------------------------------------------------------------------------------------------

void PhysicsWorld::SyncCollider(ColliderRec& r, bool edited) {
  const Transform& t = *r.collider->transform();
  const std::uint64_t v = t.version();
  if (v == r.version && !edited) return;
  const bool moved = v != r.version;
  r.version = v;
  const Vec3 scale = moved ? AbsScale(t) : r.scale;
  if (!edited && scale == r.scale) {
    if (r.object) PlaceStandalone(r);
    return;
  }
  Unlink(r);
  r.params = r.collider->Params();
  shapes_[r.check].params = r.params;
  r.scale = scale;
  Link(r);
}

void PhysicsWorld::SyncBody(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  if (rb.isKinematic != b.kinematic || rb.mass != b.mass) {
    RebuildBody(b);
  } else if (rb.useGravity != b.useGravity || rb.drag != b.drag ||
             rb.angularDrag != b.angularDrag) {
    ApplyBodyMode(b);
  }
  const Transform& t = *rb.transform();
  btTransform pose = b.body->getWorldTransform();
  bool place = false;
  if (rb.movePosition_ || rb.moveRotation_) {
    if (rb.movePosition_) pose.setOrigin(ToBt(*rb.movePosition_));
    if (rb.moveRotation_) pose.setRotation(ToBt(*rb.moveRotation_));
    rb.movePosition_.reset();
    rb.moveRotation_.reset();
    b.writeBack = true;
    place = true;
  } else if (t.version() != b.version) {
    pose = btTransform(ToBt(t.rotation()), ToBt(t.position()));
    b.version = t.version();
    place = true;
  }
  if (!place) return;
  b.body->setWorldTransform(pose);
  // Kinematic bodies keep their previous pose as the interpolation pose: Bullet derives their
  // velocity from the difference, which is what pushes dynamic bodies.
  if (!b.kinematic) b.body->setInterpolationWorldTransform(pose);
  world_->updateSingleAabb(b.body.get());
}

void PhysicsWorld::SyncTransforms() {
  fresh_.clear();
  // Moves arrive through the watch; shape fields are plain members, so edits show only here.
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const ShapeCheck& s = shapes_[i];
    assert(colliders_[static_cast<std::size_t>(s.collider->slot_)]->check == i);
    if (detail::ShapeUnchanged(*s.collider, s.params)) continue;
    ColliderRec& r = *colliders_[static_cast<std::size_t>(s.collider->slot_)];
    r.edited = true;
    Queue(r);
  }
  syncing_.swap(queued_);
  // Slot order, as a pass over every collider would go: Bullet's broadphase (and so the order of
  // contacts in the solver) depends on the order of updates.
  if (!std::is_sorted(syncing_.begin(), syncing_.end())) {
    std::sort(syncing_.begin(), syncing_.end());
  }
  for (std::int32_t slot : syncing_) {
    ColliderRec* r = colliders_[static_cast<std::size_t>(slot)].get();
    if (!r || !r->queued) continue;  // removed, or a repeat
    r->queued = false;
    SyncCollider(*r, r->edited);
    r->edited = false;
  }
  syncing_.clear();
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (bodies_[i]) SyncBody(*bodies_[i]);
  }
}

void PhysicsWorld::WriteBack() {
  for (auto& up : bodies_) {
    if (!up) continue;
    BodyRec& b = *up;
    if (b.kinematic && !b.writeBack) continue;
    b.writeBack = false;
    const btTransform& pose = b.body->getWorldTransform();
    // Resting bodies leave their transform (and everything below it) untouched.
    if (pose == b.written && b.rb->transform()->version() == b.version) continue;
    b.written = pose;
    Transform& t = *b.rb->transform();
    t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    b.version = t.version();
  }
}

void PhysicsWorld::FixedStep() {
  SyncTransforms();
  for (auto& b : bodies_) {
    if (b) b->preStepVelocity = b->body->getLinearVelocity();
  }
  world_->stepSimulation(Time::fixedDeltaTime, 0);
  WriteBack();
  Gather();
  Dispatch();
}

// ---------------------------------------------------------------------------------------------
// contacts
// ---------------------------------------------------------------------------------------------

namespace {

template <class Pair>
void SortUnique(std::vector<Pair>& v) {
  auto key = [](const Pair& p) -> const auto& {
    if constexpr (requires { p.pair; }) {
      return p.pair;
    } else {
      return p;
    }
  };
  std::sort(v.begin(), v.end(), [&](const Pair& x, const Pair& y) {
    return PairLess(key(x).idA, key(x).idB, key(y).idA, key(y).idB);
  });
  v.erase(std::unique(v.begin(), v.end(),
                      [&](const Pair& x, const Pair& y) {
                        return key(x).idA == key(y).idA && key(x).idB == key(y).idB;
                      }),
          v.end());
}

}  // namespace

void PhysicsWorld::Gather() {
  std::vector<TriggerPair> touching;
  std::vector<ContactEvent> contacts;
  const int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    const bool trigger = IsTriggerObject(oa) || IsTriggerObject(ob);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > (trigger ? 0.f : kTouchDistance)) continue;
      Collider* a = Resolve(oa, pt.m_index0);
      Collider* b = Resolve(ob, pt.m_index1);
      if (!a || !b || a == b) continue;
      const bool swap = a->GetInstanceID() > b->GetInstanceID();
      TriggerPair p{a->GetInstanceID(), b->GetInstanceID(), Ref<Collider>(a), Ref<Collider>(b)};
      if (swap) p = TriggerPair{p.idB, p.idA, p.b, p.a};
      if (trigger) {
        touching.push_back(p);
        continue;
      }
      const auto velocityOf = [this](const btCollisionObject* o) {
        const int slot = o->getUserIndex2();
        return slot >= 0 ? bodies_[static_cast<std::size_t>(slot)]->preStepVelocity
                         : btVector3(0, 0, 0);
      };
      ContactEvent e{p, FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                     FromBt(pt.m_normalWorldOnB), FromBt(velocityOf(oa) - velocityOf(ob))};
      if (swap) {
        e.normalOnB = -e.normalOnB;
        e.relativeVelocity = -e.relativeVelocity;
      }
      contacts.push_back(e);
    }
  }
  SortUnique(touching);
  SortUnique(contacts);

  // Compare with the previous step: both sorted by the same key.
  enters_.clear();
  stays_.clear();
  exits_.clear();
  std::size_t i = 0, j = 0;
  while (i < triggers_.size() || j < touching.size()) {
    if (j == touching.size() ||
        (i < triggers_.size() &&
         PairLess(triggers_[i].idA, triggers_[i].idB, touching[j].idA, touching[j].idB))) {
      exits_.push_back(triggers_[i++]);
    } else if (i == triggers_.size() ||
               PairLess(touching[j].idA, touching[j].idB, triggers_[i].idA, triggers_[i].idB)) {
      enters_.push_back(touching[j++]);
    } else {
      stays_.push_back(touching[j++]);
      ++i;
    }
  }
  triggers_ = std::move(touching);

  collisionEnters_.clear();
  std::vector<TriggerPair> now;
  now.reserve(contacts.size());
  for (const ContactEvent& e : contacts) {
    now.push_back(e.pair);
    const bool known = std::binary_search(collisions_.begin(), collisions_.end(), e.pair,
                                          [](const TriggerPair& x, const TriggerPair& y) {
                                            return PairLess(x.idA, x.idB, y.idA, y.idB);
                                          });
    if (!known) collisionEnters_.push_back(e);
  }
  collisions_ = std::move(now);
}

void PhysicsWorld::Dispatch() {
  // Copies: hooks may register, remove or destroy colliders, which edits the member lists.
  const std::vector<TriggerPair> pending = std::move(pendingExits_);
  pendingExits_.clear();
  const std::vector<TriggerPair> exits = std::move(exits_);
  const std::vector<TriggerPair> enters = std::move(enters_);
  const std::vector<TriggerPair> stays = std::move(stays_);
  const std::vector<ContactEvent> hits = std::move(collisionEnters_);
  for (const TriggerPair& p : pending) SendTrigger(p, TriggerHook::Exit);
  for (const TriggerPair& p : exits) SendTrigger(p, TriggerHook::Exit);
  for (const TriggerPair& p : enters) SendTrigger(p, TriggerHook::Enter);
  for (const TriggerPair& p : stays) SendTrigger(p, TriggerHook::Stay);
  for (const ContactEvent& e : hits) SendCollision(e);
}

namespace {

std::vector<Ref<Behaviour>> Receivers(const GameObject& go) {
  std::vector<Ref<Behaviour>> out;
  for (Component* c : go.components()) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) out.emplace_back(b);
  }
  return out;
}

// Messages go to every behaviour on an active object, enabled or not, while both ends live.
template <class F>
void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, F&& call) {
  Collider* me = self.Get();
  if (!me || !other) return;
  GameObject* owner = me->gameObject();
  if (!owner || !owner->activeInHierarchy()) return;
  const Ref<GameObject> go(owner);
  for (const Ref<Behaviour>& r : Receivers(*owner)) {
    Behaviour* b = r.Get();
    Collider* o = other.Get();
    const GameObject* g = go.Get();
    if (!b || !o || !g || !g->activeInHierarchy()) continue;
    call(*b, *o);
  }
}

}  // namespace

void PhysicsWorld::SendTrigger(const TriggerPair& p, TriggerHook hook) {
  // Enter and Stay only while both colliders are still in the world.
  if (hook != TriggerHook::Exit) {
    const Collider* a = p.a.Get();
    const Collider* b = p.b.Get();
    if (!a || !b || a->slot_ < 0 || b->slot_ < 0) return;
  }
  auto call = [hook](Behaviour& b, Collider& other) {
    switch (hook) {
      case TriggerHook::Enter:
        b.OnTriggerEnter(other);
        break;
      case TriggerHook::Stay:
        b.OnTriggerStay(other);
        break;
      case TriggerHook::Exit:
        b.OnTriggerExit(other);
        break;
    }
  };
  Deliver(p.a, p.b, call);
  Deliver(p.b, p.a, call);
}

void PhysicsWorld::SendCollision(const ContactEvent& e) {
  const Collider* a = e.pair.a.Get();
  const Collider* b = e.pair.b.Get();
  if (!a || !b || a->slot_ < 0 || b->slot_ < 0) return;
  auto message = [&e](const Collider& other, bool receiverIsA) {
    Collision c;
    c.collider = Ref<Collider>(const_cast<Collider*>(&other));
    c.gameObject = Ref<GameObject>(other.gameObject());
    c.rigidbody = Ref<Rigidbody>(other.attachedRigidbody());
    c.point = e.point;
    c.normal = receiverIsA ? e.normalOnB : -e.normalOnB;
    c.relativeVelocity = receiverIsA ? -e.relativeVelocity : e.relativeVelocity;
    return c;
  };
  Deliver(e.pair.a, e.pair.b, [&](Behaviour& r, Collider& other) {
    Collision c = message(other, true);
    r.OnCollisionEnter(c);
  });
  Deliver(e.pair.b, e.pair.a, [&](Behaviour& r, Collider& other) {
    Collision c = message(other, false);
    r.OnCollisionEnter(c);
  });
}

}  // namespace engine
