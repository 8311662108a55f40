// Meshes: the built-in primitives, OBJ files read into the engine's frame, and the per-vertex
// helpers. Sections: building primitives | reading OBJ files | primitives by type and name |
// parsing, bounds, normals and blend shapes | the asset loader (a model and its shape files).

#include "platform/render/mesh.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/content/asset_file.h"
#include "platform/content/content.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
// Upper limit of 32 MiB, applied separately to the model and to each of its shape files.
constexpr std::size_t kMaxObjBytes = std::size_t{32} << 20;

// ---------------------------------------------------------------------------------------------
// Building primitives
// ---------------------------------------------------------------------------------------------

/// Collects vertices and triangles; each triangle is turned clockwise-from-outside by its normals.
struct Builder {
  // Held by reference, so the mesh must outlive the builder.
  Mesh& mesh;

  // Appends to all three arrays together, which keeps them the same length, and returns the index
  // of the new vertex.
  std::uint32_t Vertex(Vec3 p, Vec3 n, Vec2 t) {
    mesh.vertices.push_back(p);
    mesh.normals.push_back(n);
    mesh.uv.push_back(t);
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
  }
  // The vertices must already carry their normals, since these decide the winding. With normals
  // +Y, a = (0,0,0), b = (0,0,1) and c = (1,0,0), the cross product is (0,1,0). It points along
  // the normals, so b and c are swapped and the triangle is stored as a, c, b, clockwise from
  // above.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& v = mesh.vertices;
    const Vec3 facing = glm::cross(v[b] - v[a], v[c] - v[a]);
    const Vec3 outward = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    if (glm::dot(facing, outward) > 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // The corners must run around the edge in order, in either direction; the quad is split along
  // the a to c diagonal.
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  /// A grid of (cols+1) x (rows+1) vertices from `at(u, v)`, u and v in 0..1; its texture
  /// coordinates span v0..v1, so grids of one mesh can keep their own strips of the texture.
  template <class F>
  void Grid(int cols, int rows, F&& at, float v0 = 0.f, float v1 = 1.f) {
    // Indices start after the vertices already present, so several grids and discs can share one
    // mesh.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c <= cols; ++c) {
        // Both counts must be at least 1 because they are divisors. On a closed shape the last
        // column repeats the positions of the first but has u = 1 instead of 0, so the texture
        // does not run backwards across the seam.
        const float u = static_cast<float>(c) / static_cast<float>(cols);
        const float v = static_cast<float>(r) / static_cast<float>(rows);
        auto [p, n] = at(u, v);
        Vertex(p, n, {u, v0 + v * (v1 - v0)});
      }
    }
    // Each row holds one vertex more than it has cells. A 32 by 16 grid has a stride of 33 and 33
    // * 17 = 561 vertices.
    const auto stride = static_cast<std::uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const std::uint32_t i =
            base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
        // Degenerate triangles at the poles are skipped by the area test.
        TriangleIfArea(i, i + 1, i + stride + 1);
        TriangleIfArea(i, i + stride + 1, i + stride);
      }
    }
  }
  // The cross product's length is twice the triangle's area. The small threshold, rather than
  // zero, allows for rounding at the upper pole, where the sine of the float value of pi is not
  // exactly 0.
  void TriangleIfArea(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& v = mesh.vertices;
    if (glm::length(glm::cross(v[b] - v[a], v[c] - v[a])) > 1e-9f) Triangle(a, b, c);
  }
  // Builds a fan around a centre vertex. The rim gets segments + 1 vertices, the last one closing
  // the circle at the first one's position. The texture coordinates trace a circle of radius 0.5
  // around (0.5, 0.5), so the disc shows the round middle of the texture.
  void Disc(float y, float radius, Vec3 normal, int segments) {
    const std::uint32_t centre = Vertex({0, y, 0}, normal, {0.5f, 0.5f});
    std::uint32_t first = 0, prev = 0;
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 p{radius * std::cos(a), y, radius * std::sin(a)};
      const std::uint32_t i =
          Vertex(p, normal, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
      if (s == 0) first = i;
      if (s > 0) Triangle(centre, prev, i);
      prev = i;
    }
    (void)first;
  }
};

