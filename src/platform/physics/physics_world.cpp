// The Bullet adapter: the world and its registration of colliders and bodies. Sections:
//   world          construction, the broadphase filter
//   registration   colliders and bodies entering and leaving the world
// The records are in physics_records.h; shapes in physics_shapes.cpp; the step and the contacts
// in physics_step.cpp.

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/physics/physics_records.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace engine {

using namespace physics_detail;

namespace {

// A collider outside a compound is a static object to Bullet, so the simulation doesn't move it
// and PlaceStandalone sets its pose.
constexpr int kStandaloneFlags = btCollisionObject::CF_STATIC_OBJECT;

// Bullet damps by (1 - d)^dt; the engine's drag divides by (1 + drag * dt) per step.
btScalar DampingFor(float drag) {
  if (drag <= 0.f) return 0;
  const double dt = Time::fixedDeltaTime;
  // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With drag 1 and dt 0.02, d is about 0.628, and
  // 0.372^0.02 gives back 1 / 1.02 per step.
  const double d = 1.0 - std::pow(1.0 + drag * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(d, 0.0, 1.0));
}

/// Pairs worth a narrow phase: a trigger or a dynamic body is involved, and the two are not parts
/// of one object or body.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // A custom filter callback replaces Bullet's own group and mask test, so both directions are
    // tested here.
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
    if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // This index holds the group id from GroupFor or RebuildBody. Equal ids mean the same object
    // or the same body above it, and such parts must not push each other.
    if (a->getUserIndex3() == b->getUserIndex3()) return false;
    return IsTriggerObject(a) || IsTriggerObject(b) || !a->isStaticOrKinematicObject() ||
           !b->isStaticOrKinematicObject();
  }
};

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
  // Installed before the world holds any objects, so every pair passes through it. Bullet keeps a
  // bare pointer, and filter_ owns the callback.
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), config_.get());
  world_->setGravity(ToBt(gravity_));
  // Static colliders sleep and are refreshed only when their transform moves.
  world_->setForceUpdateAllAabbs(false);
}

// Undoes the links in both directions, because components and transforms may outlive the world.
PhysicsWorld::~PhysicsWorld() {
  for (auto& w : watches_) {
    // A surviving transform would otherwise call into a Watch that is about to be freed.
    if (Transform* t = w->transform.Get()) t->SetWatcher(nullptr);
  }
  // Components normally leave first; whatever remains is detached without touching them.
  for (auto& b : bodies_) {
    if (b && b->body) world_->removeRigidBody(b->body.get());
    // With the slot cleared, a later RemoveBody for this component returns at once instead of
    // looking up a record that is gone.
    if (b && b->rb) b->rb->slot_ = -1;
  }
  for (auto& r : colliders_) {
    if (r && r->object) world_->removeCollisionObject(r->object.get());
    if (r && r->collider) r->collider->slot_ = -1;
  }
  // Destroyed here while the dispatcher, broadphase, solver and configuration it points to still
  // exist.
  world_.reset();
}

void PhysicsWorld::SetGravity(const Vec3& g) {
  gravity_ = g;
  world_->setGravity(ToBt(g));
  // Each body carries its own gravity, because ApplyBodyMode turns the world's off for it, so a
  // new value has to be handed to every one.
  for (auto& b : bodies_) {
    if (b) ApplyBodyMode(*b);
  }
}

// Gives null for a Rigidbody that isn't registered, in which case its velocities are kept in the
// component itself.
btRigidBody* PhysicsWorld::BulletBody(const Rigidbody& rb) const {
  if (rb.slot_ < 0) return nullptr;
  return bodies_[static_cast<std::size_t>(rb.slot_)]->body.get();
}

// Finds the collider behind a Bullet object. A standalone object holds its collider's slot in the
// first user index. A body holds -1 there and its own slot in the second, and the child index then
// picks the collider.
Collider* PhysicsWorld::Resolve(const btCollisionObject* object, int child) const {
  const int slot = object->getUserIndex();
  if (slot >= 0) return colliders_[static_cast<std::size_t>(slot)]->collider;
  const int bodySlot = object->getUserIndex2();
  if (bodySlot < 0) return nullptr;
  const BodyRec& b = *bodies_[static_cast<std::size_t>(bodySlot)];
  if (b.children.empty()) return nullptr;
  // A compound of one child reports whatever index its shape gives; there is only one answer.
  if (b.children.size() == 1) child = 0;
  // Bullet may report -1 or another index that names no child of the compound. That gives null,
  // and Gather skips such a contact.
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
    // A compound holds just the colliders on the body's own object, so the body's layer is also
    // theirs.
    owner = bodies_[static_cast<std::size_t>(object->getUserIndex2())]->rb;
  }
  return owner && mask.Contains(owner->gameObject()->layer);
}

