#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <tuple>

#include "platform/render/font_atlas.h"
#include "platform/render/render_system.h"

// Sections: shaders and helpers, then creation and targets / GPU copies of meshes, textures
// and fonts / the frame / reclaiming.

namespace engine::render {
namespace {

// Mesh UVs have v = 0 at the bottom; textures are uploaded with their top row first.
constexpr const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vec2 uv = aUv * uST.xy + uST.zw;
  vUv = vec2(uv.x, 1.0 - uv.y);
  gl_Position = uViewProj * w;
})";

constexpr const char* kLitFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uLit;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec3 uPointPos[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
out vec4 oColor;
void main() {
  vec4 base = texture(uTex, vUv) * uColor;
  if (uLit == 0) { oColor = base; return; }
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i] - vWorld;
    float dist = max(length(d), 1e-4);
    float att = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
    light += uPointColor[i] * max(dot(n, d / dist), 0.0) * att * att;
  }
  oColor = vec4(base.rgb * light, base.a);
})";

// Pushes each vertex out along its normal as seen on screen, by a fixed number of pixels.
constexpr const char* kOutlineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec2 uPixel;
uniform float uWidth;
void main() {
  vec4 clip = uViewProj * uModel * vec4(aPos, 1.0);
  vec4 dir = uViewProj * vec4(mat3(uModel) * aNormal, 0.0);
  vec2 d = dir.xy;
  if (dot(d, d) > 1e-12) clip.xy += normalize(d) * uPixel * uWidth * clip.w;
  gl_Position = clip;
})";

constexpr const char* kFlatFs = R"(#version 330 core
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = uColor; })";

constexpr const char* kBatchVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uST;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec2 uv = aUv * uST.xy + uST.zw;
  vUv = vec2(uv.x, 1.0 - uv.y);
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

constexpr const char* kBatchFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor * uColor; })";

constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uSize * 2.0 - 1.0, 0.0, 1.0);
})";

constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uFont;
out vec4 oColor;
void main() {
  vec4 t = texture(uTex, vUv);
  oColor = uFont == 1 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
})";

constexpr std::int64_t kUnusedFrames = 600;

Result<GLuint> Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    return Error{std::string("shader: ") + log};
  }
  return s;
}

Result<GLuint> Link(const char* vs, const char* fs) {
  const auto vertex = Compile(GL_VERTEX_SHADER, vs);
  if (!vertex) return vertex.error();
  const GLuint v = vertex.value();
  const auto fragment = Compile(GL_FRAGMENT_SHADER, fs);
  if (!fragment) {
    glDeleteShader(v);
    return fragment.error();
  }
  const GLuint f = fragment.value();
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    return Error{std::string("program: ") + log};
  }
  return p;
}

void SetColor(int location, const Color& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

Color MaterialTint(const Material& m) {
  Color c = m.HasProperty("_TintColor") && !m.HasProperty(kColorProperty) ? m.GetColor("_TintColor")
                                                                          : m.color();
  c.a *= m.HasProperty("_Alpha") ? m.GetFloat("_Alpha") : 1.f;
  return c;
}

Vec4 MaterialST(const Material& m) {
  return {m.mainTextureScale.x, m.mainTextureScale.y,
          m.mainTextureOffset.x + m.GetFloat("_OffsetX"), m.mainTextureOffset.y};
}

void VertexLayout(std::initializer_list<int> sizes) {
  int stride = 0;
  for (int s : sizes) stride += s;
  std::size_t offset = 0;
  GLuint index = 0;
  for (int s : sizes) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index++, s, GL_FLOAT, GL_FALSE, stride * static_cast<int>(sizeof(float)),
                          reinterpret_cast<const void*>(offset));
    offset += static_cast<std::size_t>(s) * sizeof(float);
  }
}

}  // namespace

int GlRenderer::Program::Uniform(const char* name) const { return glGetUniformLocation(id, name); }

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create() {
  auto r = std::unique_ptr<GlRenderer>(new GlRenderer());
  if (auto built = r->Build(); !built) return built.error();
  return r;
}

