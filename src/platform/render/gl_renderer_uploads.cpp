// The OpenGL back end's GPU copies of meshes, textures and fonts: one slot per source object,
// re-sent when its revision moves (painted textures send only the changed rectangle). Sections:
// meshes | textures and fonts. Unused slots are reclaimed in gl_renderer.cpp.

#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/gl_renderer_internal.h"

namespace engine::render {

using gl_internal::kUnusedFrames;
using gl_internal::VertexLayout;

// ---------------------------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------------------------

const GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh& mesh) {
  // A handle is trusted only while its slot still names this mesh: copies and new meshes at a
  // freed address get slots of their own.
  GpuMesh* slot = nullptr;
  // Handles are the slot index plus one, so 0 means none yet. The bounds check comes first because
  // the owner test indexes the vector.
  if (mesh.gpuHandle > 0 && mesh.gpuHandle <= meshes_.size() &&
      meshes_[mesh.gpuHandle - 1].owner == &mesh) {
    slot = &meshes_[mesh.gpuHandle - 1];
  }
  if (!slot) {
    // Takes a slot without an owner before growing the list. Growing may move all slots, which
    // invalidates references from earlier calls, while handles stay valid because they are
    // indices.
    auto it =
        std::find_if(meshes_.begin(), meshes_.end(), [](const GpuMesh& m) { return !m.owner; });
    if (it == meshes_.end()) it = meshes_.insert(meshes_.end(), GpuMesh{});
    slot = &*it;
    mesh.gpuHandle = static_cast<std::uint32_t>(it - meshes_.begin()) + 1;
    slot->owner = &mesh;
    // Forgets the previous owner's revision, which could otherwise equal this mesh's by chance and
    // skip the upload. The upload below then runs for any revision other than 0.
    slot->revision = 0;
    // A reused slot that still has its GL objects keeps them; only their contents are replaced.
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
      // Normals and texture coordinates may be shorter than the vertices: missing normals point up
      // and missing coordinates are zero, so each vertex still fills 8 floats.
      const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0, 1, 0};
      const Vec2 t = i < mesh.uv.size() ? mesh.uv[i] : Vec2{0.f};
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // The vertex array remembers its element buffer, so this bind must come while the slot's own
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    VertexLayout({3, 3, 2});
    // Keeps later element buffer binds from altering this mesh's array. Callers bind the array
    // themselves before drawing.
    glBindVertexArray(0);
    slot->count = static_cast<int>(mesh.indices.size());
    slot->revision = mesh.revision;
  }
  return *slot;
}

// ---------------------------------------------------------------------------------------------
// Textures and fonts
// ---------------------------------------------------------------------------------------------

std::uint32_t GlRenderer::TextureFor(const Texture* texture) {
  // Besides null and empty textures, this turns away pixel data shorter than the size claims,
  // which GL would read past the end: 64 x 32 needs 8192 bytes. The white texture is returned
  // without being bound.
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
    // The handle is cache bookkeeping rather than image content, so it is written even through a
    // const pointer.
    const_cast<Texture*>(texture)->gpuHandle =
        static_cast<std::uint32_t>(it - textures_.begin()) + 1;
    slot->owner = texture;
    slot->revision = texture->revision + 1;  // forces the first upload
    if (!slot->id) glGenTextures(1, &slot->id);
  }
  slot->lastUsed = frame_;
  // The uploads below act on the bound texture, so this comes before them, and the texture stays
  // bound on return.
  glBindTexture(GL_TEXTURE_2D, slot->id);
  if (slot->revision != texture->revision && texture->CanUpdateRect(slot->revision)) {
    // Painting touches a small patch per frame: send only the rows and columns it changed.
    const Texture::Rect& r = texture->changedRect;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Source rows are as long as the whole image, not the patch. With width 256 and a rectangle
    // from (10, 20) to (30, 25), GL reads 20 x 5 pixels starting at byte (20 * 256 + 10) * 4 =
    // 20520 and steps 256 pixels per row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, texture->width);
    glTexSubImage2D(
        GL_TEXTURE_2D, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_UNSIGNED_BYTE,
        texture->pixels.data() + (static_cast<std::size_t>(r.y0) * texture->width + r.x0) * 4);
    // Pixel store settings are shared by all uploads; left set, this row length would skew the
    // next whole image or font.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    slot->revision = texture->revision;
    // These changes are now on the GPU, so the next rectangle starts from nothing.
    const_cast<Texture*>(texture)->changedRect = {};
  } else if (slot->revision != texture->revision) {
    // The whole image is sent, which covers any pending rectangle. Storage is allocated anew too,
    // so the texture may have changed size.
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
  // Fonts share the slot list with ordinary textures, and the owner's address tells them apart.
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
    // Coverage is one byte per pixel, so rows need not be a multiple of 4 long. Under the default
    // alignment of 4, a 510-wide atlas would be read as if its rows took 512 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps glyphs at the atlas edge from blending with the opposite side. It must be set
    // explicitly, as a reused slot may still repeat from the texture it held before.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // The font never changes: nothing may reclaim its slot.
  slot->lastUsed = frame_ + kUnusedFrames * 1000;
  // A slot found by its handle skipped the upload block and its bind, so the atlas is bound here
  // for both paths.
  glBindTexture(GL_TEXTURE_2D, slot->id);
  return slot->id;
}

}  // namespace engine::render