// ---------------------------------------------------------------------------------------------
// registration
// ---------------------------------------------------------------------------------------------

Rigidbody* PhysicsWorld::LiveBodyOn(const GameObject& go) const {
  // A registered body is one with a slot, so a Rigidbody that is present but not in the world is
  // passed over.
  for (Component* c : go.components()) {
    if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->slot_ >= 0) return rb;
  }
  return nullptr;
}

PhysicsWorld::Group PhysicsWorld::GroupFor(const Collider& c) const {
  // Colliders below a body move with it and must not collide with it.
  Group g;
  const GameObject* owner = c.gameObject();
  // Climbs from the collider's own object and stops at the nearest live body. With none above, the
  // collider's own object gives the id, so several colliders on one object still share a group.
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    if (Rigidbody* rb = LiveBodyOn(*t->gameObject())) {
      owner = t->gameObject();
      g.body = rb;
      break;
    }
  }
  // Keeps the low 31 bits, because Bullet's user index is an int. RebuildBody masks the same way,
  // and the two must agree for the filter to match a body with the colliders below it.
  g.id = static_cast<int>(owner->GetInstanceID() & 0x7fffffff);
  return g;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
  if (c.slot_ < 0) return nullptr;
  Rigidbody* rb = colliders_[static_cast<std::size_t>(c.slot_)]->attached.Get();
  // The handle may still find a component that has since left the world, so the slot is checked as
  // well.
  return rb && rb->slot_ >= 0 ? rb : nullptr;
}

// Registers a collider: takes a slot, fills the record, builds the Bullet side and starts watching
// the transform. Calling it for a registered collider does nothing.
void PhysicsWorld::AddCollider(Collider& c) {
  if (c.slot_ >= 0) return;
  std::int32_t slot;
  // Freed slots are reused first, so a slot number names a collider only while that collider is
  // registered.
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
  // The record must be in the table before Link, because RebuildBody finds its children there by
  // slot. It lives on the heap, so the reference r survives growth of the table.
  colliders_[static_cast<std::size_t>(slot)] = std::move(rec);
  Link(r);
  WatchTransform(r);
  // Remembered so that SyncFreshSlow can pick up changes made after enabling, such as a new size
  // or position, without a full sync.
  fresh_.emplace_back(c);
}

void PhysicsWorld::WatchTransform(ColliderRec& r) {
  Transform& t = *r.collider->transform();
  // All colliders on one object share a single Watch. The cast relies on this class being the one
  // that sets watchers on transforms.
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
  // A bare pointer is fine to keep because records don't move in memory, but Unwatch must run
  // before the record is freed.
  w->colliders.push_back(&r);
  r.watch = w;
}

// Drops the collider from its Watch and, when it was the last one, detaches and frees the Watch.
void PhysicsWorld::Unwatch(ColliderRec& r) {
  Watch* w = r.watch;
  r.watch = nullptr;
  std::erase(w->colliders, &r);
  if (!w->colliders.empty()) return;
  if (Transform* t = w->transform.Get()) t->SetWatcher(nullptr);
  const std::size_t i = w->index;
  // The last Watch fills the gap, so its stored index must be corrected. Removing index 1 of 4
  // moves the Watch at 3 to 1.
  if (i + 1 != watches_.size()) {
    watches_[i] = std::move(watches_.back());
    watches_[i]->index = i;
  }
  watches_.pop_back();
}

void PhysicsWorld::Queue(ColliderRec& r) {
  if (r.queued) return;
  r.queued = true;
  // The slot is stored and not a pointer, because the record may be freed before the next sync
  // reads the list.
  queued_.push_back(r.collider->slot_);
}

