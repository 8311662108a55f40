// The OpenGL back end's life: building it on a context, where frames go, what it holds and
// freeing it. Sections: creation and targets | reclaiming. Shaders and vertex layouts are in
// gl_renderer_shaders.cpp, GPU copies of meshes, textures and fonts in gl_renderer_uploads.cpp,
// drawing a frame in gl_renderer_frame.cpp.

#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

#include "platform/render/gl_renderer_internal.h"

namespace engine::render {

using gl_internal::kBatchShader;
using gl_internal::kLitShader;
using gl_internal::kOutlineShader;
using gl_internal::kUiShader;
using gl_internal::kUnusedFrames;
using gl_internal::LinkProgram;
using gl_internal::VertexLayout;

// ---------------------------------------------------------------------------------------------
// Creation and targets
// ---------------------------------------------------------------------------------------------

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create() {
  // If Build() fails, r is destroyed on return and the destructor frees what was already made, so
  // the context must still be current then.
  auto r = std::unique_ptr<GlRenderer>(new GlRenderer());
  if (auto built = r->Build(); !built) return built.error();
  return r;
}

Result<void> GlRenderer::Build() {
  // epoxy reports the version as ten times the major number plus the minor, so 3.3 reads as 33.
  if (epoxy_gl_version() < 33) return Error{"OpenGL 3.3 is not available"};
  // The first program that fails to link ends the build with its error; those linked earlier
  // already have their ids stored for the destructor.
  for (auto [program, sources] :
       {std::pair{&lit_, &kLitShader}, std::pair{&outline_, &kOutlineShader},
        std::pair{&batch_, &kBatchShader}, std::pair{&ui_, &kUiShader}}) {
    auto linked = LinkProgram(*sources);
    if (!linked) return linked.error();
    program->id = linked.value();
  }
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
  // count as incomplete without this setting.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenVertexArrays(1, &streamVao_);
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &streamVbo_);
  glBindVertexArray(streamVao_);
  // The array buffer binding is not part of a vertex array, so streamVbo_ stays bound when uiVao_
  // is selected and both layouts are set up over the same buffer.
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  VertexLayout({3, 2, 4});
  glBindVertexArray(uiVao_);
  VertexLayout({2, 2, 4});
  // An element buffer bound later would otherwise be recorded in uiVao_.
  glBindVertexArray(0);
  return {};
}

GlRenderer::~GlRenderer() {
  // Goes through all entries, with or without an owner, because CollectGarbage() clears the owner
  // but leaves the GL objects alive. The context must be current here.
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
  // Only remembers the target; no GL state changes in this call.
  framebuffer_ = framebuffer;
  width_ = width;
  height_ = height;
}

// Blocks until the GPU has completed all commands issued so far.
void GlRenderer::Finish() { glFinish(); }

std::size_t GlRenderer::cachedMeshes() const {
  // Entries given up by CollectGarbage() stay in the vector but have no owner, so the count can be
  // lower than the vector's size.
  return static_cast<std::size_t>(
      std::count_if(meshes_.begin(), meshes_.end(), [](const GpuMesh& m) { return m.owner; }));
}

std::size_t GlRenderer::cachedTextures() const {
  return static_cast<std::size_t>(std::count_if(textures_.begin(), textures_.end(),
                                                [](const GpuTexture& t) { return t.owner; }));
}

// ---------------------------------------------------------------------------------------------
// Reclaiming
// ---------------------------------------------------------------------------------------------

void GlRenderer::CollectGarbage() {
  // Clearing the owner gives an entry up without erasing it, so the positions of the others do not
  // move. The comparison is strict: an entry last used in frame 100 is kept in frame 100 +
  // kUnusedFrames and given up one frame later.
  for (GpuMesh& m : meshes_) {
    if (m.owner && frame_ - m.lastUsed > kUnusedFrames) m.owner = nullptr;
  }
  for (GpuTexture& t : textures_) {
    // Textures follow the same rule as meshes, and an entry already without an owner is passed
    // over.
    if (t.owner && frame_ - t.lastUsed > kUnusedFrames) t.owner = nullptr;
  }
}

}  // namespace engine::render
