#pragma once
// Physics on Bullet: colliders and rigid bodies as components, scene queries, contact messages.
//
// Colliders register while enabled on an active object and follow their transform at the start of
// every physics step; dynamic bodies write their pose back after it. Queries see the poses of the
// last physics step (plus colliders enabled since); call Physics::SyncTransforms() to see code
// moves made since. Contact messages (OnTriggerEnter/Stay/Exit, OnCollisionEnter) are gathered
// after each step and then sent to every behaviour on both objects.
//
// Colliders on an object with a Rigidbody move with it (the solid ones form its shape); colliders
// on child objects stay independent.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class GameObject;
class Rigidbody;
class PhysicsWorld;
template <class T>
class Reflector;

namespace detail {
enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };
/// Everything a collider's Bullet shape is built from, compared each step to spot edits.
struct ShapeParams {
  ShapeKind kind = ShapeKind::Box;
  bool isTrigger = false;
  Vec3 center{0.f};
  Vec3 size{1.f};
  float radius = 0.5f;
  float height = 2.f;
  int direction = 1;
  std::uint64_t meshRevision = 0;
  friend bool operator==(const ShapeParams&, const ShapeParams&) = default;
};
}  // namespace detail

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
/// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

class Collider : public Behaviour {
 public:
  bool isTrigger = false;
  /// Offset of the shape in the object's local space (scaled with it).
  Vec3 center{0.f};

  /// The Rigidbody on this collider's object, when it has a live one.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Collider() override;

  static void Reflect(Reflector<Collider>& r);

  /// Internal: the shape this collider asks for now.
  virtual detail::ShapeParams Params() const = 0;

 protected:
  Collider() = default;

 private:
  friend class PhysicsWorld;
  std::int32_t slot_ = -1;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1.f};
  detail::ShapeParams Params() const override;
  static void Reflect(Reflector<BoxCollider>& r);
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  detail::ShapeParams Params() const override;
  static void Reflect(Reflector<SphereCollider>& r);
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  /// End to end, caps included.
  float height = 2.f;
  /// Axis of the capsule: 0 X, 1 Y, 2 Z.
  int direction = 1;
  detail::ShapeParams Params() const override;
  static void Reflect(Reflector<CapsuleCollider>& r);
};

class MeshCollider final : public Collider {
 public:
  /// Convex: the hull of the vertices. Otherwise a triangle mesh (static or kinematic only; on a
  /// dynamic body it is used as its hull).
  bool convex = false;
  std::vector<Vec3> vertices;
  /// Three per triangle.
  std::vector<int> indices;

  /// Replaces the mesh; direct edits of vertices/indices take effect only through this call (or
  /// when the collider is next enabled).
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  detail::ShapeParams Params() const override;
  static void Reflect(Reflector<MeshCollider>& r);

 private:
  friend class PhysicsWorld;
  std::uint64_t revision_ = 1;
};

class Rigidbody : public Behaviour {
 public:
  float mass = 1.f;
  /// Linear damping: velocity shrinks by 1 / (1 + drag * dt) each step.
  float drag = 0.f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  /// Kinematic bodies follow their transform (or MovePosition) and push dynamic ones.
  bool isKinematic = false;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  /// Radians per second.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  /// Force and Acceleration act over the next step; Impulse and VelocityChange at once.
  void AddForce(const Vec3& v, ForceMode mode = ForceMode::Force);
  /// Places the body at the next physics step; the transform follows after that step.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  void OnEnable() override;
  void OnDisable() override;
  ~Rigidbody() override;

  static void Reflect(Reflector<Rigidbody>& r);

 private:
  friend class PhysicsWorld;
  std::int32_t slot_ = -1;
  // State kept while no Bullet body exists (disabled, or not yet active).
  Vec3 velocity_{0.f};
  Vec3 angularVelocity_{0.f};
  std::optional<Vec3> movePosition_;
  std::optional<Quat> moveRotation_;
};

struct RaycastHit {
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Ref<Rigidbody> rigidbody;
};

/// What OnCollisionEnter receives, from the receiver's point of view.
struct Collision {
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Ref<Rigidbody> rigidbody;
  Vec3 point{0.f};
  /// Points from the other collider towards the receiver.
  Vec3 normal{0.f};
  /// The other's velocity minus the receiver's, just before the step that made the contact.
  Vec3 relativeVelocity{0.f};
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);

  static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance = kInfinity,
                                           LayerMask layerMask = LayerMask::Everything(),
                                           QueryTriggers triggers = QueryTriggers::Collide);
  /// Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance = kInfinity,
                                            LayerMask layerMask = LayerMask::Everything(),
                                            QueryTriggers triggers = QueryTriggers::Collide);
  /// Sweeps a sphere; colliders that already overlap it at the origin are not reported.
  static std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius,
                                              const Vec3& direction, float maxDistance = kInfinity,
                                              LayerMask layerMask = LayerMask::Everything(),
                                              QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<Ref<Collider>> OverlapSphere(const Vec3& center, float radius,
                                                  LayerMask layerMask = LayerMask::Everything(),
                                                  QueryTriggers triggers = QueryTriggers::Collide);
  /// Moves every collider to its transform now instead of at the next step.
  static void SyncTransforms();
};

}  // namespace engine
