// libFuzzer target for .mat.json materials: whatever the text, a clear answer and no crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_engine.h"
#include "platform/render/material.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto material = engine::Material::Parse(text, "fuzz.mat.json");
  if (!material && material.error().message.empty()) __builtin_trap();
  return 0;
}