void PhysicsWorld::SyncFreshSlow() {
  const std::vector<Ref<Collider>> fresh = std::move(fresh_);
  fresh_.clear();
  for (const Ref<Collider>& ref : fresh) {
    if (Collider* c = ref.Get(); c && c->slot_ >= 0) {
      ColliderRec& r = *colliders_[static_cast<std::size_t>(c->slot_)];
      // All parameters are compared here, since the scan in SyncTransforms has not run. Moves are
      // found by SyncCollider itself through the transform's version.
      SyncCollider(r, !(c->Params() == r.params));
    }
  }
}

// Takes a collider out of the world and out of each list that refers to it. Its slot_ must stay
// valid until the end, because Unlink uses it to find the collider among a body's children.
void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.slot_ < 0) return;
  const std::int64_t id = c.GetInstanceID();
  auto involves = [id](const TriggerPair& p) { return p.idA == id || p.idB == id; };
  for (const TriggerPair& p : triggers_) {
    // Gather won't see this collider again, so its exits are set aside here. Erasing the pairs
    // below keeps Gather from reporting the same exits a second time.
    if (involves(p)) pendingExits_.push_back(p);
  }
  std::erase_if(triggers_, involves);
  // Forgetting the contacts means that a collider enabled again while still touching gets a new
  // OnCollisionEnter.
  std::erase_if(collisions_, involves);
  ColliderRec& r = *colliders_[static_cast<std::size_t>(c.slot_)];
  Unlink(r);
  Unwatch(r);
  // The last entry fills the gap in the packed list, and the record of the collider that moved
  // must learn its new place.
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
  // Collected first and sent afterwards, because a hook may remove colliders and so add to
  // pendingExits_. Taking them off that list also keeps Dispatch from sending them again.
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

// Decides where a collider lives: as a child of the compound when its own object has a live body,
// otherwise as an object of its own.
void PhysicsWorld::Link(ColliderRec& r) {
  // Triggers stay outside the compound even on a body's object, because Bullet's no-response flag
  // applies to a whole object and would make the solid parts pass through things too.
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
    // The rebuild drops Bullet's pointer to this collider's shape, so the caller may free the
    // shape afterwards, and it renumbers the remaining children.
    RebuildBody(b);
  }
}

void PhysicsWorld::CreateStandalone(ColliderRec& r) {
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.shape.get());
  // Resolve and Visible read the first two indices to tell a standalone collider from a body, and
  // PairFilter compares the third.
  r.object->setUserIndex(r.collider->slot_);
  r.object->setUserIndex2(-1);
  r.object->setUserIndex3(r.group);
  int flags = kStandaloneFlags;
  if (r.params.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  // Triggers stay awake so that sleeping colliders moved into them are still tested.
  r.object->forceActivationState(r.params.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  // Placed before it is added, so its first bounds in the broadphase are already right.
  PlaceStandalone(r);
  // Not the dynamics world's static default, which would hide static triggers from static
  // colliders; PairFilter decides which pairs matter.
  world_->addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::PlaceStandalone(ColliderRec& r) {
  const Transform& t = *r.collider->transform();
  const Quat rot = t.rotation();
  // The signed scale is used, so a mirrored object mirrors the offset as well. With center (1, 0,
  // 0), scale 2 and a quarter turn about Z, the shape sits 2 along Y from the object.
  const Vec3 pos = t.position() + rot * (r.params.center * WorldScale(t));
  r.object->setWorldTransform(btTransform(ToBt(rot), ToBt(pos)));
  // There is no broadphase handle until the object is in the world, and adding it computes the
  // bounds anyway.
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
  // Set before RegroupBelow, because LiveBodyOn recognises a live body by its slot.
  rb.slot_ = slot;
  bodies_[static_cast<std::size_t>(slot)] = std::move(rec);

  const Transform& t = *rb.transform();
  // No motion state is given, as WriteBack reads the pose straight from the body. The shape stays
  // null until RebuildBody sets the compound.
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, nullptr);
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(-1);
  b.body->setUserIndex2(slot);
  b.body->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(t.position())));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  b.version = t.version();
  b.kinematic = rb.isKinematic;
  // Gathers the solid colliders on this object into b.children first, so that the rebuild below
  // makes the compound once with all of them.
  RegroupBelow(*rb.gameObject());
  RebuildBody(b);
  if (!rb.isKinematic) {
    // Velocities set or kept while there was no Bullet body take effect now. They come after
    // RebuildBody, which puts back the velocities the body had before it.
    b.body->setLinearVelocity(ToBt(rb.velocity_));
    b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
  }
}

