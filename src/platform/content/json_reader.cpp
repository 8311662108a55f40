/*
 * Turns JSON into typed values and rejects what does not fit. The reads that take a place throw
 * JsonError with the key path of the bad value, while ReadVector and the Parse colour functions
 * report failure through their return value. The throwing vector and colour reads are built on
 * those, so both accept the same input. Callers extend the path with At as they go deeper, and no
 * state is kept between calls.
 */
#include "platform/content/json_reader.h"

#include <algorithm>
#include <cmath>

namespace engine::json_reader {
namespace {

/// Far past any time, size or position content has: sums and products of such numbers stay
/// finite as floats.
constexpr double kMaxMagnitude = 1e9;

// The type is tested first because reading a non-number as a double throws. The limit itself is
// still accepted, on both sides of zero.
bool IsFloat(const Json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) &&
         std::fabs(v.get<double>()) <= kMaxMagnitude;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Valid for 2 to 4 components only, since n - 2 is the index: 3 picks "[x, y, z]".
std::string Shape(std::size_t n) {
  static constexpr std::string_view kShapes[] = {"[x, y]", "[x, y, z]", "[x, y, z, w]"};
  return std::string(kShapes[n - 2]);
}

template <class V, std::size_t N>
V ToVector(const Json& v, const std::string& place) {
  float f[N];
  if (!ReadVector(v, N, f)) Fail(place, "expected " + Shape(N));
  V out;
  for (std::size_t i = 0; i < N; ++i) out[static_cast<int>(i)] = f[i];
  return out;
}

}  // namespace

void Fail(const std::string& place, const std::string& message) {
  throw JsonError(place.empty() ? message : place + ": " + message);
}

std::string At(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}

std::string At(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

Json ParseJson(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // The library's "[json.exception.parse_error.101] " tag says nothing to a content author.
    std::string why = e.what();
    // Both conditions are needed: a message that merely contains "] " further on, without the
    // library's tag in front, must stay whole.
    if (const auto tag = why.find("] "); why.starts_with("[json.") && tag != std::string::npos) {
      why.erase(0, tag + 2);
    }
    // The place is empty because no key path exists before the text is parsed.
    Fail("", "invalid JSON: " + why);
  }
}

std::optional<std::string> UnknownKey(const Json& obj,
                                      std::initializer_list<std::string_view> keys) {
  // Keys are visited in sorted order, so with several unknown keys the alphabetically first is
  // reported, not the first in the text.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) return it.key();
  }
  return std::nullopt;
}

void CheckKeys(const Json& obj, const std::string& place,
               std::initializer_list<std::string_view> keys) {
  // This must come first, because asking for an element's key throws the library's own error when
  // the value is a list.
  CheckObject(obj, place);
  if (auto key = UnknownKey(obj, keys)) Fail(At(place, *key), "unknown key");
}

void CheckObject(const Json& v, const std::string& place) {
  if (!v.is_object()) Fail(place, "expected a JSON object");
}

void CheckList(const Json& v, const std::string& place) {
  if (!v.is_array()) Fail(place, "expected a list");
}

