// The physics step: transform sync, the Bullet step, pose write-back; then the trigger and
// collision pairs gathered and their messages dispatched.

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

// Contacts closer than this count as touching (Bullet keeps points up to its breaking threshold).
constexpr float kTouchDistance = 0.01f;

// Orders pairs by first id, then by second, so (2, 9) comes before (3, 1). Sorting, merging and
// searching the pair lists all depend on this one order.
bool PairLess(std::int64_t a0, std::int64_t b0, std::int64_t a1, std::int64_t b1) {
  return a0 != a1 ? a0 < a1 : b0 < b1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// step
// ---------------------------------------------------------------------------------------------

void PhysicsWorld::SyncCollider(ColliderRec& r, bool edited) {
  const Transform& t = *r.collider->transform();
  const std::uint64_t v = t.version();
  // The version tells whether the transform changed since the last sync, so a collider that was
  // queued but already handled by SyncFreshSlow costs nothing more here.
  if (v == r.version && !edited) return;
  // Taken before r.version is overwritten on the next line, after which the two would compare
  // equal.
  const bool moved = v != r.version;
  r.version = v;
  const Vec3 scale = moved ? AbsScale(t) : r.scale;
  // A plain move keeps the shape and just places the standalone object again. A collider inside a
  // compound has no object and needs nothing, because SyncBody moves the whole body.
  if (!edited && scale == r.scale) {
    if (r.object) PlaceStandalone(r);
    return;
  }
  // Unlink comes first because Link rebuilds the shape, and Bullet must not still hold the old one
  // when BuildShape frees it.
  Unlink(r);
  r.params = r.collider->Params();
  // The packed copy has to follow the record, or the scan in SyncTransforms would report the same
  // edit at every step.
  shapes_[r.check].params = r.params;
  r.scale = scale;
  Link(r);
}

// Brings one body in line with its component: settings first, then the pose. The pose comes from a
// pending MovePosition or MoveRotation if there is one, otherwise from the transform if its
// version changed.
void PhysicsWorld::SyncBody(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  // Bullet chooses a body's filter group when it is added to the world, so a change of kind needs
  // the removal and re-adding that RebuildBody does. The other settings can be changed in place.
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
    // A request for one half of the pose keeps the body's current other half. If code also moved
    // the transform since the last step, the request wins and WriteBack overwrites that edit.
    if (rb.movePosition_) pose.setOrigin(ToBt(*rb.movePosition_));
    if (rb.moveRotation_) pose.setRotation(ToBt(*rb.moveRotation_));
    rb.movePosition_.reset();
    rb.moveRotation_.reset();
    // WriteBack skips kinematic bodies unless this is set, so without it the transform would not
    // follow the requested move.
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
  // Refreshes the bounds now, so that queries made before the next step find the body at its new
  // place.
  world_->updateSingleAabb(b.body.get());
}

// Brings Bullet up to date with the components in three passes: scan for edited shape fields, sync
// the queued colliders, then sync the bodies. Code calls it through Physics, and FixedStep runs it
// before each step.
void PhysicsWorld::SyncTransforms() {
  // Newly enabled colliders need no pass of their own here: their moves reach the queue through
  // the watch, and their edits are found by the scan below.
  fresh_.clear();
  // Moves arrive through the watch; shape fields are plain members, so edits show only here.
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const ShapeCheck& s = shapes_[i];
    assert(colliders_[static_cast<std::size_t>(s.collider->slot_)]->check == i);
    if (detail::ShapeUnchanged(*s.collider, s.params)) continue;
    ColliderRec& r = *colliders_[static_cast<std::size_t>(s.collider->slot_)];
    // The edit is noted on the record because Queue does nothing when a move has already queued
    // this collider.
    r.edited = true;
    Queue(r);
  }
  // The swap leaves queued_ empty, so anything queued while the loop below runs waits for the next
  // sync instead of changing the list being walked.
  syncing_.swap(queued_);
  // Slot order, as a pass over every collider would go: Bullet's broadphase (and so the order of
  // contacts in the solver) depends on the order of updates.
  if (!std::is_sorted(syncing_.begin(), syncing_.end())) {
    std::sort(syncing_.begin(), syncing_.end());
  }
  for (std::int32_t slot : syncing_) {
    ColliderRec* r = colliders_[static_cast<std::size_t>(slot)].get();
    if (!r || !r->queued) continue;  // removed, or a repeat
    // Cleared on the first visit. If a collider is removed while queued and a new one takes its
    // slot and is queued too, the slot is listed twice and the second visit does nothing.
    r->queued = false;
    SyncCollider(*r, r->edited);
    r->edited = false;
  }
  syncing_.clear();
  // Every body is visited, since its settings are plain fields with no change notice. Colliders go
  // first, so compounds already hold the edited shapes when the bodies are placed.
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (bodies_[i]) SyncBody(*bodies_[i]);
  }
}

