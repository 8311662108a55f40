// The OpenGL back end's shader programs: their GLSL, compiling and linking them, and the vertex
// layouts their inputs read. Sections: the shaders | building programs | vertex layouts. The
// renderer's life is in gl_renderer.cpp, GPU copies in gl_renderer_uploads.cpp, drawing a frame
// in gl_renderer_frame.cpp.

#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "platform/render/gl_renderer_internal.h"

namespace engine::render {
namespace gl_internal {

// ---------------------------------------------------------------------------------------------
// The shaders
// ---------------------------------------------------------------------------------------------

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

// The sun direction points away from the light, hence the minus sign. A point light fades with the
// square of 1 - distance / range: at distance 5 with range 10 it gives 0.25 of its colour, and
// from the range outward nothing. The lower bound on the distance avoids dividing by zero when a
// light sits on the surface. Light scales only the colour; alpha passes through unchanged.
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

// Also runs while the outline meshes mark the stencil, where the closed colour mask discards its
// output.
constexpr const char* kFlatFs = R"(#version 330 core
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = uColor; })";

// Positions are already in world space, so there is no model matrix. Tiling and the flip of v
// match the lit shader, which lets a material look the same on a mesh and on a batch.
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

// Texel, vertex colour and material tint multiply, alpha included, so any of the three can fade a
// particle. No light is applied.
constexpr const char* kBatchFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor * uColor; })";

// Maps pixels to clip space with the origin at the bottom left: on an 800-wide target, x = 200
// becomes 200 / 800 * 2 - 1 = -0.5. Unlike the mesh and batch shaders, it takes v as given, so UI
// vertices must carry coordinates that count from the first uploaded row.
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

// A font atlas has a single channel holding coverage, so it scales only the alpha: a text alpha of
// 0.8 over coverage 0.5 gives 0.4. Other textures multiply all four channels.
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

}  // namespace

// The extern declarations in the internal header give these constants external linkage; const
// alone would keep them local to this file.
const ShaderSources kLitShader{kLitVs, kLitFs};
// Draws from the same vertex arrays as the lit shader but reads only position and normal; the
// texture coordinates at location 2 go unused.
const ShaderSources kOutlineShader{kOutlineVs, kFlatFs};
const ShaderSources kBatchShader{kBatchVs, kBatchFs};
const ShaderSources kUiShader{kUiVs, kUiFs};

// ---------------------------------------------------------------------------------------------
// Building programs
// ---------------------------------------------------------------------------------------------

namespace {

// On success the caller owns the shader and must delete it; on failure it is deleted here and only
// the log survives, cut to 1023 characters.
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

}  // namespace

// Stops at the first stage that fails. On success the caller owns the returned program, and no
// separate shader objects are left to manage.
Result<std::uint32_t> LinkProgram(const ShaderSources& sources) {
  const auto vertex = Compile(GL_VERTEX_SHADER, sources.vertex);
  if (!vertex) return vertex.error();
  const GLuint v = vertex.value();
  const auto fragment = Compile(GL_FRAGMENT_SHADER, sources.fragment);
  if (!fragment) {
    // The vertex shader has compiled by now and nothing else would free it.
    glDeleteShader(v);
    return fragment.error();
  }
  const GLuint f = fragment.value();
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: it lives until the program goes. Doing this before
  // the status check covers success and failure alike, since deleting a failed program releases
  // both shaders.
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

// ---------------------------------------------------------------------------------------------
// Vertex layouts
// ---------------------------------------------------------------------------------------------

void VertexLayout(std::initializer_list<int> sizes) {
  // Sizes count floats, and the stride is their sum: {3, 3, 2} gives 8 floats or 32 bytes, with
  // attributes at byte offsets 0, 12 and 24. The order of the sizes sets the locations, so it must
  // follow the shader's layout numbers.
  int stride = 0;
  for (int s : sizes) stride += s;
  std::size_t offset = 0;
  GLuint index = 0;
  for (int s : sizes) {
    glEnableVertexAttribArray(index);
    // Records the currently bound array buffer in the vertex array, so both must be bound before
    // the call. With a buffer bound, the last argument is a byte offset rather than an address.
    glVertexAttribPointer(index++, s, GL_FLOAT, GL_FALSE, stride * static_cast<int>(sizeof(float)),
                          reinterpret_cast<const void*>(offset));
    offset += static_cast<std::size_t>(s) * sizeof(float);
  }
}

}  // namespace gl_internal

// Asks the driver on each call, so loops should fetch a location once beforehand. A name the
// program lacks, or one the compiler dropped as unused, gives -1, which glUniform calls silently
// ignore.
int GlRenderer::Program::Uniform(const char* name) const { return glGetUniformLocation(id, name); }

}  // namespace engine::render
