#pragma once
// Transform: position, rotation and scale of a game object, and its place in the hierarchy.
// World values are cached and recomputed lazily; a dirty transform has only dirty descendants.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform() = default;

  // Local values.
  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q);
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::Euler(e)); }
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

  // World values.
  Vec3 position() const;
  void SetPosition(const Vec3& p);
  Quat rotation() const;
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  /// World scale, approximated as the product of the local scales (exact without skew).
  Vec3 lossyScale() const;
  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }

  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
  void LookAt(const Vec3& target, const Vec3& worldUp = math::kUp);
  void LookAt(const Transform& target, const Vec3& worldUp = math::kUp) {
    LookAt(target.position(), worldUp);
  }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; with worldPositionStays the world pose is kept, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  /// A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;
  void DetachChildren();
  /// Changes each time the world pose changes (lets caches tell whether to refresh).
  std::uint64_t version() const { return version_; }

  /// Internal: told whenever version() changes. As with version(), an ancestor's edit shows only
  /// while this transform's world values are up to date, so a watcher recomputes them when it
  /// acts on a call (lossyScale() does, and brings the ancestors up to date too).
  class Watcher {
   public:
    virtual void WorldPoseChanged() = 0;

   protected:
    ~Watcher() = default;
  };
  /// One watcher per transform (physics); null stops the calls.
  void SetWatcher(Watcher* watcher);
  Watcher* watcher() const { return watcher_; }

 private:
  friend class GameObject;
  friend class Engine;
  void MarkDirty();
  void Refresh() const;
  void Attach(Transform* parent, int index);
  void Detach();

  // Laid out for the writes that happen every frame (tweens, animators, the physics write-back):
  // a position write reads and writes only the first group, which shares one cache line once
  // the transform sits on a 64-byte boundary (the component pools place it so).
  Vec3 localPosition_{0, 0, 0};
  mutable bool dirty_ = false;
  std::uint64_t version_ = 0;
  Watcher* watcher_ = nullptr;
  Transform* parent_ = nullptr;
  // Rotation and scale writes, the hierarchy walk and the cached world pose.
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  std::vector<Transform*> children_;
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable Mat4 world_{1.f};
  // Rounds the size up to whole cache lines, so that every transform of a pool chunk starts on
  // a line boundary like the first.
  [[maybe_unused]] std::byte linePadding_[44]{};
};

}  // namespace engine