using PosNormal = std::pair<Vec3, Vec3>;

// Each of the six faces gets its own four vertices, 24 in total, because corners shared between
// faces could not keep flat normals.
void BuildCube(Builder& b) {
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.f, -1.f}) {
      const Vec3 n = axes[axis] * sign;
      // The other two axes follow cyclically and stay the same for both signs. The corner order
      // therefore has the opposite winding on one of each pair of opposite faces, which Triangle
      // corrects.
      const Vec3 u = axes[(axis + 1) % 3] * 0.5f;
      const Vec3 v = axes[(axis + 2) % 3] * 0.5f;
      const Vec3 c = n * 0.5f;
      const auto i0 = b.Vertex(c - u - v, n, {0, 0});
      const auto i1 = b.Vertex(c + u - v, n, {1, 0});
      const auto i2 = b.Vertex(c + u + v, n, {1, 1});
      const auto i3 = b.Vertex(c - u + v, n, {0, 1});
      b.Quad(i0, i1, i2, i3);
    }
  }
}

// The angle u runs around the Y axis and v climbs from the bottom pole at 0 to the top pole at 1.
// The normal is the unit direction from the centre: u = 0, v = 0.5 gives (1, 0, 0), and with
// radius 0.5 and no offset the point is (0.5, 0, 0).
PosNormal SpherePoint(float u, float v, float radius, float yOffset) {
  const float theta = 2 * kPi * u, phi = kPi * v;
  const Vec3 n{std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
  return {n * radius + Vec3{0, yOffset, 0}, n};
}

void BuildSphere(Builder& b) {
  b.Grid(32, 16, [](float u, float v) { return SpherePoint(u, v, 0.5f, 0.f); });
}

// The cap's share is 0.785 / 2.57, about 0.305, so the strips are 0 to 0.305, 0.305 to 0.695 and
// 0.695 to 1. The cap spheres are centred at y = -0.5 and y = 0.5, which puts the poles at -1 and
// 1 and makes the equators meet the ends of the body.
void BuildCapsule(Builder& b) {
  // Lower cap (v 0..0.5 of a sphere), body, upper cap; radius 0.5, total height 2.
  // Each part has its own strip of the texture (by surface length: caps 0.785, body 1), so a
  // painted capsule never shares a texel between two places.
  constexpr float kCap = 0.785f / 2.57f;
  b.Grid(
      32, 8, [](float u, float v) { return SpherePoint(u, v * 0.5f, 0.5f, -0.5f); }, 0.f, kCap);
  b.Grid(
      32, 1,
      [](float u, float v) {
        const float theta = 2 * kPi * u;
        const Vec3 n{std::cos(theta), 0, std::sin(theta)};
        return PosNormal{n * 0.5f + Vec3{0, v - 0.5f, 0}, n};
      },
      kCap, 1.f - kCap);
  b.Grid(
      32, 8, [](float u, float v) { return SpherePoint(u, 0.5f + v * 0.5f, 0.5f, 0.5f); },
      1.f - kCap, 1.f);
}

// Radius 0.5, with y from -1 to 1. The discs add their own rim vertices instead of reusing the
// side's, so the edges keep separate normals and look sharp.
void BuildCylinder(Builder& b) {
  b.Grid(32, 1, [](float u, float v) {
    const float theta = 2 * kPi * u;
    const Vec3 n{std::cos(theta), 0, std::sin(theta)};
    return PosNormal{n * 0.5f + Vec3{0, 2 * v - 1, 0}, n};
  });
  b.Disc(1.f, 0.5f, {0, 1, 0}, 32);
  b.Disc(-1.f, 0.5f, {0, -1, 0}, 32);
}

// A flat square of 10 by 10 units facing +Y, with one cell per unit and 121 vertices.
void BuildPlane(Builder& b) {
  b.Grid(10, 10, [](float u, float v) {
    return PosNormal{{(u - 0.5f) * 10.f, 0, (v - 0.5f) * 10.f}, {0, 1, 0}};
  });
}

void BuildQuad(Builder& b) {
  // Faces -Z: a camera looking down +Z sees its front.
  const Vec3 n{0, 0, -1};
  const auto i0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
  const auto i1 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
  const auto i2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
  const auto i3 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.Quad(i0, i1, i2, i3);
}

// ---------------------------------------------------------------------------------------------
// Reading OBJ files
// ---------------------------------------------------------------------------------------------

/// The `width` values of entry `index` of a flat attribute list, or null when the index is out
/// of range (-1 means absent). Computed in 64 bits: 3 * index overflows an int for big indices.
const float* Tuple(const std::vector<float>& values, int index, int width) {
  if (index < 0) return nullptr;
  const std::uint64_t first = static_cast<std::uint64_t>(index) * static_cast<std::uint64_t>(width);
  // The whole entry must fit. With 12 floats and width 3, index 3 covers floats 9 to 11 and is
  // accepted, while index 4 would end at 15 and gives null.
  if (first + static_cast<std::uint64_t>(width) > values.size()) return nullptr;
  return values.data() + first;
}

struct ObjData {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
};

Result<ObjData> ReadObj(const std::string& text, std::string_view label) {
  ObjData d;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  std::istringstream in(text);
  // Material libraries named in the OBJ text are read from this empty stream, so parsing opens no
  // further files.
  std::istringstream empty;
  tinyobj::MaterialStreamReader reader(empty);
  // The last argument asks for triangulation; ParseObjWithSources relies on it when it takes the
  // indices three at a time.
  if (!tinyobj::LoadObj(&d.attrib, &d.shapes, &materials, &warn, &err, &in, &reader, true)) {
    return Error{std::string(label) + ": " + (err.empty() ? "unreadable OBJ" : err)};
  }
  if (d.attrib.vertices.empty()) return Error{std::string(label) + ": no vertices"};
  return d;
}

struct ParsedObj {
  std::shared_ptr<Mesh> mesh;
  /// The file's position index behind every vertex, for matching blend shapes.
  std::vector<int> sources;
};

// OBJ corners index positions, normals and texture coordinates separately, while the mesh has one
// index for all. Every distinct combination becomes one vertex: a position used with two different
// normals yields two vertices, both with the same entry in sources. That list runs parallel to the
// mesh's vertices and lets shape files be matched later.
Result<ParsedObj> ParseObjWithSources(const std::string& text, std::string_view label) {
  auto obj = ReadObj(text, label);
  if (!obj) return obj.error();
  const auto& a = obj.value().attrib;
  auto mesh = std::make_shared<Mesh>();
  std::map<std::tuple<int, int, int>, std::uint32_t> seen;
  std::vector<int> sources;
  bool haveNormals = true;
  for (const auto& shape : obj.value().shapes) {
    const auto& idx = shape.mesh.indices;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      std::uint32_t tri[3];
      for (int k = 0; k < 3; ++k) {
        const auto& i = idx[t + static_cast<std::size_t>(k)];
        const auto key = std::make_tuple(i.vertex_index, i.normal_index, i.texcoord_index);
        // The candidate index is the current vertex count, which is right only because a newly
        // inserted key always appends exactly one vertex below.
        auto [it, inserted] =
            seen.try_emplace(key, static_cast<std::uint32_t>(mesh->vertices.size()));
        if (inserted) {
          const float* p = Tuple(a.vertices, i.vertex_index, 3);
          if (!p) {
            return Error{std::string(label) + ": a face uses vertex " +
                         std::to_string(i.vertex_index) + " of " +
                         std::to_string(a.vertices.size() / 3)};
          }
          mesh->vertices.push_back({-p[0], p[1], p[2]});
          Vec3 n{0.f};
          if (const float* f = Tuple(a.normals, i.normal_index, 3)) {
            n = {-f[0], f[1], f[2]};
          } else {
            // One corner without a usable normal is enough to have the normals of the whole mesh
            // recomputed, including those the file supplied.
            haveNormals = false;
          }
          mesh->normals.push_back(n);
          Vec2 uv{0.f};
          if (const float* f = Tuple(a.texcoords, i.texcoord_index, 2)) uv = {f[0], f[1]};
          mesh->uv.push_back(uv);
          sources.push_back(i.vertex_index);
        }
        tri[k] = it->second;
      }
      // Mirroring X reverses the winding: counter-clockwise in the file is clockwise here.
      mesh->indices.insert(mesh->indices.end(), {tri[0], tri[1], tri[2]});
    }
  }
  if (mesh->indices.empty()) return Error{std::string(label) + ": no faces"};
  // Must wait until all triangles are in, as the normals are summed from the index list.
  if (!haveNormals) mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return ParsedObj{std::move(mesh), std::move(sources)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Primitives by type and name
// ---------------------------------------------------------------------------------------------

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
  // Every call builds a new mesh, so a caller may edit the result without affecting other
  // primitives.
  auto mesh = std::make_shared<Mesh>();
  Builder b{*mesh};
  switch (type) {
    case PrimitiveType::Cube:
      mesh->name = "cube", BuildCube(b);
      break;
    case PrimitiveType::Sphere:
      mesh->name = "sphere", BuildSphere(b);
      break;
    case PrimitiveType::Capsule:
      mesh->name = "capsule", BuildCapsule(b);
      break;
    case PrimitiveType::Cylinder:
      mesh->name = "cylinder", BuildCylinder(b);
      break;
    case PrimitiveType::Plane:
      mesh->name = "plane", BuildPlane(b);
      break;
    case PrimitiveType::Quad:
      mesh->name = "quad", BuildQuad(b);
      break;
  }
  mesh->RecalculateBounds();
  return mesh;
}

// The match is exact and case-sensitive: "cube" is found, "Cube" is not.
std::optional<PrimitiveType> Mesh::PrimitiveByName(std::string_view name) {
  static const std::pair<std::string_view, PrimitiveType> kNames[] = {
      {"cube", PrimitiveType::Cube},       {"sphere", PrimitiveType::Sphere},
      {"capsule", PrimitiveType::Capsule}, {"cylinder", PrimitiveType::Cylinder},
      {"plane", PrimitiveType::Plane},     {"quad", PrimitiveType::Quad}};
  for (const auto& [n, t] : kNames) {
    if (n == name) return t;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Parsing, bounds, normals and blend shapes
// ---------------------------------------------------------------------------------------------

Result<std::shared_ptr<Mesh>> Mesh::ParseObj(const std::string& text, std::string_view label) {
  auto parsed = ParseObjWithSources(text, label);
  if (!parsed) return parsed.error();
  return parsed.value().mesh;
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = Vec3{0.f};
    return;
  }
  // Starting from the first vertex rather than from zero keeps the origin out of the box when the
  // mesh lies away from it. Vertices (2,0,0) and (3,1,0) give exactly those two corners.
  boundsMin = boundsMax = vertices.front();
  for (const Vec3& v : vertices) {
    boundsMin = glm::min(boundsMin, v);
    boundsMax = glm::max(boundsMax, v);
  }
}

// Sums the face normals at each vertex and then normalises. The cross products keep their length,
// so larger triangles count for more: a right triangle with legs of 2 weighs four times as much as
// one with legs of 1. Vertices that are separate entries at the same position are not averaged
// together. The revision is not changed here, so callers editing an uploaded mesh must bump it
// themselves.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3{0.f});
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const auto a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // A triangle with an index beyond the vertex list is left out instead of reading past the end.
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Clockwise from the front in a left-handed frame: the outward normal is (c-a) x (b-a).
    const Vec3 n = glm::cross(vertices[c] - vertices[a], vertices[b] - vertices[a]);
    normals[a] += n, normals[b] += n, normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float len = glm::length(n);
    // Vertices used by no triangle, or whose face normals cancel out, get +Y, which avoids
    // dividing by zero.
    n = len > 0 ? n / len : Vec3{0, 1, 0};
  }
}

