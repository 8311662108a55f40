#include "platform/render/material.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/content/content.h"
#include "platform/media/content_file.h"
#include "platform/serial/file_io.h"

namespace engine {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxMaterialBytes = std::size_t{1} << 20;

struct ShaderDefaults {
  std::string_view shader;
  std::string_view colorName;
};

/// Each built-in shader's colour property; the others (_MainTex, _Alpha) are common to all.
constexpr ShaderDefaults kShaders[] = {
    {"Standard", "_Color"}, {"Unlit", "_Color"}, {"Particles", "_TintColor"}, {"Lines", "_Color"}};

bool ParseHexColor(std::string_view s, Color& out) {
  if (s.empty() || s.front() != '#' || (s.size() != 7 && s.size() != 9)) return false;
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    unsigned v = 0;
    const char* first = s.data() + 1 + i * 2;
    auto [p, ec] = std::from_chars(first, first + 2, v, 16);
    if (ec != std::errc{} || p != first + 2) return false;
    c[i] = static_cast<float>(v) / 255.f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool ParseColor(const json& v, Color& out) {
  if (v.is_string()) return ParseHexColor(v.get<std::string>(), out);
  if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    c[i] = v[i].get<float>();
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

template <int N>
bool ParseFloats(const json& v, float (&out)[N]) {
  if (!v.is_array() || v.size() > static_cast<std::size_t>(N) || v.empty()) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

Error Fail(std::string_view label, std::string_view what) {
  return Error{std::string(label) + ": " + std::string(what)};
}

Result<std::shared_ptr<Material>> ReadMaterial(const json& doc, std::string_view label) {
  if (!doc.is_object()) return Fail(label, "a material is a JSON object");
  for (const auto& [key, _] : doc.items()) {
    static const std::string_view kKeys[] = {
        "shader",  "color",    "floats",           "colors",
        "vectors", "textures", "mainTextureScale", "mainTextureOffset"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
      return Fail(label, "unknown key \"" + key + "\"");
    }
  }
  std::string shader = "Standard";
  if (auto it = doc.find("shader"); it != doc.end()) {
    if (!it->is_string()) return Fail(label, "shader: a name");
    shader = it->get<std::string>();
  }
  auto m = Material::Create(shader);
  if (auto it = doc.find("color"); it != doc.end()) {
    Color c;
    if (!ParseColor(*it, c)) return Fail(label, "color: [r, g, b, a] or \"#RRGGBB\"");
    m->SetColor(c);
  }
  const auto section = [&](const char* key) -> const json* {
    auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
  };
  if (const json* s = section("floats")) {
    if (!s->is_object()) return Fail(label, "floats: an object of numbers");
    for (const auto& [k, v] : s->items()) {
      if (!v.is_number()) return Fail(label, "floats." + k + ": a number");
      m->SetFloat(k, v.get<float>());
    }
  }
  if (const json* s = section("colors")) {
    if (!s->is_object()) return Fail(label, "colors: an object of colours");
    for (const auto& [k, v] : s->items()) {
      Color c;
      if (!ParseColor(v, c)) return Fail(label, "colors." + k + ": [r, g, b, a] or \"#RRGGBB\"");
      m->SetColor(k, c);
    }
  }
  if (const json* s = section("vectors")) {
    if (!s->is_object()) return Fail(label, "vectors: an object of vectors");
    for (const auto& [k, v] : s->items()) {
      float f[4] = {0, 0, 0, 0};
      if (!ParseFloats(v, f)) return Fail(label, "vectors." + k + ": up to four numbers");
      m->SetVector(k, {f[0], f[1], f[2], f[3]});
    }
  }
  if (const json* s = section("textures")) {
    if (!s->is_object()) return Fail(label, "textures: an object of texture names");
    for (const auto& [k, v] : s->items()) {
      if (!v.is_string()) return Fail(label, "textures." + k + ": a texture name");
      auto tex = Content::LoadAsset(Texture::kAssetPrefix, v.get<std::string>());
      if (!tex) return Fail(label, "textures." + k + ": " + tex.error().message);
      m->SetTexture(k, std::static_pointer_cast<Texture>(tex.value()));
    }
  }
  for (auto [key, target] : {std::pair{"mainTextureScale", &m->mainTextureScale},
                             std::pair{"mainTextureOffset", &m->mainTextureOffset}}) {
    if (const json* s = section(key)) {
      float f[2] = {0, 0};
      if (!ParseFloats(*s, f) || s->size() != 2) return Fail(label, std::string(key) + ": [x, y]");
      *target = {f[0], f[1]};
    }
  }
  return m;
}

Result<std::shared_ptr<Material>> LoadMaterialAsset(std::string_view name) {
  auto path = media::ContentAssetPath("materials", name, ".mat.json");
  if (!path) return path.error();
  auto bytes = serial::ReadFile(path.value(), kMaxMaterialBytes);
  if (!bytes) return bytes.error();
  const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                              bytes.value().size());
  auto m = Material::Parse(text, path.value().string());
  if (m) m.value()->name = std::string(name);
  return m;
}

}  // namespace

std::shared_ptr<Material> Material::Create(std::string shader) {
  auto m = std::make_shared<Material>();
  m->SetShader(std::move(shader));
  return m;
}

void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  for (const auto& d : kShaders) {
    if (d.shader != shader_) continue;
    if (!Find(colors_, d.colorName)) Put(colors_, d.colorName, Color::White());
  }
  if (!Find(textures_, kMainTexProperty))
    Put(textures_, kMainTexProperty, std::shared_ptr<Texture>());
  if (!Find(floats_, "_Alpha")) Put(floats_, "_Alpha", 1.f);
  if (shader_ == "Lines" && !Find(floats_, "_OffsetX")) Put(floats_, "_OffsetX", 0.f);
  ++revision_;
}

Result<std::shared_ptr<Material>> Material::Parse(std::string_view text, std::string_view label) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Fail(label, "not valid JSON");
  return ReadMaterial(doc, label);
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->shader_ = shader_;
  m->floats_ = floats_;
  m->colors_ = colors_;
  m->vectors_ = vectors_;
  m->textures_ = textures_;
  m->mainTextureScale = mainTextureScale;
  m->mainTextureOffset = mainTextureOffset;
  return m;
}

