// The OpenGL back end drawing one frame: each camera's pass (opaque, outlines, transparent,
// lines and particles) into the target or a scaled scene buffer, then the UI at full size.
// Sections: the frame and the scene buffer | a camera's pass | lines, particles and the UI.

#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/render_system.h"

namespace engine::render {
namespace {

void SetColor(int location, const Color& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// The fallback applies only when the material has _TintColor and lacks kColorProperty; otherwise
// color() decides. _Alpha then scales the alpha rather than replacing it: a tint alpha of 0.8 with
// _Alpha 0.5 gives 0.4.
Color MaterialTint(const Material& m) {
  Color c = m.HasProperty("_TintColor") && !m.HasProperty(kColorProperty) ? m.GetColor("_TintColor")
                                                                          : m.color();
  c.a *= m.HasProperty("_Alpha") ? m.GetFloat("_Alpha") : 1.f;
  return c;
}

// Packs scale into xy and offset into zw, the order in which the shaders compute uv * xy + zw.
// _OffsetX adds to the horizontal offset only.
Vec4 MaterialST(const Material& m) {
  return {m.mainTextureScale.x, m.mainTextureScale.y,
          m.mainTextureOffset.x + m.GetFloat("_OffsetX"), m.mainTextureOffset.y};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame and the scene buffer
// ---------------------------------------------------------------------------------------------

void GlRenderer::Submit(const RenderFrame& frame) {
  // Advances before any drawing, because MeshFor and TextureFor stamp the slots they use with this
  // number.
  ++frame_;
  // A scale within 0.001 of 1 counts as full size. A frame without passes has no 3D view to scale,
  // so it also goes straight to the target.
  const bool scaled = std::abs(frame.renderScale - 1.f) > 1e-3f && !frame.passes.empty();
  if (scaled) {
    // Rounds to the nearest pixel and keeps at least one, since an empty texture cannot serve as a
    // target. A 1280 x 720 target at scale 0.5 gives 640 x 360.
    const int w = std::max(1, static_cast<int>(std::lround(width_ * frame.renderScale)));
    const int h = std::max(1, static_cast<int>(std::lround(height_ * frame.renderScale)));
    PrepareSceneBuffer(w, h);
    DrawPasses(frame, scene_.framebuffer, w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // Stretches only the colour to the target; depth and stencil have done their work by now, and
    // GL allows linear filtering for colour blits alone.
    glBlitFramebuffer(0, 0, w, h, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Read and draw were bound separately for the blit, and DrawPasses left the viewport at the
    // scaled size. Both go back to the target here, or the UI would be drawn into the wrong area.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
  } else {
    ReleaseSceneBuffer();
    DrawPasses(frame, framebuffer_, width_, height_);
  }
  // Comes after the blit so that text and widgets keep the target's full resolution whatever the
  // render scale.
  DrawUi(frame);
  glBindVertexArray(0);
  // Runs after the last draw, when no reference returned by MeshFor is still in use.
  if (frame_ % 120 == 0) CollectGarbage();
}

void GlRenderer::DrawPasses(const RenderFrame& frame, std::uint32_t framebuffer, int width,
                            int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  // glClear obeys the write masks, so all of them must be open before the clear; a mask left
  // closed by earlier drawing would keep old depth, stencil or colour.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, frame.clearColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The texture binds that follow act on the active unit, and the shaders' uTex samplers are set
  // to unit 0.
  glActiveTexture(GL_TEXTURE0);
  for (const CameraPass& pass : frame.passes) DrawPass(frame, pass);
}

void GlRenderer::PrepareSceneBuffer(int width, int height) {
  // Keeps the buffer from frame to frame while the size holds; any change of size rebuilds all
  // three objects.
  if (scene_.framebuffer && scene_.width == width && scene_.height == height) return;
  ReleaseSceneBuffer();
  glGenFramebuffers(1, &scene_.framebuffer);
  glGenTextures(1, &scene_.color);
  glBindTexture(GL_TEXTURE_2D, scene_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, which this texture does not have.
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
  // Submit calls this on each unscaled frame, so with nothing held it must cost nothing. The reset
  // at the end zeroes the names, which makes repeated calls harmless, and the size, which the
  // accessors report as 0 x 0.
  if (!scene_.framebuffer) return;
  glDeleteFramebuffers(1, &scene_.framebuffer);
  glDeleteTextures(1, &scene_.color);
  glDeleteRenderbuffers(1, &scene_.depthStencil);
  scene_ = SceneBuffer{};
}

// ---------------------------------------------------------------------------------------------
// A camera's pass
// ---------------------------------------------------------------------------------------------

void GlRenderer::SetLights(const RenderFrame& frame, const CameraPass& pass) {
  // Uniform calls act on the program in use, so lit_ must be current here. The values stay in the
  // program, which is why the transparent items are lit without a second call.
  glUniform3f(lit_.Uniform("uAmbient"), frame.ambient.r, frame.ambient.g, frame.ambient.b);
  Vec3 sunDir{0, -1, 0}, sunColor{0.f};
  std::vector<const LightItem*> points;
  for (const LightItem& l : frame.lights) {
    if (l.type == LightType::Directional) {
      // The first directional light whose colour is not black wins, and later ones are ignored.
      // With none, the sun colour stays zero and adds nothing.
      if (sunColor == Vec3{0.f}) sunDir = glm::normalize(l.vector), sunColor = l.color;
    } else {
      points.push_back(&l);
    }
  }
  // For these lights the vector is a position. Sorting by distance to this camera means the cut
  // below drops the farthest lights, so two passes of one frame may keep different ones.
  std::sort(points.begin(), points.end(), [&](const LightItem* a, const LightItem* b) {
    return glm::length(a->vector - pass.eye) < glm::length(b->vector - pass.eye);
  });
  // The limit must not exceed 4, the length of the name tables below and of the arrays in the lit
  // shader.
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
    // The shader divides by the range, so zero or negative values are raised to a small positive
    // one.
    glUniform1f(lit_.Uniform(kRange[i]), std::max(points[i]->range, 1e-3f));
  }
}

void GlRenderer::DrawItems(const std::vector<DrawItem>& items, const Mat4& viewProj) {
  const int uModel = lit_.Uniform("uModel"), uNormal = lit_.Uniform("uNormalMat"),
            uColor = lit_.Uniform("uColor"), uST = lit_.Uniform("uST"), uLit = lit_.Uniform("uLit");
  glUniformMatrix4fv(lit_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  // Starts empty on each call, so the first item sends its material state. Items need a non-null
  // material, as the revision is read without a check.
  const Material* bound = nullptr;
  std::uint64_t boundRevision = 0;
  for (const DrawItem& item : items) {
    // Consecutive items that share an unchanged material skip the tint, tiling and texture work.
    // Comparing the pointer alone would miss an edit to the same material.
    if (item.material != bound || item.material->revision() != boundRevision) {
      bound = item.material;
      boundRevision = bound->revision();
      SetColor(uColor, MaterialTint(*bound));
      glUniform4fv(uST, 1, glm::value_ptr(MaterialST(*bound)));
      glUniform1i(uLit, item.shading == Shading::Lit ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(bound->mainTexture().get()));
    }
    // The reference points into meshes_, which a later MeshFor call may grow and move, so it is
    // used up within this iteration.
    const GpuMesh& gm = MeshFor(*item.mesh);
    // The inverse transpose keeps normals perpendicular under uneven scaling. With a model scaled
    // by (2, 1, 1), the tangent (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes
    // (0.5, 1, 0), whose dot product is still 0. The shader restores unit length.
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(normal));
    // Must follow MeshFor, which leaves no vertex array bound after an upload.
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  }
}

void GlRenderer::DrawPass(const RenderFrame& frame, const CameraPass& pass) {
  // Keeps the colours already drawn but drops their depth, so this pass draws over earlier ones
  // instead of being hidden by them.
  if (!pass.clearColor) glClear(GL_DEPTH_BUFFER_BIT);
  // Column vectors: the view applies first, then the projection.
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
  // Transparent surfaces are still tested against the opaque depth but do not write their own, so
  // one cannot hide another drawn after it. They blend in list order, and DrawBatches inherits the
  // same state.
  glDepthMask(GL_FALSE);
  // DrawOutlines leaves its own program in use, so the lit one has to be selected again.
  glUseProgram(lit_.id);
  DrawItems(pass.transparent, viewProj);
  DrawBatches(pass, viewProj);
  // Reopened because a closed depth mask would turn the next pass's depth clear into a no-op.
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawOutlines(const CameraPass& pass, const Mat4& viewProj) {
  // The meshes mark the stencil; the grown copies then colour only what lies outside the marks.
  glUseProgram(outline_.id);
  glUniformMatrix4fv(outline_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  // Clip space spans 2 units across the screen, so one pixel is 2 / width. The target's size is
  // used even for a scaled view: 3 pixels on an 800-wide target is 0.0075, which covers 1.5 pixels
  // of a 400-wide buffer and 3 again after the blit.
  glUniform2f(outline_.Uniform("uPixel"), 2.f / static_cast<float>(std::max(width_, 1)),
              2.f / static_cast<float>(std::max(height_, 1)));
  const int uModel = outline_.Uniform("uModel"), uWidth = outline_.Uniform("uWidth"),
            uColor = outline_.Uniform("uColor");
  // Marks from an earlier pass would otherwise cut holes in this pass's outlines.
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  // Each fragment drawn writes 1 to the stencil. With the depth test off, parts hidden behind
  // other geometry are marked too, while the closed colour and depth masks leave the picture
  // untouched.
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  // A width of 0 leaves the vertices in place, so the marks match the meshes as drawn.
  glUniform1f(uWidth, 0.f);
  for (const OutlineItem& o : pass.outlines) {
    const GpuMesh& gm = MeshFor(*o.mesh);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(o.model));
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // All meshes are marked before any outline is coloured, so one item's outline does not paint
  // over another outlined mesh.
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

// ---------------------------------------------------------------------------------------------
// Lines, particles and the UI
// ---------------------------------------------------------------------------------------------

void GlRenderer::StreamVertices(const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  // Growing at least doubles the storage, so slowly rising sizes do not reallocate each time: from
  // 1000 bytes, a request for 1500 gives 2000 and one for 5000 gives 5000. The buffer keeps its
  // name, so vertex arrays that refer to it stay valid.
  if (bytes > streamCapacity_) {
    streamCapacity_ = std::max(bytes, streamCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr,
                 GL_STREAM_DRAW);
  }
  // Each upload overwrites the previous one from offset 0, so callers draw before streaming again.
  // GL runs commands in order, and earlier draws still see their own data.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlRenderer::DrawBatches(const CameraPass& pass, const Mat4& viewProj) {
  if (pass.batches.empty()) return;
  // Batch triangles are to be seen from either side, so their winding does not matter.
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
    // Position 3, texture coordinates 2 and colour 4 floats, as the batch shader reads them. A new
    // or padded field would shift the attributes, and this stops the build.
    static_assert(sizeof(BatchVertex) == 9 * sizeof(float));
    StreamVertices(b.vertices.data(), b.vertices.size() * sizeof(BatchVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertices.size()));
  }
  glEnable(GL_CULL_FACE);
}

void GlRenderer::DrawUi(const RenderFrame& frame) {
  if (frame.ui.empty()) return;
  // The UI lies over the whole picture in list order, with later batches on top.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.id);
  // Vertex positions are in target pixels; the shader divides by this size.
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
      // TextureFor can return the white texture without binding it, so the bind is done here.
      glBindTexture(GL_TEXTURE_2D, b.kind == UiTexture::Texture ? TextureFor(b.texture) : white_);
    }
    glUniform1i(uFont, b.kind == UiTexture::Font ? 1 : 0);
    // Position 2, texture coordinates 2 and colour 4 floats, matching the UI shader's inputs.
    static_assert(sizeof(UiVertex) == 8 * sizeof(float));
    StreamVertices(b.vertices.data(), b.vertices.size() * sizeof(UiVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertices.size()));
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

}  // namespace engine::render
