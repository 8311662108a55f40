/*
 * Turns the scene into a RenderFrame and submits it. Gather walks the objects once, fixing the
 * lights and listing what can be drawn; BuildFrame then puts that list through each camera's layer
 * mask, filling one CameraPass per camera, and adds the UI last. The gathered list and the frame
 * outlive a build so their storage can be reused, which is why both are cleared before they are
 * refilled. RenderNow builds and submits, and AfterLateUpdate calls it.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/outline.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/ui_pass.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"

namespace engine::render {
namespace {

// Owns nothing: model points at the matrix the object's transform returns by reference, so an
// entry is good only while the scene stays as it was gathered.
struct MeshEntry {
  const Mesh* mesh;
  Renderer* renderer;
  const Mat4* model;
};

struct LineEntry {
  LineRenderer* line;
};

/// What the scene holds this frame, gathered once for every camera.
struct Gathered {
  std::vector<MeshEntry> meshes;
  std::vector<LineRenderer*> lines;
  std::vector<ParticleSystem*> particles;
  std::vector<Outline*> outlines;
};

// Kept between frames for its vectors' capacity, one per thread. Its pointers are stale once a
// build ends, so nothing may read it before Gather has refilled it.
thread_local Gathered tGathered;

// The fallbacks are made on the first call and live until the program exits, so a frame may hold
// their addresses. Sharing one object per name also lets items without a material sort and batch
// together. A name other than Lines or Particles gets Standard.
const Material& DefaultMaterial(const char* shader) {
  static const auto kStandard = Material::Create("Standard");
  static const auto kLines = Material::Create("Lines");
  static const auto kParticles = Material::Create("Particles");
  if (std::string_view(shader) == "Lines") return *kLines;
  if (std::string_view(shader) == "Particles") return *kParticles;
  return *kStandard;
}

Shading ShadingOf(const Material& m) {
  return m.shader().starts_with("Unlit") ? Shading::Unlit : Shading::Lit;
}

// One sign is enough: a colour alpha of 0.5 sends the item to the depth-sorted list whatever its
// shader is called.
bool IsTransparent(const Material& m) {
  return m.GetFloat("_Alpha") < 1.f || m.color().a < 1.f ||
         m.shader().find("Transparent") != std::string::npos;
}

// Null means nothing to draw, as for a MeshRenderer without a MeshFilter, so callers must test it.
// For a skinned renderer the call may rebuild the baked mesh.
const Mesh* MeshOf(Renderer& r) {
  if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(&r)) return skinned->BakedMesh();
  if (dynamic_cast<MeshRenderer*>(&r)) {
    if (auto* filter = r.GetComponent<MeshFilter>()) return filter->mesh.get();
  }
  return nullptr;
}

// Appends to frame.lights without clearing it, so the frame must have been Reset first.
void Gather(Gathered& g, RenderFrame& frame) {
  g.meshes.clear();
  g.lines.clear();
  g.particles.clear();
  g.outlines.clear();
  // Below zero, so that a directional light of intensity 0 still counts as the sun when there is
  // no brighter one.
  float brightest = -1.f;
  LightItem sun;
  bool haveSun = false;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        for (Component* c : go.components()) {
          if (auto* r = dynamic_cast<Renderer*>(c)) {
            if (!r->enabled) continue;
            if (auto* line = dynamic_cast<LineRenderer*>(r)) {
              // Fewer than two positions make no segment, and AddLine relies on having points.
              if (line->positions.size() >= 2) g.lines.push_back(line);
            } else if (const Mesh* mesh = MeshOf(*r); mesh && !mesh->indices.empty()) {
              g.meshes.push_back({mesh, r, &go.transform()->localToWorldMatrix()});
            }
          } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            if (ps->isActiveAndEnabled() && ps->particleCount() > 0) g.particles.push_back(ps);
          } else if (auto* o = dynamic_cast<Outline*>(c)) {
            if (o->isActiveAndEnabled()) g.outlines.push_back(o);
          } else if (auto* light = dynamic_cast<Light*>(c)) {
            if (!light->isActiveAndEnabled()) continue;
            LightItem item;
            item.type = light->type;
            item.color = Vec3{light->color.r, light->color.g, light->color.b} * light->intensity;
            item.range = light->range;
            if (light->type == LightType::Directional) {
              item.vector = go.transform()->forward();
              // Only the brightest directional light is kept. The strict comparison lets the first
              // one met win a tie: of 0.5, 1.2 and 1.2 the second is taken.
              if (light->intensity > brightest)
                brightest = light->intensity, sun = item, haveSun = true;
            } else {
              item.vector = go.transform()->position();
              frame.lights.push_back(item);
            }
          }
        }
        return false;
      },
      false);
  // The sun, if there is one, comes first in the list, ahead of the lights that have a position.
  if (haveSun) frame.lights.insert(frame.lights.begin(), sun);
}

bool Culled(const Component& c, LayerMask mask) { return !mask.Contains(c.gameObject()->layer); }

// Adds one item per material slot, each with the whole mesh, and one with the default material
// when there are no slots. An empty slot also falls back to the default.
void AddMeshes(const Gathered& g, CameraPass& pass, LayerMask mask) {
  for (const MeshEntry& e : g.meshes) {
    if (Culled(*e.renderer, mask)) continue;
    const auto& mats = e.renderer->sharedMaterials;
    const std::size_t n = std::max<std::size_t>(1, mats.size());
    // The fourth column is the object's origin, so sorting goes by the pivot and not by the middle
    // of the mesh. The view looks down -Z: an origin 5 units ahead has z -5 and depth 5.
    const Vec3 centre = Vec3((*e.model)[3]);
    const float depth = -(pass.view * Vec4(centre, 1.f)).z;
    for (std::size_t i = 0; i < n; ++i) {
      const Material* m = i < mats.size() && mats[i] ? mats[i].get() : &DefaultMaterial("Standard");
      DrawItem item{e.mesh, m, *e.model, ShadingOf(*m), depth};
      (IsTransparent(*m) ? pass.transparent : pass.opaque).push_back(item);
    }
  }
  // Farthest first, since blending needs what lies behind to be drawn already.
  std::sort(pass.transparent.begin(), pass.transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  // Grouping by material and mesh spares state changes in the back end.
  std::sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
  });
}

// A renderer below two active outlines gets an item from each. Asking MeshOf again costs little
// for a skinned mesh, whose bake is reused while its weights and source are unchanged.
void AddOutlines(const Gathered& g, CameraPass& pass, LayerMask mask) {
  for (Outline* o : g.outlines) {
    for (Renderer* r : o->gameObject()->GetComponentsInChildren<Renderer>()) {
      if (!r->enabled || Culled(*r, mask)) continue;
      if (const Mesh* mesh = MeshOf(*r)) {
        pass.outlines.push_back(
            {mesh, r->transform()->localToWorldMatrix(), o->outlineColor, o->outlineWidth});
      }
    }
  }
}

// Lines and particles with the same material share a batch. The reference lasts only until the
// next batch is added, so finish writing to it before calling this again.
Batch& BatchFor(CameraPass& pass, const Material* m) {
  for (Batch& b : pass.batches) {
    if (b.material == m) return b;
  }
  pass.batches.push_back({m, {}});
  return pass.batches.back();
}

// Corners go in order around the edge; the triangles a b c and a c d share the diagonal from a to
// c.
void PushQuad(std::vector<BatchVertex>& out, const BatchVertex& a, const BatchVertex& b,
              const BatchVertex& c, const BatchVertex& d) {
  out.insert(out.end(), {a, b, c, a, c, d});
}

// Builds a ribbon of one quad per segment. Width, colour and stretched u follow the distance
// travelled, not the point index: with segments of 3 and 1 the middle point has t 0.75, so a width
// going from 2 to 1 is 1.25 there.
void AddLine(LineRenderer& line, CameraPass& pass) {
  std::vector<Vec3> pts = line.WorldPositions();
  // Closing the loop repeats the first point, so the closing segment counts towards the length as
  // well.
  if (line.loop && pts.size() > 2) pts.push_back(pts.front());
  std::vector<float> along(pts.size(), 0.f);
  for (std::size_t i = 1; i < pts.size(); ++i)
    along[i] = along[i - 1] + glm::length(pts[i] - pts[i - 1]);
  // The floor keeps t defined when all the points coincide.
  const float total = std::max(along.back(), 1e-6f);
  const Material* m =
      line.sharedMaterial() ? line.sharedMaterial().get() : &DefaultMaterial("Lines");
  auto& out = BatchFor(pass, m).vertices;
  const Vec3 planeNormal = line.transform()->forward();
  const auto vertex = [&](std::size_t i, const Vec3& side, float v) {
    const float t = along[i] / total;
    const float w = line.startWidth + (line.endWidth - line.startWidth) * t;
    const float u = line.textureMode == LineTextureMode::Stretch ? t : along[i];
    return BatchVertex{pts[i] + side * (0.5f * w), {u, v}, Lerp(line.startColor, line.endColor, t)};
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec3 dir = pts[i + 1] - pts[i];
    // Coinciding points give no direction to build a side from.
    if (glm::length(dir) < 1e-7f) continue;
    // For View alignment this runs from the eye to the segment's middle, so each camera gets its
    // own ribbon.
    const Vec3 facing = line.alignment == LineAlignment::View
                            ? (pts[i] + pts[i + 1]) * 0.5f - pass.eye
                            : planeNormal;
    Vec3 side = glm::cross(dir, facing);
    // A segment pointing straight along the facing vector has a zero cross product, and
    // normalizing that would give NaN. World up is tried next, then the X axis for a segment that
    // is vertical too.
    if (glm::length(side) < 1e-7f) side = glm::cross(dir, Vec3{0, 1, 0});
    if (glm::length(side) < 1e-7f) side = Vec3{1, 0, 0};
    side = glm::normalize(side);
    PushQuad(out, vertex(i, -side, 0.f), vertex(i + 1, -side, 0.f), vertex(i + 1, side, 1.f),
             vertex(i, side, 1.f));
  }
}

// The camera's right and up axes span the quad, so it faces the view. Size is the full edge: 2
// puts each edge 1 unit from the centre.
void AddParticles(ParticleSystem& ps, CameraPass& pass, const Vec3& right, const Vec3& up) {
  const Material* m = !ps.materials.empty() && ps.materials.front() ? ps.materials.front().get()
                                                                    : &DefaultMaterial("Particles");
  auto& out = BatchFor(pass, m).vertices;
  for (const Particle& p : ps.particles()) {
    const Vec3 r = right * (0.5f * p.size), u = up * (0.5f * p.size);
    PushQuad(out, {p.position - r - u, {0, 0}, p.color}, {p.position + r - u, {1, 0}, p.color},
             {p.position + r + u, {1, 1}, p.color}, {p.position - r + u, {0, 1}, p.color});
  }
}

}  // namespace

// The inverse of the pose gives camera space with +Z ahead; the scale, applied after it, flips Z
// so that a point 5 units ahead lands at -5.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
  const Mat4 world = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
  return glm::scale(Mat4(1.f), Vec3{1, 1, -1}) * glm::inverse(world);
}

// The field of view is vertical, as glm::perspective takes it. The floor on aspect avoids a
// division by 0 for a target of width 0.
Mat4 ProjectionMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane) {
  return glm::perspective(glm::radians(fovDegrees), std::max(aspect, 1e-4f), nearPlane, farPlane);
}

void RenderFrame::Reset() {
  lights.clear();
  ui.clear();
  // Passes keep their inner lists' storage for the next frame.
  for (CameraPass& p : passes) {
    p.opaque.clear();
    p.transparent.clear();
    p.outlines.clear();
    for (Batch& b : p.batches) b.vertices.clear();
    p.batches.clear();
  }
}

// Counts list entries, so a mesh with three material slots adds 3 and a batch adds 1 however many
// vertices it has.
std::size_t RenderFrame::DrawCount() const {
  std::size_t n = ui.size();
  for (const CameraPass& p : passes) {
    n += p.opaque.size() + p.transparent.size() + p.outlines.size() + p.batches.size();
  }
  return n;
}

void RenderSystem::SetRenderScale(float scale) {
  // std::clamp would let NaN through, because its comparisons with NaN are all false.
  if (std::isnan(scale)) return;
  renderScale_ = std::clamp(scale, kMinRenderScale, kMaxRenderScale);
}

void RenderSystem::BuildFrame(RenderFrame& frame, int width, int height) {
  frame.Reset();
  frame.width = width;
  frame.height = height;
  frame.renderScale = renderScale_;
  frame.clearColor = clearColor;
  frame.ambient = ambientLight;
  Gathered& g = tGathered;
  Gather(g, frame);
  std::vector<Camera*> cameras = Camera::allCameras();
  // Lower depth is drawn first; the stable sort keeps cameras of equal depth in the order
  // allCameras gave.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  std::size_t used = 0;
  for (Camera* cam : cameras) {
    // Slots from the last frame are reused. Adding one may move the others, so the reference to a
    // pass is taken afterwards and only used within this iteration.
    if (frame.passes.size() <= used) frame.passes.emplace_back();
    CameraPass& pass = frame.passes[used++];
    const Transform& t = *cam->transform();
    const Quat rot = t.rotation();
    pass.eye = t.position();
    pass.view = ViewMatrix(pass.eye, rot);
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
    pass.projection =
        ProjectionMatrix(cam->fieldOfView, aspect, cam->nearClipPlane, cam->farClipPlane);
    // Only the first camera clears the colour; later ones draw over its picture.
    pass.clearColor = used == 1;
    const LayerMask mask = cam->cullingMask;
    AddMeshes(g, pass, mask);
    AddOutlines(g, pass, mask);
    for (LineRenderer* line : g.lines) {
      if (!Culled(*line, mask)) AddLine(*line, pass);
    }
    for (ParticleSystem* ps : g.particles) {
      if (!Culled(*ps, mask)) AddParticles(*ps, pass, rot * math::kRight, rot * math::kUp);
    }
  }
  // Drops passes left from a frame that had more cameras, which would otherwise be submitted
  // empty.
  frame.passes.resize(used);
  BuildUiPass(frame);
}

void RenderSystem::AfterLateUpdate() {
  if (!backend_ || !backend_->draws()) return;
  RenderNow();
}

void RenderSystem::RenderNow() {
  // Tested here as well because RenderNow can be called without AfterLateUpdate.
  if (!backend_ || !backend_->draws()) return;
  BuildFrame(frame_, backend_->width(), backend_->height());
  backend_->Submit(frame_);
  ++submitted_;
  if (afterSubmit) afterSubmit();
}

}  // namespace engine::render
