/*
 * Builds materials from JSON or from a shader name and stores their properties in four small
 * tables, one per value kind. Loading runs from the registered asset loader through Parse to
 * ReadMaterial, which creates the material with its shader defaults first and then lays the file's
 * values over them. The property setters and the defaults go through Put, which also advances the
 * revision counter.
 */
#include "platform/render/material.h"

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"

namespace engine {
namespace {

// Upper limit for a material file: 1 MiB.
constexpr std::size_t kMaxMaterialBytes = std::size_t{1} << 20;

struct ShaderDefaults {
  std::string_view shader;
  std::string_view colorName;
};

/// Each built-in shader's colour property; the others (_MainTex, _Alpha) are common to all.
constexpr ShaderDefaults kShaders[] = {
    {"Standard", "_Color"}, {"Unlit", "_Color"}, {"Particles", "_TintColor"}, {"Lines", "_Color"}};

std::shared_ptr<Material> ReadMaterial(const json_reader::Json& doc) {
  using namespace json_reader;
  CheckKeys(doc, "",
            {"shader", "color", "floats", "colors", "vectors", "textures", "mainTextureScale",
             "mainTextureOffset"});
  const Json* shader = Optional(doc, "shader");
  // Create fills in the shader's defaults before any section is read, so a file needs to list only
  // the values that differ.
  auto m = Material::Create(shader ? ToString(*shader, "shader") : "Standard");
  // Applied before the "colors" section, so a "_Color" entry there replaces this value when a file
  // gives both.
  if (const Json* c = Optional(doc, "color")) m->SetColor(ToColor(*c, "color"));
  // Each section maps property names to values of its kind.
  const auto section = [&](const char* key, auto read) {
    // A missing section is skipped, but one that is present must be an object. At builds the place
    // name that errors report for the entry.
    const Json* s = Optional(doc, key);
    if (!s) return;
    CheckObject(*s, key);
    for (auto it = s->begin(); it != s->end(); ++it) read(it.key(), *it, At(key, it.key()));
  };
  section("floats", [&](const std::string& k, const Json& v, const std::string& place) {
    m->SetFloat(k, ToFloat(v, place));
  });
  section("colors", [&](const std::string& k, const Json& v, const std::string& place) {
    m->SetColor(k, ToColor(v, place));
  });
  section("vectors", [&](const std::string& k, const Json& v, const std::string& place) {
    // Up to four numbers; the rest are 0.
    if (!v.is_array() || v.empty() || v.size() > 4) Fail(place, "expected 1 to 4 numbers");
    // Starts at zero so that short arrays are padded: [1, 2] becomes (1, 2, 0, 0).
    Vec4 f{0.f};
    for (std::size_t i = 0; i < v.size(); ++i) f[static_cast<int>(i)] = ToFloat(v[i], At(place, i));
    m->SetVector(k, f);
  });
  section("textures", [&](const std::string& k, const Json& v, const std::string& place) {
    m->SetTexture(k, ReadAsset<Texture>(Texture::kAssetPrefix, ToString(v, place), place));
  });
  if (const Json* v = Optional(doc, "mainTextureScale")) {
    m->mainTextureScale = ToVec2(*v, "mainTextureScale");
  }
  if (const Json* v = Optional(doc, "mainTextureOffset")) {
    m->mainTextureOffset = ToVec2(*v, "mainTextureOffset");
  }
  return m;
}

}  // namespace

std::shared_ptr<Material> Material::Create(std::string shader) {
  auto m = std::make_shared<Material>();
  m->SetShader(std::move(shader));
  return m;
}

// Adds only defaults that are missing and removes nothing. Going from "Standard" to "Particles"
// keeps _Color with its value and adds a white _TintColor. A shader name outside the table gets no
// colour, but still gets _MainTex and _Alpha.
void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  for (const auto& d : kShaders) {
    if (d.shader != shader_) continue;
    if (!Find(colors_, d.colorName)) Put(colors_, d.colorName, Color::White());
  }
  // A null texture is stored so that HasProperty reports _MainTex even before a texture is set.
  if (!Find(textures_, kMainTexProperty))
    Put(textures_, kMainTexProperty, std::shared_ptr<Texture>());
  if (!Find(floats_, "_Alpha")) Put(floats_, "_Alpha", 1.f);
  if (shader_ == "Lines" && !Find(floats_, "_OffsetX")) Put(floats_, "_OffsetX", 0.f);
  ++revision_;
}

Result<std::shared_ptr<Material>> Material::Parse(std::string_view text, std::string_view label) {
  return json_reader::ReadJson(text, label, ReadMaterial);
}

namespace {

AssetResult<Material> LoadMaterialAsset(std::string_view name) {
  static const AssetKind<Material> kKind{
      "material",
      "materials",
      {{".mat.json", kMaxMaterialBytes, AsText<Material>(Material::Parse)}}};
  return LoadAssetFile(kKind, name);
}

}  // namespace

// The tables are copied, so later setters on either material leave the other alone, but the
// textures themselves are shared pointers to the same objects. The copy's revision starts again at
// 0.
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

// Replaces the value in place or appends a new entry, so a key occurs once per table. The revision
// rises even when the new value equals the old one. Appending may move the entries, so a pointer
// from Find must not be kept across a call.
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

// The same name may exist in several tables at once, because each kind is stored separately.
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

// A real vector entry wins over a colour of the same name.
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

// The initialiser runs during static initialisation, which ties the "mat" prefix to the loader.
[[maybe_unused]] const bool kMaterialLoaderRegistered = [] {
  Content::RegisterAssetLoader(Material::kAssetPrefix, LoadMaterialAsset);
  return true;
}();

}  // namespace
}  // namespace engine
