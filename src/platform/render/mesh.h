#pragma once
// Mesh: triangles with positions, normals and UVs, plus named blend shapes. Asset prefix "mesh":
//   "cube", "sphere", "capsule", "cylinder", "plane", "quad"   built-in primitives
//   content/models/<Name>.obj                                  anything else (tinyobjloader)
//   content/models/<Name>@<Shape>.obj                          a blend shape of <Name>: same
//                                                              vertex list, moved positions
// Triangles follow the engine's left-handed convention: clockwise seen from the front.
// OBJ files are right-handed; X is mirrored on import so a model looks as in its authoring tool.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/result.h"
#include "platform/scene/math.h"

namespace engine {

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

struct BlendShape {
  std::string name;
  /// Per vertex, added to the position at weight 100.
  std::vector<Vec3> deltaVertices;
};

class Mesh {
 public:
  static constexpr const char* kAssetPrefix = "mesh";

  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  /// Three per triangle.
  std::vector<std::uint32_t> indices;
  std::vector<BlendShape> blendShapes;
  Vec3 boundsMin{0.f};
  Vec3 boundsMax{0.f};
  /// Whoever edits the arrays bumps this, so the renderer uploads again.
  std::uint32_t revision = 1;
  /// The renderer's key for its GPU copy; 0 until it uploads.
  mutable std::uint32_t gpuHandle = 0;

  static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
  static std::optional<PrimitiveType> PrimitiveByName(std::string_view name);
  /// Parses OBJ text (triangulated; missing normals are computed, missing UVs are zero).
  static Result<std::shared_ptr<Mesh>> ParseObj(const std::string& text, std::string_view label);

  void RecalculateBounds();
  void RecalculateNormals();
  /// -1 when the mesh has no shape of that name.
  int GetBlendShapeIndex(std::string_view shape) const;
  /// Positions with the blend shapes applied; `weights` in 0..100 per shape index.
  std::vector<Vec3> BlendedVertices(const std::vector<float>& weights) const;
};

/// Resolves "mesh:<name>": a primitive, else content/models/<name>.obj with its blend shapes.
Result<std::shared_ptr<Mesh>> LoadMeshAsset(std::string_view name);

}  // namespace engine