Result<void> GlRenderer::Build() {
  if (epoxy_gl_version() < 33) return Error{"OpenGL 3.3 is not available"};
  for (auto [program, vs, fs] :
       {std::tuple{&lit_, kLitVs, kLitFs}, std::tuple{&outline_, kOutlineVs, kFlatFs},
        std::tuple{&batch_, kBatchVs, kBatchFs}, std::tuple{&ui_, kUiVs, kUiFs}}) {
    auto linked = Link(vs, fs);
    if (!linked) return linked.error();
    program->id = linked.value();
  }
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenVertexArrays(1, &streamVao_);
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &streamVbo_);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  VertexLayout({3, 2, 4});
  glBindVertexArray(uiVao_);
  VertexLayout({2, 2, 4});
  glBindVertexArray(0);
  return {};
}

GlRenderer::~GlRenderer() {
  for (const GpuMesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (const GpuTexture& t : textures_) glDeleteTextures(1, &t.id);
  for (const Program* p : {&lit_, &outline_, &batch_, &ui_}) {
    if (p->id) glDeleteProgram(p->id);
  }
  ReleaseSceneBuffer();
  glDeleteTextures(1, &white_);
  glDeleteVertexArrays(1, &streamVao_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteBuffers(1, &streamVbo_);
}

void GlRenderer::SetTarget(std::uint32_t framebuffer, int width, int height) {
  framebuffer_ = framebuffer;
  width_ = width;
  height_ = height;
}

void GlRenderer::Finish() { glFinish(); }

std::size_t GlRenderer::cachedMeshes() const {
  return static_cast<std::size_t>(
      std::count_if(meshes_.begin(), meshes_.end(), [](const GpuMesh& m) { return m.owner; }));
}

std::size_t GlRenderer::cachedTextures() const {
  return static_cast<std::size_t>(std::count_if(textures_.begin(), textures_.end(),
                                                [](const GpuTexture& t) { return t.owner; }));
}

// ---------------------------------------------------------------------------------------------
// GPU copies of meshes, textures and fonts
// ---------------------------------------------------------------------------------------------

const GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh& mesh) {
  // A handle is trusted only while its slot still names this mesh: copies and new meshes at a
  // freed address get slots of their own.
  GpuMesh* slot = nullptr;
  if (mesh.gpuHandle > 0 && mesh.gpuHandle <= meshes_.size() &&
      meshes_[mesh.gpuHandle - 1].owner == &mesh) {
    slot = &meshes_[mesh.gpuHandle - 1];
  }
  if (!slot) {
    auto it =
        std::find_if(meshes_.begin(), meshes_.end(), [](const GpuMesh& m) { return !m.owner; });
    if (it == meshes_.end()) it = meshes_.insert(meshes_.end(), GpuMesh{});
    slot = &*it;
    mesh.gpuHandle = static_cast<std::uint32_t>(it - meshes_.begin()) + 1;
    slot->owner = &mesh;
    slot->revision = 0;
    if (!slot->vao) {
      glGenVertexArrays(1, &slot->vao);
      glGenBuffers(1, &slot->vbo);
      glGenBuffers(1, &slot->ebo);
    }
  }
  slot->lastUsed = frame_;
  if (slot->revision != mesh.revision) {
    std::vector<float> data;
    data.reserve(mesh.vertices.size() * 8);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      const Vec3& p = mesh.vertices[i];
      const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0, 1, 0};
      const Vec2 t = i < mesh.uv.size() ? mesh.uv[i] : Vec2{0.f};
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    VertexLayout({3, 3, 2});
    glBindVertexArray(0);
    slot->count = static_cast<int>(mesh.indices.size());
    slot->revision = mesh.revision;
  }
  return *slot;
}

