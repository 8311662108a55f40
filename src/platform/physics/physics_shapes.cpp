// Bullet shapes from collider parameters and lossy scale.

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_records.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// shapes
// ---------------------------------------------------------------------------------------------

namespace {

// Builds a convex hull from raw vertices and leaves the scale to the shape, so the points go in
// unscaled. An empty vertex list gives a btEmptyShape, so the collider can stay registered without
// a surface.
std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& points, const Vec3& scale) {
  if (points.empty()) return std::make_unique<btEmptyShape>();
  auto hull = std::make_unique<btConvexHullShape>();
  // Passing false puts off the bounds update, which would otherwise run over the points again for
  // each one added. The recalcLocalAabb call below makes up for it once.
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
  // The old shape may be a scaled wrapper that points at store.bvh, so it goes before the mesh
  // branch can replace that tree. Callers must already have taken it out of its Bullet object or
  // compound.
  store.shape.reset();
  switch (p.kind) {
    case detail::ShapeKind::Box: {
      const Vec3 half = glm::abs(p.size) * s * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // The margin is capped at a fifth of the smallest half extent, so a slab 0.1 thick (half
      // extent 0.05) gets at most 0.01. A flat box with a zero extent keeps the margin it was
      // built with.
      const float smallest = std::min({half.x, half.y, half.z});
      if (smallest > 0.f) box->setMargin(std::min(box->getMargin(), smallest * 0.2f));
      store.shape = std::move(box);
      break;
    }
    case detail::ShapeKind::Sphere:
      // A sphere can't be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
      // becomes 1.5.
      store.shape = std::make_unique<btSphereShape>(std::abs(p.radius) * std::max({s.x, s.y, s.z}));
      break;
    case detail::ShapeKind::Capsule: {
      const int axis = std::clamp(p.direction, 0, 2);
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float radius = std::abs(p.radius) * across;
      // Bullet wants the length between the cap centres, not the full height. With radius 0.5,
      // height 2, direction 1 and scale (2, 1, 1), the radius is 1 and the cylinder max(0, 2 - 2)
      // = 0, which leaves a sphere.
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
      // A body's compound gets the hull even for a triangle mesh, and this path never looks at the
      // indices.
      if (p.kind == detail::ShapeKind::ConvexMesh || forBody) {
        store.shape = MakeHull(mesh.vertices, s);
        break;
      }
      // The tree is built from unscaled vertices, so a change of scale alone reuses it and makes
      // just a new wrapper. Only a new mesh revision, or having no tree yet, pays for a rebuild.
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
        // No tree is stored on this path, so the next build checks the indices again and logs
        // again if they are still bad.
        if (!valid || mesh.indices.empty()) {
          store.shape = std::make_unique<btEmptyShape>();
          break;
        }
        for (const Vec3& v : mesh.vertices)
          store.vertices.insert(store.vertices.end(), {v.x, v.y, v.z});
        store.indices = mesh.indices;
        // Bullet keeps pointers into store.indices and store.vertices, not copies. Neither vector
        // may be resized while this array or the tree over it is in use.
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

}  // namespace engine