// Saves the velocities in the component, removes the body and gives its colliders objects of their
// own again.
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  if (rb.slot_ < 0) return;
  BodyRec& b = *bodies_[static_cast<std::size_t>(rb.slot_)];
  rb.velocity_ = FromBt(b.body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(b.body->getAngularVelocity());
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  const std::vector<std::int32_t> children = b.children;
  b.children.clear();
  freeBodies_.push_back(rb.slot_);
  // The record leaves the table and the slot is cleared before regrouping, so LiveBodyOn and
  // GroupFor no longer find this body.
  std::unique_ptr<BodyRec> gone = std::move(bodies_[static_cast<std::size_t>(rb.slot_)]);
  rb.slot_ = -1;
  for (std::int32_t slot : children) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(slot)];
    // RegroupBelow skips colliders that still claim a body, so the claim is cleared first.
    r.body = r.child = -1;
  }
  // The body's shapes go before its children's are rebuilt standalone.
  gone.reset();
  RegroupBelow(*rb.gameObject());
  for (std::int32_t slot : children) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(slot)];
    // RegroupBelow may have linked this collider already. Linking it again would free an object
    // the world still points at.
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
    // Already a child of some compound, such as that of a nested body, and so unaffected.
    if (r.body >= 0) continue;
    const bool joinsBody = body && c->gameObject() == &go && !r.params.isTrigger;
    const Group g = GroupFor(*c);
    // Same group and same body as before, so the existing object can stay as it is.
    if (!joinsBody && g.id == r.group && Ref<Rigidbody>(g.body) == r.attached) continue;
    if (r.object) {
      world_->removeCollisionObject(r.object.get());
      r.object.reset();
    }
    if (joinsBody) {
      // Joins the compound by hand and not through Link, which would rebuild the body once per
      // collider. AddBody rebuilds it once afterwards. The shape is built anew because a triangle
      // mesh has to become a hull here.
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
  // Taken out while its shape, mass and flags change, since Bullet reads them when a body is
  // added.
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
  const Vec3 scale = b.rb->transform()->lossyScale();
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    ColliderRec& r = *colliders_[static_cast<std::size_t>(b.children[i])];
    // The child number must equal the position in the compound, as Resolve uses Bullet's index to
    // look up b.children.
    r.child = static_cast<int>(i);
    btTransform local = btTransform::getIdentity();
    local.setOrigin(ToBt(r.params.center * scale));
    compound->addChildShape(local, r.shape.shape.get());
  }
  // The body gets the new compound before the assignment below frees the old one, so it doesn't
  // point at a dead shape in between.
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  b.body->setUserIndex3(static_cast<int>(b.rb->gameObject()->GetInstanceID() & 0x7fffffff));
  // Has to come before addRigidBody, which picks the filter group from the flags and would hand
  // the body the world's gravity if that were not turned off yet.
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
  // These copies are what SyncBody compares with at the next sync, so every setting applied below
  // must be recorded here.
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
    // Stands in when there are no child shapes: a sixth of the mass is the inertia of a solid cube
    // with sides of 1, so mass 6 gives 1 on each axis.
    btVector3 inertia(mass / 6, mass / 6, mass / 6);
    if (b.compound && b.compound->getNumChildShapes() > 0) {
      b.compound->calculateLocalInertia(mass, inertia);
    }
    body.setMassProps(mass, inertia);
  }
  body.setCollisionFlags(flags);
  // Without this flag the world would overwrite the body's gravity with its own, and useGravity
  // would have no effect.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Bullet turns the acceleration into a force using the current mass, so this has to follow
  // setMassProps.
  body.setGravity(rb.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  body.setDamping(DampingFor(rb.drag), DampingFor(rb.angularDrag));
  // Bodies are kept from falling asleep, so they go on responding without having to be woken.
  body.forceActivationState(DISABLE_DEACTIVATION);
  // The world-space inertia is derived from the mass properties and the rotation, so it is
  // refreshed after they change.
  body.updateInertiaTensor();
}

}  // namespace engine