std::uint32_t GlRenderer::TextureFor(const Texture* texture) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->pixels.size() < static_cast<std::size_t>(texture->width) *
                                   static_cast<std::size_t>(texture->height) * 4) {
    return white_;
  }
  GpuTexture* slot = nullptr;
  if (texture->gpuHandle > 0 && texture->gpuHandle <= textures_.size() &&
      textures_[texture->gpuHandle - 1].owner == texture) {
    slot = &textures_[texture->gpuHandle - 1];
  }
  if (!slot) {
    auto it = std::find_if(textures_.begin(), textures_.end(),
                           [](const GpuTexture& t) { return !t.owner; });
    if (it == textures_.end()) it = textures_.insert(textures_.end(), GpuTexture{});
    slot = &*it;
    const_cast<Texture*>(texture)->gpuHandle =
        static_cast<std::uint32_t>(it - textures_.begin()) + 1;
    slot->owner = texture;
    slot->revision = texture->revision + 1;  // forces the first upload
    if (!slot->id) glGenTextures(1, &slot->id);
  }
  slot->lastUsed = frame_;
  glBindTexture(GL_TEXTURE_2D, slot->id);
  if (slot->revision != texture->revision && texture->CanUpdateRect(slot->revision)) {
    // Painting touches a small patch per frame: send only the rows and columns it changed.
    const Texture::Rect& r = texture->changedRect;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, texture->width);
    glTexSubImage2D(
        GL_TEXTURE_2D, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_UNSIGNED_BYTE,
        texture->pixels.data() + (static_cast<std::size_t>(r.y0) * texture->width + r.x0) * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    slot->revision = texture->revision;
    const_cast<Texture*>(texture)->changedRect = {};
  } else if (slot->revision != texture->revision) {
    const_cast<Texture*>(texture)->changedRect = {};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    slot->revision = texture->revision;
  }
  return slot->id;
}