template <class V>
const V* Material::Find(const Table<V>& t, std::string_view key) {
  for (const auto& [k, v] : t) {
    if (k == key) return &v;
  }
  return nullptr;
}

template <class V>
void Material::Put(Table<V>& t, std::string_view key, V value) {
  ++revision_;
  for (auto& [k, v] : t) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  t.emplace_back(std::string(key), std::move(value));
}

bool Material::HasProperty(std::string_view p) const {
  return Find(floats_, p) || Find(colors_, p) || Find(vectors_, p) || Find(textures_, p);
}

float Material::GetFloat(std::string_view p) const {
  const float* v = Find(floats_, p);
  return v ? *v : 0.f;
}
void Material::SetFloat(std::string_view p, float value) { Put(floats_, p, value); }

Color Material::GetColor(std::string_view p) const {
  const Color* v = Find(colors_, p);
  return v ? *v : Color::Clear();
}
void Material::SetColor(std::string_view p, const Color& value) { Put(colors_, p, value); }

Vec4 Material::GetVector(std::string_view p) const {
  if (const Vec4* v = Find(vectors_, p)) return *v;
  // A colour read as a vector, as shaders see them.
  if (const Color* c = Find(colors_, p)) return {c->r, c->g, c->b, c->a};
  return Vec4{0.f};
}
void Material::SetVector(std::string_view p, const Vec4& value) { Put(vectors_, p, value); }

std::shared_ptr<Texture> Material::GetTexture(std::string_view p) const {
  const auto* v = Find(textures_, p);
  return v ? *v : nullptr;
}
void Material::SetTexture(std::string_view p, std::shared_ptr<Texture> texture) {
  Put(textures_, p, std::move(texture));
}

namespace {

[[maybe_unused]] const bool kMaterialLoaderRegistered = [] {
  Content::RegisterAssetLoader(Material::kAssetPrefix, LoadMaterialAsset);
  return true;
}();

}  // namespace
}  // namespace engine
