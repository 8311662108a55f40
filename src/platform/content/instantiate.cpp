/*
 * Copies a game object with its children in two passes. The first builds the whole tree of new
 * objects and components and notes in a table which copy belongs to which source. The second
 * copies the registered fields of each component pair and uses the table to redirect references.
 * It has to wait for the complete tree, because a field may refer to an object that is built
 * later. The copy stays outside every scene until an entry point gives it a parent or attaches it
 * to the active scene.
 */
#include "platform/content/instantiate.h"

#include <unordered_map>

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

using RemapTable = std::unordered_map<const Object*, Object*>;

// Both sides have the same registered type, because the copy is made by the source type's own
// create function. CopyFields depends on this.
struct Pair {
  const Component* source;
  Component* copy;
};

GameObject* CloneTree(const GameObject& src, RemapTable& map, std::vector<Pair>& pairs) {
  Engine& engine = Engine::Current();
  GameObject* go = engine.CreateLooseObject(src.name);
  go->tag = src.tag;
  go->layer = src.layer;
  go->SetActive(src.activeSelf());
  Transform* t = go->transform();
  const Transform* st = src.transform();
  t->SetLocalPositionAndRotation(st->localPosition(), st->localRotation());
  t->SetLocalScale(st->localScale());
  map[&src] = go;
  // The transform is entered by hand because the loop below skips it; without this entry,
  // references to it would still point at the source.
  map[st] = t;
  for (Component* c : src.components()) {
    // The new object already has a transform, and its pose was copied above.
    if (c == st) continue;
    const TypeInfo* type = c->GetTypeInfo();
    // A skipped component gets no table entry, so references to it in the copy keep pointing at
    // the source's component.
    if (!type || !type->create) {
      Log::Error("Cannot copy a component of an unregistered type on '{}'", src.name);
      continue;
    }
    Component* copy = type->create(*go);
    if (!copy) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      dynamic_cast<Behaviour*>(copy)->SetEnabled(b->enabled());
    }
    map[c] = copy;
    pairs.push_back({c, copy});
  }
  for (const Transform* child : st->children()) {
    GameObject* kid = CloneTree(*child->gameObject(), map, pairs);
    // Passing false keeps the local pose that was just copied instead of recomputing it from the
    // world pose.
    kid->transform()->SetParent(t, false);
  }
  return go;
}

void CopyValue(const ValueType& type, void* dst, const void* src, const RemapTable& map) {
  switch (type.kind) {
    case ValueKind::ObjectRef: {
      const RefBase& s = *type.asRef(const_cast<void*>(src));
      const Object* o = s.GetObject();
      // A null reference and one that leads outside the copied tree both miss the table and are
      // copied unchanged.
      auto it = o ? map.find(o) : map.end();
      *type.asRef(dst) = it != map.end() ? RefBase(it->second) : s;
      return;
    }
    case ValueKind::List: {
      const std::size_t n = type.size(src);
      type.resize(dst, n);
      for (std::size_t i = 0; i < n; ++i) {
        CopyValue(*type.element, type.at(dst, i), type.at(const_cast<void*>(src), i), map);
      }
      return;
    }
    case ValueKind::Record: {
      const TypeInfo* rec = type.record();
      if (!rec) return;
      // Walk the same fields on both sides.
      std::vector<void*> sources;
      // Both walks visit the fields in the same order, so the running index pairs each target
      // field with its source.
      rec->ForEachField(const_cast<void*>(src),
                        [&](const FieldInfo&, void* p) { sources.push_back(p); });
      std::size_t i = 0;
      rec->ForEachField(
          dst, [&](const FieldInfo& f, void* p) { CopyValue(*f.type, p, sources[i++], map); });
      return;
    }
    case ValueKind::Event: {
      EventBase& d = *type.asEvent(dst);
      const EventBase& s = *type.asEvent(const_cast<void*>(src));
      // The calls are copied whole, method pointers included, and then the target and any object
      // argument are redirected one by one.
      d.persistentCalls() = s.persistentCalls();
      for (PersistentCall& call : d.persistentCalls()) {
        const Object* o = call.target.GetObject();
        if (auto it = o ? map.find(o) : map.end(); it != map.end())
          call.target = RefBase(it->second);
        if (auto* r = std::get_if<RefBase>(&call.argument)) {
          const Object* a = r->GetObject();
          if (auto it = a ? map.find(a) : map.end(); it != map.end()) *r = RefBase(it->second);
        }
      }
      return;
    }
    default:
      type.assign(dst, src);
      return;
  }
}

void CopyFields(const Pair& p, const RemapTable& map) {
  // Climbs from the component's own class to its bases. The cast yields the address of each
  // class's part, which the field accessors need. A class without a cast is skipped, but its bases
  // are still copied.
  for (const TypeInfo* t = p.copy->GetTypeInfo(); t; t = t->Base()) {
    void* d = t->cast ? t->cast(p.copy) : nullptr;
    void* s = t->cast ? t->cast(const_cast<Component*>(p.source)) : nullptr;
    if (!d || !s) continue;
    for (const FieldInfo& f : t->fields) CopyValue(*f.type, f.access(d), f.access(s), map);
  }
}

}  // namespace

namespace detail {

GameObject* CloneLoose(const GameObject& original) {
  RemapTable map;
  std::vector<Pair> pairs;
  GameObject* root = CloneTree(original, map, pairs);
  for (const Pair& p : pairs) CopyFields(p, map);
  return root;
}

}  // namespace detail

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  GameObject* copy = detail::CloneLoose(original);
  Engine& e = Engine::Current();
  if (parent) {
    copy->transform()->SetParent(parent, false);
  } else {
    e.AttachToScene(*copy, e.ActiveScene());
  }
  return copy;
}

// Position and rotation are in world space, with or without a parent.
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
  GameObject* copy = detail::CloneLoose(original);
  Transform* t = copy->transform();
  // Pose first, so Awake sees where the copy stands.
  if (parent) {
    // Converts the world pose to the parent's space: under an unrotated, unscaled parent at (10,
    // 0, 0), position (12, 0, 0) becomes (2, 0, 0). SetParent then keeps these local values.
    t->SetLocalPositionAndRotation(parent->InverseTransformPoint(position),
                                   glm::inverse(parent->rotation()) * rotation);
    t->SetParent(parent, false);
  } else {
    t->SetLocalPositionAndRotation(position, rotation);
    Engine& e = Engine::Current();
    e.AttachToScene(*copy, e.ActiveScene());
  }
  return copy;
}

}  // namespace engine