// Copies the poses Bullet computed to the transforms of dynamic bodies, and of kinematic ones that
// were moved by request.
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
    // Records the version our own write produced. Otherwise SyncBody would take the write for a
    // move made by code and place the body again at the next step.
    b.version = t.version();
  }
}

// Runs one physics step. Contacts are gathered before any message is sent, because Gather reads
// Bullet objects that a hook could remove.
void PhysicsWorld::FixedStep() {
  SyncTransforms();
  for (auto& b : bodies_) {
    // Saved before the solver changes the velocities, so that a collision message can report the
    // speed of approach and not what is left after the bounce.
    if (b) b->preStepVelocity = b->body->getLinearVelocity();
  }
  // Zero substeps makes Bullet advance once by exactly the given time, with no time accumulator or
  // interpolation of its own.
  world_->stepSimulation(Time::fixedDeltaTime, 0);
  WriteBack();
  Gather();
  Dispatch();
}

// ---------------------------------------------------------------------------------------------
// contacts
// ---------------------------------------------------------------------------------------------

namespace {

// Sorts by pair and keeps one entry for each pair. It takes plain pairs as well as contact events,
// whose ids sit in their pair member. The sort is not stable, so which of several contact points
// survives is not defined.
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

// Turns Bullet's contact points into one entry per collider pair, then compares them with the
// previous step to fill the enter, stay and exit lists and the new collisions.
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
      // A trigger pair must really touch or overlap, while solid pairs are allowed a small gap: a
      // distance of 0.005 counts for two solids but not when a trigger is involved.
      if (pt.getDistance() > (trigger ? 0.f : kTouchDistance)) continue;
      Collider* a = Resolve(oa, pt.m_index0);
      Collider* b = Resolve(ob, pt.m_index1);
      if (!a || !b || a == b) continue;
      // The smaller instance id goes first, so a pair has the same key whichever way round Bullet
      // reports it from one step to the next.
      const bool swap = a->GetInstanceID() > b->GetInstanceID();
      TriggerPair p{a->GetInstanceID(), b->GetInstanceID(), Ref<Collider>(a), Ref<Collider>(b)};
      if (swap) p = TriggerPair{p.idB, p.idA, p.b, p.a};
      if (trigger) {
        touching.push_back(p);
        continue;
      }
      const auto velocityOf = [this](const btCollisionObject* o) {
        // Standalone colliders carry -1 here and count as having no velocity.
        const int slot = o->getUserIndex2();
        return slot >= 0 ? bodies_[static_cast<std::size_t>(slot)]->preStepVelocity
                         : btVector3(0, 0, 0);
      };
      // Bullet's normal points from its second object towards its first, and the velocity is
      // stored as first minus second. Swapping the pair below must therefore flip both.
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
  // Walks both sorted lists together. With (1,2) and (1,3) before and (1,3) and (2,5) now, (1,2)
  // exits, (1,3) stays and (2,5) enters.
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
    // The search needs collisions_ sorted. It was built from the sorted contacts of the last step,
    // and RemoveCollider erases from it without changing the order.
    const bool known = std::binary_search(collisions_.begin(), collisions_.end(), e.pair,
                                          [](const TriggerPair& x, const TriggerPair& y) {
                                            return PairLess(x.idA, x.idB, y.idA, y.idB);
                                          });
    if (!known) collisionEnters_.push_back(e);
  }
  // Pairs that no longer touch drop out here, so a later touch counts as an enter again.
  collisions_ = std::move(now);
}

void PhysicsWorld::Dispatch() {
  // Copies: hooks may register, remove or destroy colliders, which edits the member lists.
  const std::vector<TriggerPair> pending = std::move(pendingExits_);
  // A moved-from vector has no guaranteed content, so it is emptied before hooks can add to it.
  // Exits added while messages go out wait for the next Dispatch or for FlushExits.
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

// Takes a snapshot as handles, because a hook may add or destroy components while the messages go
// out.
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
    // Checked again for each receiver, since the hook just called may have destroyed either
    // collider or switched the object off.
    if (!b || !o || !g || !g->activeInHierarchy()) continue;
    call(*b, *o);
  }
}

}  // namespace

// Sends one trigger message to both sides. Exit skips the check for registered colliders, because
// pairs kept by RemoveCollider have a side that has already left the world.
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
  // An earlier hook in the same Dispatch may have disabled or destroyed one side, and then neither
  // side hears of the contact.
  if (!a || !b || a->slot_ < 0 || b->slot_ < 0) return;
  auto message = [&e](const Collider& other, bool receiverIsA) {
    Collision c;
    c.collider = Ref<Collider>(const_cast<Collider*>(&other));
    c.gameObject = Ref<GameObject>(other.gameObject());
    c.rigidbody = Ref<Rigidbody>(other.attachedRigidbody());
    c.point = e.point;
    c.normal = receiverIsA ? e.normalOnB : -e.normalOnB;
    // The event stores A's velocity minus B's, while a receiver expects the other's minus its own.
    // If A moves at 5 along X into a resting B, A gets -5 and B gets 5.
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
