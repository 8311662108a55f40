#pragma once
// Material: a shader name and named properties. Asset prefix "mat":
//   content/materials/<Name>.mat.json
//     { "shader": "Standard" | "Unlit" | "Particles" | "Lines" | any name,
//       "color": [r, g, b(, a)] (0..1) | "#RRGGBB(AA)",  the same as colors._Color
//       "floats": {"_Alpha": 1}, "colors": {"_TintColor": [..]}, "vectors": {"_Dir": [x, y, z, w]},
//       "textures": {"_MainTex": "TextureName"}, "mainTextureScale": [1, 1],
//       "mainTextureOffset": [0, 0] }
// A shader declares properties with defaults (Standard and Unlit: _Color, _MainTex, _Alpha;
// Particles: _TintColor, _MainTex, _Alpha; Lines: _Color, _MainTex, _OffsetX); a file or a setter
// may add any other. Tweens drive properties by name and hold the material by Ref.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media/texture.h"
#include "platform/runtime/result.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/tween/tween_targets.h"

namespace engine {

inline constexpr const char* kColorProperty = "_Color";
inline constexpr const char* kMainTexProperty = "_MainTex";

class Material final : public Object, public tween::MaterialTarget {
 public:
  static constexpr const char* kAssetPrefix = "mat";

  /// A material of `shader` with that shader's default properties.
  static std::shared_ptr<Material> Create(std::string shader = "Standard");
  /// The .mat.json format; `label` names it in errors. Textures load through the content cache.
  static Result<std::shared_ptr<Material>> Parse(std::string_view text, std::string_view label);
  /// An independent copy (what a renderer's own material starts from).
  std::shared_ptr<Material> Clone() const;

  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader);

  bool HasProperty(std::string_view property) const;
  float GetFloat(std::string_view property) const override;
  void SetFloat(std::string_view property, float value) override;
  Color GetColor(std::string_view property) const override;
  void SetColor(std::string_view property, const Color& value) override;
  Vec4 GetVector(std::string_view property) const;
  void SetVector(std::string_view property, const Vec4& value);
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);

  /// "_Color".
  Color color() const { return GetColor(kColorProperty); }
  void SetColor(const Color& value) { SetColor(kColorProperty, value); }
  /// "_MainTex".
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTexProperty); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(kMainTexProperty, std::move(t)); }
  Vec2 mainTextureScale{1.f, 1.f};
  Vec2 mainTextureOffset{0.f, 0.f};

  /// Bumped on every change.
  std::uint64_t revision() const { return revision_; }

 private:
  template <class V>
  using Table = std::vector<std::pair<std::string, V>>;
  template <class V>
  static const V* Find(const Table<V>& t, std::string_view key);
  template <class V>
  void Put(Table<V>& t, std::string_view key, V value);

  std::string shader_ = "Standard";
  Table<float> floats_;
  Table<Color> colors_;
  Table<Vec4> vectors_;
  Table<std::shared_ptr<Texture>> textures_;
  std::uint64_t revision_ = 0;
};

}  // namespace engine
