// libFuzzer target for OBJ models. Beyond not crashing: every index of a parsed mesh names one of
// its vertices, and every vertex has a normal and texture coordinates.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "platform/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto mesh = engine::Mesh::ParseObj(text, "fuzz.obj");
  if (!mesh) return 0;
  const engine::Mesh& m = *mesh.value();
  if (m.normals.size() != m.vertices.size() || m.uv.size() != m.vertices.size() ||
      m.indices.size() % 3 != 0) {
    __builtin_trap();
  }
  for (std::uint32_t i : m.indices) {
    if (i >= m.vertices.size()) __builtin_trap();
  }
  return 0;
}