std::uint32_t GlRenderer::FontTexture(const FontAtlas& atlas) {
  if (!atlas.ok()) return white_;
  GpuTexture* slot = nullptr;
  if (atlas.gpuHandle > 0 && atlas.gpuHandle <= textures_.size() &&
      textures_[atlas.gpuHandle - 1].owner == &atlas) {
    slot = &textures_[atlas.gpuHandle - 1];
  }
  if (!slot) {
    auto it = std::find_if(textures_.begin(), textures_.end(),
                           [](const GpuTexture& t) { return !t.owner; });
    if (it == textures_.end()) it = textures_.insert(textures_.end(), GpuTexture{});
    slot = &*it;
    atlas.gpuHandle = static_cast<std::uint32_t>(it - textures_.begin()) + 1;
    slot->owner = &atlas;
    if (!slot->id) glGenTextures(1, &slot->id);
    glBindTexture(GL_TEXTURE_2D, slot->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // The font never changes: nothing may reclaim its slot.
  slot->lastUsed = frame_ + kUnusedFrames * 1000;
  glBindTexture(GL_TEXTURE_2D, slot->id);
  return slot->id;
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void GlRenderer::Submit(const RenderFrame& frame) {
  ++frame_;
  const bool scaled = std::abs(frame.renderScale - 1.f) > 1e-3f && !frame.passes.empty();
  if (scaled) {
    const int w = std::max(1, static_cast<int>(std::lround(width_ * frame.renderScale)));
    const int h = std::max(1, static_cast<int>(std::lround(height_ * frame.renderScale)));
    PrepareSceneBuffer(w, h);
    DrawPasses(frame, scene_.framebuffer, w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
  } else {
    ReleaseSceneBuffer();
    DrawPasses(frame, framebuffer_, width_, height_);
  }
  DrawUi(frame);
  glBindVertexArray(0);
  if (frame_ % 120 == 0) CollectGarbage();
}

void GlRenderer::DrawPasses(const RenderFrame& frame, std::uint32_t framebuffer, int width,
                            int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, frame.clearColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  for (const CameraPass& pass : frame.passes) DrawPass(frame, pass);
}

void GlRenderer::PrepareSceneBuffer(int width, int height) {
  if (scene_.framebuffer && scene_.width == width && scene_.height == height) return;
  ReleaseSceneBuffer();
  glGenFramebuffers(1, &scene_.framebuffer);
  glGenTextures(1, &scene_.color);
  glBindTexture(GL_TEXTURE_2D, scene_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &scene_.depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, scene_.depthStencil);
  // The outline pass needs the stencil as much as the full-size target has it.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            scene_.depthStencil);
  scene_.width = width;
  scene_.height = height;
}

void GlRenderer::ReleaseSceneBuffer() {
  if (!scene_.framebuffer) return;
  glDeleteFramebuffers(1, &scene_.framebuffer);
  glDeleteTextures(1, &scene_.color);
  glDeleteRenderbuffers(1, &scene_.depthStencil);
  scene_ = SceneBuffer{};
}

void GlRenderer::SetLights(const RenderFrame& frame, const CameraPass& pass) {
  glUniform3f(lit_.Uniform("uAmbient"), frame.ambient.r, frame.ambient.g, frame.ambient.b);
  Vec3 sunDir{0, -1, 0}, sunColor{0.f};
  std::vector<const LightItem*> points;
  for (const LightItem& l : frame.lights) {
    if (l.type == LightType::Directional) {
      if (sunColor == Vec3{0.f}) sunDir = glm::normalize(l.vector), sunColor = l.color;
    } else {
      points.push_back(&l);
    }
  }
  std::sort(points.begin(), points.end(), [&](const LightItem* a, const LightItem* b) {
    return glm::length(a->vector - pass.eye) < glm::length(b->vector - pass.eye);
  });
  if (points.size() > static_cast<std::size_t>(kMaxPointLights)) points.resize(kMaxPointLights);
  glUniform3fv(lit_.Uniform("uSunDir"), 1, glm::value_ptr(sunDir));
  glUniform3fv(lit_.Uniform("uSunColor"), 1, glm::value_ptr(sunColor));
  glUniform1i(lit_.Uniform("uPointCount"), static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Spelled out: building the names at run time trips a g++ 12 -Wrestrict false positive.
    static const char* const kPos[] = {"uPointPos[0]", "uPointPos[1]", "uPointPos[2]",
                                       "uPointPos[3]"};
    static const char* const kColor[] = {"uPointColor[0]", "uPointColor[1]", "uPointColor[2]",
                                         "uPointColor[3]"};
    static const char* const kRange[] = {"uPointRange[0]", "uPointRange[1]", "uPointRange[2]",
                                         "uPointRange[3]"};
    glUniform3fv(lit_.Uniform(kPos[i]), 1, glm::value_ptr(points[i]->vector));
    glUniform3fv(lit_.Uniform(kColor[i]), 1, glm::value_ptr(points[i]->color));
    glUniform1f(lit_.Uniform(kRange[i]), std::max(points[i]->range, 1e-3f));
  }
}

void GlRenderer::DrawItems(const std::vector<DrawItem>& items, const Mat4& viewProj) {
  const int uModel = lit_.Uniform("uModel"), uNormal = lit_.Uniform("uNormalMat"),
            uColor = lit_.Uniform("uColor"), uST = lit_.Uniform("uST"), uLit = lit_.Uniform("uLit");
  glUniformMatrix4fv(lit_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  const Material* bound = nullptr;
  std::uint64_t boundRevision = 0;
  for (const DrawItem& item : items) {
    if (item.material != bound || item.material->revision() != boundRevision) {
      bound = item.material;
      boundRevision = bound->revision();
      SetColor(uColor, MaterialTint(*bound));
      glUniform4fv(uST, 1, glm::value_ptr(MaterialST(*bound)));
      glUniform1i(uLit, item.shading == Shading::Lit ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(bound->mainTexture().get()));
    }
    const GpuMesh& gm = MeshFor(*item.mesh);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(normal));
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  }
}

void GlRenderer::DrawPass(const RenderFrame& frame, const CameraPass& pass) {
  if (!pass.clearColor) glClear(GL_DEPTH_BUFFER_BIT);
  const Mat4 viewProj = pass.projection * pass.view;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glUseProgram(lit_.id);
  glUniform1i(lit_.Uniform("uTex"), 0);
  SetLights(frame, pass);
  DrawItems(pass.opaque, viewProj);
  if (!pass.outlines.empty()) DrawOutlines(pass, viewProj);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glUseProgram(lit_.id);
  DrawItems(pass.transparent, viewProj);
  DrawBatches(pass, viewProj);
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawOutlines(const CameraPass& pass, const Mat4& viewProj) {
  // The meshes mark the stencil; the grown copies then colour only what lies outside the marks.
  glUseProgram(outline_.id);
  glUniformMatrix4fv(outline_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform2f(outline_.Uniform("uPixel"), 2.f / static_cast<float>(std::max(width_, 1)),
              2.f / static_cast<float>(std::max(height_, 1)));
  const int uModel = outline_.Uniform("uModel"), uWidth = outline_.Uniform("uWidth"),
            uColor = outline_.Uniform("uColor");
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glUniform1f(uWidth, 0.f);
  for (const OutlineItem& o : pass.outlines) {
    const GpuMesh& gm = MeshFor(*o.mesh);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(o.model));
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const OutlineItem& o : pass.outlines) {
    const GpuMesh& gm = MeshFor(*o.mesh);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(o.model));
    glUniform1f(uWidth, o.width);
    SetColor(uColor, o.color);
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

void GlRenderer::StreamVertices(const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  if (bytes > streamCapacity_) {
    streamCapacity_ = std::max(bytes, streamCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlRenderer::DrawBatches(const CameraPass& pass, const Mat4& viewProj) {
  if (pass.batches.empty()) return;
  glDisable(GL_CULL_FACE);
  glUseProgram(batch_.id);
  glUniformMatrix4fv(batch_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(batch_.Uniform("uTex"), 0);
  glBindVertexArray(streamVao_);
  for (const Batch& b : pass.batches) {
    if (b.vertices.empty()) continue;
    SetColor(batch_.Uniform("uColor"), MaterialTint(*b.material));
    glUniform4fv(batch_.Uniform("uST"), 1, glm::value_ptr(MaterialST(*b.material)));
    glBindTexture(GL_TEXTURE_2D, TextureFor(b.material->mainTexture().get()));
    static_assert(sizeof(BatchVertex) == 9 * sizeof(float));
    StreamVertices(b.vertices.data(), b.vertices.size() * sizeof(BatchVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertices.size()));
  }
  glEnable(GL_CULL_FACE);
}

void GlRenderer::DrawUi(const RenderFrame& frame) {
  if (frame.ui.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.id);
  glUniform2f(ui_.Uniform("uSize"), static_cast<float>(std::max(width_, 1)),
              static_cast<float>(std::max(height_, 1)));
  glUniform1i(ui_.Uniform("uTex"), 0);
  const int uFont = ui_.Uniform("uFont");
  glBindVertexArray(uiVao_);
  for (const UiBatch& b : frame.ui) {
    if (b.vertices.empty()) continue;
    if (b.kind == UiTexture::Font) {
      FontTexture(FontAtlas::Get(b.font == 1 ? FontStyle::Bold : FontStyle::Regular));
    } else {
      glBindTexture(GL_TEXTURE_2D, b.kind == UiTexture::Texture ? TextureFor(b.texture) : white_);
    }
    glUniform1i(uFont, b.kind == UiTexture::Font ? 1 : 0);
    static_assert(sizeof(UiVertex) == 8 * sizeof(float));
    StreamVertices(b.vertices.data(), b.vertices.size() * sizeof(UiVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertices.size()));
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

// ---------------------------------------------------------------------------------------------
// Reclaiming
// ---------------------------------------------------------------------------------------------

void GlRenderer::CollectGarbage() {
  for (GpuMesh& m : meshes_) {
    if (m.owner && frame_ - m.lastUsed > kUnusedFrames) m.owner = nullptr;
  }
  for (GpuTexture& t : textures_) {
    if (t.owner && frame_ - t.lastUsed > kUnusedFrames) t.owner = nullptr;
  }
}

}  // namespace engine::render