// If two shapes share a name, the first one is returned.
int Mesh::GetBlendShapeIndex(std::string_view shape) const {
  for (std::size_t i = 0; i < blendShapes.size(); ++i) {
    if (blendShapes[i].name == shape) return static_cast<int>(i);
  }
  return -1;
}

// Works on a copy, so the stored vertices stay unblended. Shapes without a weight count as 0 and
// surplus weights are ignored. Weights are percentages: 50 with a delta of (0, 0.2, 0) raises the
// vertex by 0.1. They are not clamped, so 150 moves past the full shape.
std::vector<Vec3> Mesh::BlendedVertices(const std::vector<float>& weights) const {
  std::vector<Vec3> out = vertices;
  const std::size_t n = std::min(weights.size(), blendShapes.size());
  for (std::size_t s = 0; s < n; ++s) {
    const float w = weights[s] / 100.f;
    if (w == 0.f) continue;
    const auto& d = blendShapes[s].deltaVertices;
    const std::size_t count = std::min(d.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) out[i] += d[i] * w;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The asset loader
// ---------------------------------------------------------------------------------------------

Result<std::shared_ptr<Mesh>> LoadMeshAsset(std::string_view name) {
  // Primitive names are tried first, so a model file called cube.obj is not reached through this
  // function.
  if (auto primitive = Mesh::PrimitiveByName(name)) return Mesh::CreatePrimitive(*primitive);
  auto path = ContentAssetPath("models", name, ".obj");
  if (!path) return path.error();
  std::error_code ec;
  // With the error code overload a failed check does not throw; it counts as a missing file and
  // leads to the error below.
  if (!std::filesystem::exists(path.value(), ec)) {
    return Error{"no mesh \"" + std::string(name) + "\": not a primitive and " +
                 path.value().string() + " does not exist"};
  }
  auto text = ReadTextFile(path.value(), kMaxObjBytes);
  if (!text) return text.error();
  auto parsed = ParseObjWithSources(text.value(), path.value().string());
  if (!parsed) return parsed.error();
  auto& mesh = parsed.value().mesh;
  mesh->name = std::string(name);
  const std::vector<int>& sources = parsed.value().sources;
  const std::string prefix = std::string(name) + "@";
  std::vector<std::filesystem::path> shapes;
  // If the directory cannot be opened, the loop sees no entries and the model loads without blend
  // shapes.
  for (const auto& entry : std::filesystem::directory_iterator(path.value().parent_path(), ec)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(prefix) && file.ends_with(".obj")) shapes.push_back(entry.path());
  }
  // Directory order is unspecified. Sorting gives the shapes a steady order, which matters because
  // weights are matched to shapes by index.
  std::sort(shapes.begin(), shapes.end());
  // A shape file that cannot be read or parsed, or that has too few vertices, fails the whole mesh
  // rather than being skipped.
  for (const auto& shapePath : shapes) {
    auto shapeText = ReadTextFile(shapePath, kMaxObjBytes);
    if (!shapeText) return shapeText.error();
    auto shapeObj = ReadObj(shapeText.value(), shapePath.string());
    if (!shapeObj) return shapeObj.error();
    const auto& moved = shapeObj.value().attrib.vertices;
    BlendShape shape;
    const std::string file = shapePath.stem().string();
    shape.name = file.substr(prefix.size());
    // Goes through the mesh's vertices, not the file's, so split vertices each get a delta. A
    // vertex made from file position 2 reads floats 6 to 8 of the shape's list. The shape file's
    // own faces play no part, and surplus positions in it are ignored.
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const float* m = Tuple(moved, sources[i], 3);
      if (!m) {
        return Error{shapePath.string() + ": fewer vertices than " + path.value().string()};
      }
      // X is mirrored just as for the base mesh; otherwise the difference would mix two frames. A
      // point moved from x = 1 to 1.5 in the files goes from -1 to -1.5 here, a delta of -0.5.
      const Vec3 p{-m[0], m[1], m[2]};
      shape.deltaVertices.push_back(p - mesh->vertices[i]);
    }
    mesh->blendShapes.push_back(std::move(shape));
  }
  return mesh;
}

namespace {

// Ties the "mesh" prefix to LoadMeshAsset during static initialisation.
[[maybe_unused]] const bool kMeshLoaderRegistered = [] {
  Content::RegisterAssetLoader(Mesh::kAssetPrefix, LoadMeshAsset);
  return true;
}();

}  // namespace
}  // namespace engine
