#pragma once
// Inside the OpenGL back end, not for use beyond gl_renderer*.cpp: the shader programs it builds,
// the vertex layouts their inputs read, and how long an unused GPU copy is kept.

#include <cstdint>
#include <initializer_list>

#include "platform/runtime/result.h"

namespace engine::render::gl_internal {

/// Frames a mesh or texture copy may go unused before its slot is reclaimed.
inline constexpr std::int64_t kUnusedFrames = 600;

struct ShaderSources {
  const char* vertex;
  const char* fragment;
};

/// Lit and unlit meshes; outlines; lines and particles; the UI.
extern const ShaderSources kLitShader, kOutlineShader, kBatchShader, kUiShader;

/// Compiles and links one program; the error carries the driver's log.
Result<std::uint32_t> LinkProgram(const ShaderSources& sources);

/// Float attributes 0, 1, ... of the given sizes, packed, on the bound vertex array and buffer.
void VertexLayout(std::initializer_list<int> sizes);

}  // namespace engine::render::gl_internal
