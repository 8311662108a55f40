#pragma once
// Reading content JSON: every loader words its errors alike and names the file and the key path
// of the value at fault ("Hands.controller.json: states[2].speed: expected a number").
//
//   return json_reader::ReadJson(text, label, [](const Json& doc) {
//     CheckKeys(doc, "", {"color", "width"});
//     const Color color = OptColor(doc, "color", "", Color::White());
//     ...
//   });
//
// A read fails by throwing JsonError from wherever it is in the document; ReadJson turns that
// into a Result at the loader's edge, so a reader is a plain sequence of reads rather than a
// chain of bool returns. `place` is always the key path of the value being read ("" = root).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/runtime/result.h"
#include "platform/scene/math.h"

namespace engine::json_reader {

using Json = nlohmann::json;

/// "place: message"; ReadJson puts the file's label in front.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The one wording of a bad colour, for loaders that report it themselves.
inline constexpr std::string_view kColorExpected =
    "expected [r, g, b(, a)] in 0..1 or \"#RRGGBB(AA)\"";

[[noreturn]] void Fail(const std::string& place, const std::string& message);
/// The key path of a member or element: At("notes", 2) is "notes[2]", At("", "seed") is "seed".
std::string At(const std::string& place, std::string_view key);
std::string At(const std::string& place, std::size_t index);

/// The document in `text`; malformed text fails with "invalid JSON: " and where it broke.
Json ParseJson(std::string_view text);

// --- Objects -----------------------------------------------------------------------------------

/// The first key of `obj` that is not among `keys`, if any (for loaders with their own errors).
std::optional<std::string> UnknownKey(const Json& obj,
                                      std::initializer_list<std::string_view> keys);
/// Fails unless `obj` is an object whose keys are all among `keys` ("<place>.<key>: unknown key").
void CheckKeys(const Json& obj, const std::string& place,
               std::initializer_list<std::string_view> keys);
/// Fails unless `v` is an object (members read one by one, as a map).
void CheckObject(const Json& v, const std::string& place);
/// Fails unless `v` is a list.
void CheckList(const Json& v, const std::string& place);
const Json* Optional(const Json& obj, std::string_view key);
/// The member `key`, failing with "<place>.<key>: missing" when it is absent.
const Json& Required(const Json& obj, std::string_view key, const std::string& place);

// --- Values ------------------------------------------------------------------------------------

/// A number that fits a float (finite).
float ToFloat(const Json& v, const std::string& place);
/// An integer in min..max.
std::int64_t ToInteger(const Json& v, const std::string& place, std::int64_t min, std::int64_t max);
int ToInt(const Json& v, const std::string& place);
bool ToBool(const Json& v, const std::string& place);
std::string ToString(const Json& v, const std::string& place);
/// The index in `names` of the string `v`, failing with the names it may be.
std::size_t ToChoice(const Json& v, const std::string& place,
                     std::initializer_list<std::string_view> names);

/// `N` numbers as a list; fails with "expected <shape>" (shape as "[x, y, width, height]").
template <std::size_t N>
std::array<float, N> ToFloats(const Json& v, const std::string& place, std::string_view shape);
/// Vectors are [x, y, z] lists or {"x": .., "y": .., "z": ..} objects.
Vec2 ToVec2(const Json& v, const std::string& place);
Vec3 ToVec3(const Json& v, const std::string& place);
Vec4 ToVec4(const Json& v, const std::string& place);
/// The colour rule: [r, g, b] or [r, g, b, a] with channels in 0..1, or "#RRGGBB" / "#RRGGBBAA"
/// in hex digits of either case; alpha is 1 unless given.
Color ToColor(const Json& v, const std::string& place);

/// The same reads without failing, for loaders that report errors their own way.
std::optional<Color> ParseColor(const Json& v);
std::optional<Color> ParseHexColor(std::string_view text);
/// `n` (2..4) vector components into `out`, by the rule of ToVec3.
bool ReadVector(const Json& v, std::size_t n, float* out);

float OptFloat(const Json& obj, std::string_view key, const std::string& place, float fallback);
bool OptBool(const Json& obj, std::string_view key, const std::string& place, bool fallback);
Color OptColor(const Json& obj, std::string_view key, const std::string& place, Color fallback);

/// The asset `prefix:name` through the content cache (or through `loader`), failing at `place`
/// with the loader's reason.
template <class T>
std::shared_ptr<T> ReadAsset(const std::string& prefix, const std::string& name,
                             const std::string& place, const AssetLoader& loader = {}) {
  auto asset = loader ? Content::LoadAsset(prefix, name, loader) : Content::LoadAsset(prefix, name);
  if (!asset) {
    const std::string& why = asset.error().message;
    Fail(place, why.empty() ? "cannot load \"" + prefix + ":" + name + "\"" : why);
  }
  return std::static_pointer_cast<T>(std::move(asset).value());
}

/// Parses `text` and hands its root to `read`; what `read` returns is the result, and any failure
/// comes back as "<label>: <place>: <message>".
template <class Read>
auto ReadJson(std::string_view text, std::string_view label, Read&& read)
    -> Result<std::decay_t<std::invoke_result_t<Read&, const Json&>>> {
  try {
    return read(ParseJson(text));
  } catch (const JsonError& e) {
    return Error{std::string(label) + ": " + e.what()};
  } catch (const Json::exception& e) {  // a reader that forgot a type check: still an error
    return Error{std::string(label) + ": " + e.what()};
  }
}

template <std::size_t N>
std::array<float, N> ToFloats(const Json& v, const std::string& place, std::string_view shape) {
  if (!v.is_array() || v.size() != N) Fail(place, "expected " + std::string(shape));
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = ToFloat(v[i], At(place, i));
  return out;
}

}  // namespace engine::json_reader