// A member that is present but null is returned as a value, not as absent. The pointer leads into
// obj and is valid only as long as that member exists.
const Json* Optional(const Json& obj, std::string_view key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const Json& Required(const Json& obj, std::string_view key, const std::string& place) {
  const Json* v = Optional(obj, key);
  if (!v) Fail(At(place, key), "missing");
  return *v;
}

float ToFloat(const Json& v, const std::string& place) {
  // Split from the range test so that text and an oversized number such as 2e9 get different
  // messages.
  if (!v.is_number()) Fail(place, "expected a number");
  if (!IsFloat(v)) Fail(place, "number out of range");
  return v.get<float>();
}

std::int64_t ToInteger(const Json& v, const std::string& place, std::int64_t min,
                       std::int64_t max) {
  if (!v.is_number_integer()) Fail(place, "expected an integer");
  // Above every int64 the value would read back negative.
  const bool huge = v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX;
  // The limits are inclusive, and the check for huge values has to run before the signed reads.
  if (huge || v.get<std::int64_t>() < min || v.get<std::int64_t>() > max) {
    Fail(place, "integer out of range");
  }
  return v.get<std::int64_t>();
}

int ToInt(const Json& v, const std::string& place) {
  return static_cast<int>(ToInteger(v, place, INT32_MIN, INT32_MAX));
}

bool ToBool(const Json& v, const std::string& place) {
  if (!v.is_boolean()) Fail(place, "expected true or false");
  return v.get<bool>();
}

std::string ToString(const Json& v, const std::string& place) {
  if (!v.is_string()) Fail(place, "expected a string");
  return v.get<std::string>();
}

std::size_t ToChoice(const Json& v, const std::string& place,
                     std::initializer_list<std::string_view> names) {
  if (v.is_string()) {
    const auto it = std::find(names.begin(), names.end(), v.get<std::string>());
    if (it != names.end()) return static_cast<std::size_t>(it - names.begin());
  }
  // Reached for a non-string as well as for an unknown name. Three names are joined as "a", "b" or
  // "c", and two as "a" or "b".
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    list += "\"" + std::string(names.begin()[i]) + "\"";
  }
  Fail(place, "expected " + list);
}

Vec2 ToVec2(const Json& v, const std::string& place) { return ToVector<Vec2, 2>(v, place); }
Vec3 ToVec3(const Json& v, const std::string& place) { return ToVector<Vec3, 3>(v, place); }
Vec4 ToVec4(const Json& v, const std::string& place) { return ToVector<Vec4, 4>(v, place); }

bool ReadVector(const Json& v, std::size_t n, float* out) {
  static constexpr const char* kNames[] = {"x", "y", "z", "w"};
  // The size must match exactly. For an object this also rules out extra keys, since n members
  // that include all n expected names leave no room for another.
  if ((!v.is_array() && !v.is_object()) || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Json* c = v.is_array() ? &v[i] : Optional(v, kNames[i]);
    // On failure, components before the bad one have already been written, so callers must not use
    // the output after false.
    if (!c || !IsFloat(*c)) return false;
    out[i] = c->get<float>();
  }
  return true;
}

std::optional<Color> ParseHexColor(std::string_view s) {
  // 7 characters are "#" and three channels, 9 add alpha. The length is tested first, so an empty
  // string never reaches the index.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  float c[4] = {0, 0, 0, 1};
  for (std::size_t i = 1; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // i runs 1, 3, 5 and maps to channels 0, 1, 2. "#FF8000" gives 255/255 = 1, 128/255 or about
    // 0.502, and 0; alpha keeps its preset 1.
    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color{c[0], c[1], c[2], c[3]};
}

std::optional<Color> ParseColor(const Json& v) {
  if (v.is_string()) return ParseHexColor(v.get<std::string>());
  if (!v.is_array() || v.size() < 3 || v.size() > 4) return std::nullopt;
  float c[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return std::nullopt;
    const double d = v[i].get<double>();
    // Written as a negated range so that a NaN, which fails every comparison, is rejected too.
    if (!(d >= 0.0 && d <= 1.0)) return std::nullopt;
    c[i] = static_cast<float>(d);
  }
  return Color{c[0], c[1], c[2], c[3]};
}

Color ToColor(const Json& v, const std::string& place) {
  const std::optional<Color> c = ParseColor(v);
  if (!c) Fail(place, std::string(kColorExpected));
  return *c;
}

// The fallback covers an absent key only: a value of the wrong type, null included, still fails.
// The fallback itself is not checked against the range.
float OptFloat(const Json& obj, std::string_view key, const std::string& place, float fallback) {
  const Json* v = Optional(obj, key);
  return v ? ToFloat(*v, At(place, key)) : fallback;
}

bool OptBool(const Json& obj, std::string_view key, const std::string& place, bool fallback) {
  const Json* v = Optional(obj, key);
  return v ? ToBool(*v, At(place, key)) : fallback;
}

Color OptColor(const Json& obj, std::string_view key, const std::string& place, Color fallback) {
  const Json* v = Optional(obj, key);
  return v ? ToColor(*v, At(place, key)) : fallback;
}

}  // namespace engine::json_reader
