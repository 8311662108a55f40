/*
 * Keeps a tree of transforms and computes their world poses on demand. Setters store local values,
 * raise a version and mark the subtree dirty; a later world read rebuilds the cached matrix,
 * rotation and scale, ancestors first. The rule that holds this together is that a dirty transform
 * has only dirty descendants, which lets marking stop early. World-space setters convert into the
 * parent's space and then go through the local setters. Reparenting also carries the subtree into
 * its new scene and ends by having the engine refresh the active state.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {

// Whole cache lines: the pools then start every transform on a line boundary (see the layout).
static_assert(sizeof(Transform) % 64 == 0);

// The version and watcher react to every call, but children are reached only while this transform
// is clean. Moving a clean parent twice raises its own version by two and its child's by one.
void Transform::MarkDirty() {
  ++version_;
  if (watcher_) watcher_->WorldPoseChanged();
  if (dirty_) return;  // descendants are dirty already
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetWatcher(Watcher* watcher) {
  watcher_ = watcher;
  // Up to date, so that an ancestor's next edit shows.
  if (watcher_) Refresh();
}

void Transform::Refresh() const {
  if (!dirty_) return;
  Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_);
  local = glm::scale(local, localScale_);
  if (parent_) {
    // The parent must be clean before this flag is cleared. A clean child under a dirty parent
    // would miss later edits, because MarkDirty stops at the dirty parent.
    parent_->Refresh();
    world_ = parent_->world_ * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // A per-axis product that ignores rotation. A child turned 90 degrees about Z under a parent
    // scaled (2, 1, 1) reports (2, 1, 1), although its own Y axis is the one stretched.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

Vec3 Transform::position() const {
  // Without a parent, local and world position are the same, so this read skips the rebuild and
  // leaves a dirty root dirty.
  if (!parent_) return localPosition_;
  Refresh();
  return Vec3(world_[3]);
}

void Transform::SetPosition(const Vec3& p) {
  // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x = 2.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  Refresh();
  return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent times local, so the parent's inverse has to be multiplied on the
  // left.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::lossyScale() const {
  Refresh();
  return worldScale_;
}

const Mat4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::TransformPoint(const Vec3& p) const {
  return Vec3(localToWorldMatrix() * Vec4(p, 1.f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return Vec3(worldToLocalMatrix() * Vec4(p, 1.f));
}

Vec3 Transform::InverseTransformDirection(const Vec3& d) const {
  // Uses rotation alone, so the length of `d` is kept whatever the scale, unlike
  // InverseTransformVector.
  return glm::inverse(rotation()) * d;
}

Vec3 Transform::TransformVector(const Vec3& v) const {
  // A fourth component of 0 drops the translation but keeps rotation and scale: (1, 0, 0) under a
  // uniform scale of 3 comes out with length 3.
  return Vec3(localToWorldMatrix() * Vec4(v, 0.f));
}

Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  return Vec3(worldToLocalMatrix() * Vec4(v, 0.f));
}

void Transform::Translate(const Vec3& delta, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
  const Quat q = math::Euler(eulerDegrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the world branch multiplies on
    // the left to turn about the world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
  const Quat q = math::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 dir = target - position();
  // A target at this position gives no direction, so the rotation stays as it is.
  if (glm::length(dir) < 1e-8f) return;
  SetRotation(math::LookRotation(dir, worldUp));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::Error("Transform child out of bounds: {} of {} on '{}'", index, childCount(),
               gameObject()->name);
    return nullptr;
  }
  return children_[static_cast<std::size_t>(index)];
}

// Walks one name per level and takes the first child that matches, without backtracking: if the
// first of two children named "A" has no "B", "A/B" gives null even when the second has one. An
// empty path gives null, and "A/" gives the same result as "A".
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_) {
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  if (parent_) {
    list = &parent_->children_;
  } else if (Scene* s = gameObject()->scene()) {
    const auto& roots = s->GetRootGameObjects();
    for (std::size_t i = 0; i < roots.size(); ++i) {
      if (roots[i] == gameObject()) return static_cast<int>(i);
    }
    return 0;
  }
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return static_cast<int>(it - list->begin());
}

namespace {
template <class T>
void MoveTo(std::vector<T*>& list, T* item, int index) {
  // Without this check, an item that is not in the list would be inserted by the code below.
  if (std::find(list.begin(), list.end(), item) == list.end()) return;
  std::erase(list, item);
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    MoveTo(parent_->children_, this, index);
  } else if (Scene* s = gameObject()->scene()) {
    // Roots are siblings in their scene; the finders walk them in this order.
    s->roots_.MoveTo(gameObject(), index);
  }
}

// The huge index is clamped to the end of the list by either MoveTo.
void Transform::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

// A former child ends up with no parent and is not yet a root; SetParent completes the move.
void Transform::Detach() {
  GameObject* go = gameObject();
  if (parent_) {
    std::erase(parent_->children_, this);
    parent_ = nullptr;
  } else {
    Engine::Current().RemoveRoot(*go);
  }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A cycle would make root() and IsChildOf() loop forever. IsChildOf() also counts the transform
  // itself, so parenting to itself is refused too.
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("Cannot make '{}' a child of its own descendant '{}'", gameObject()->name,
               parent->gameObject()->name);
    return;
  }
  // The world pose is read before Detach(), because these getters go through the old parent.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  GameObject* go = gameObject();
  Engine& engine = Engine::Current();
  Detach();
  Scene* newScene = parent ? parent->gameObject()->scene_ : go->scene_;
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
  }
  if (newScene != go->scene_ || !parent) {
    // Becoming a root, or moving between scenes: the subtree follows its new scene.
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->scene_ = newScene;
      for (Transform* c : g->transform_->children_) stack.push_back(c->gameObject());
    }
    if (!parent) engine.AddRoot(*go);
  }
  if (worldPositionStays) {
    if (parent) {
      const Quat parentRot = parent->rotation();
      const Vec3 parentScale = parent->lossyScale();
      localPosition_ = parent->InverseTransformPoint(worldPos);
      localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
      // World scale 6 under parent scale 2 gives local 3; an axis where the parent's scale is zero
      // gets 0 instead of a division by zero.
      localScale_ = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0,
                         parentScale.y != 0 ? worldScale.y / parentScale.y : 0,
                         parentScale.z != 0 ? worldScale.z / parentScale.z : 0);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // MarkDirty goes down into the children only from a clear flag, and they must drop the poses
  // cached under the old parent.
  dirty_ = false;
  MarkDirty();
  engine.RefreshActive(*go);
}

void Transform::DetachChildren() {
  // Iterates over a copy because each SetParent call erases the child from children_.
  const std::vector<Transform*> kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace engine
