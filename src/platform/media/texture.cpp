#include "platform/media/texture.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/media/content_file.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/media/picture_limits.h"
#include "platform/serial/file_io.h"

namespace engine {
namespace {

using json = nlohmann::json;
using TextureResult = Result<std::shared_ptr<Texture>>;

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

std::string CheckSize(long long width, long long height) {
  return media::CheckPictureSize(width, height);
}

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexColor(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

bool ParseColor(const json& v, Color& out) {
  if (v.is_string()) return ParseHexColor(v.get<std::string>(), out);
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  float channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    const double d = v[i].get<double>();
    if (!(d >= 0.0 && d <= 1.0)) return false;
    channels[i] = static_cast<float>(d);
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

Error Fail(std::string_view label, const std::string& message) {
  return Error{std::string(label) + ": " + message};
}

}  // namespace

TextureResult Texture::Solid(int width, int height, Color color) {
  if (std::string bad = CheckSize(width, height); !bad.empty()) return Error{bad};
  auto tex = std::make_shared<Texture>();
  tex->width = width;
  tex->height = height;
  const std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  tex->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < tex->pixels.size(); i += 4)
    std::copy(rgba, rgba + 4, &tex->pixels[i]);
  return tex;
}

TextureResult Texture::Parse(std::string_view text, std::string_view label) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Fail(label, "not valid JSON");
  if (!doc.is_object()) return Fail(label, "expected a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "color" && it.key() != "width" && it.key() != "height") {
      return Fail(label, "unknown key \"" + it.key() + "\"");
    }
  }
  Color color = Color::White();
  if (auto it = doc.find("color"); it != doc.end() && !ParseColor(*it, color)) {
    return Fail(label, "color: expected [r, g, b(, a)] in 0..1 or \"#RRGGBB(AA)\"");
  }
  long long size[2] = {4, 4};
  const char* keys[2] = {"width", "height"};
  for (int i = 0; i < 2; ++i) {
    auto it = doc.find(keys[i]);
    if (it == doc.end()) continue;
    if (!it->is_number_integer())
      return Fail(label, std::string(keys[i]) + ": expected an integer");
    // Unsigned values above INT64_MAX read back negative and are refused as empty.
    size[i] = it->get<long long>();
  }
  if (std::string bad = CheckSize(size[0], size[1]); !bad.empty()) return Fail(label, bad);
  return Solid(static_cast<int>(size[0]), static_cast<int>(size[1]), color);
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
}

void Texture::MarkRectChanged(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  if (x1 <= x0 || y1 <= y0) return;
  if (changedRect.empty() || changedAt != revision) {
    changedSince = revision;
    changedRect = {x0, y0, x1, y1};
  } else {
    changedRect = {std::min(changedRect.x0, x0), std::min(changedRect.y0, y0),
                   std::max(changedRect.x1, x1), std::max(changedRect.y1, y1)};
  }
  changedAt = ++revision;
}

void Texture::MarkChanged() {
  changedRect = {};
  ++revision;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

/// The PNG header (IHDR), read straight from the bytes so that nothing is decoded before the
/// picture is known to be one we take.
std::string CheckPngHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || !std::equal(kPngSignature, kPngSignature + 8, bytes.begin())) {
    return "not a readable picture (only PNG and JPEG are supported)";
  }
  if (bytes.size() < 33 || Be32(&bytes[8]) != 13 || !std::equal(&bytes[12], &bytes[16], "IHDR")) {
    return "not a readable picture (no PNG header)";
  }
  const int depth = bytes[24];
  if (depth == 16) return "16-bit PNGs are not supported: save it with 8 bits per channel";
  if (std::string bad = CheckSize(Be32(&bytes[16]), Be32(&bytes[20])); !bad.empty()) return bad;
  return {};
}

}  // namespace

TextureResult LoadImageFromMemory(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Error{"image: no bytes"};
  if (bytes.size() > Texture::kMaxBytes) {
    return Error{"image: " + std::to_string(bytes.size()) + " bytes, over the limit of " +
                 std::to_string(Texture::kMaxBytes)};
  }
  if (media::LooksLikeJpeg(bytes)) return media::DecodeJpeg(bytes);
  if (std::string bad = CheckPngHeader(bytes); !bad.empty()) return Error{"image: " + bad};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return Error{std::string("image: cannot decode (") + image.message + ")"};
  }
  image.format = PNG_FORMAT_RGBA;
  auto tex = std::make_shared<Texture>();
  tex->width = static_cast<int>(image.width);
  tex->height = static_cast<int>(image.height);
  tex->pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, tex->pixels.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    return Error{"image: cannot decode (" + why + ")"};
  }
  return tex;
}

TextureResult LoadTextureAsset(std::string_view name) {
  auto png = media::ContentAssetPath("textures", name, ".png");
  if (!png) return png.error();
  std::error_code ec;
  if (std::filesystem::exists(png.value(), ec)) {
    auto bytes = serial::ReadFile(png.value(), Texture::kMaxBytes);
    if (!bytes) return bytes.error();
    auto tex = LoadImageFromMemory(bytes.value());
    if (!tex) return Error{png.value().string() + ": " + tex.error().message};
    tex.value()->name = std::string(name);
    return tex;
  }
  auto desc = media::ContentAssetPath("textures", name, ".tex.json");
  if (!desc) return desc.error();
  if (!std::filesystem::exists(desc.value(), ec)) {
    return Error{"no texture \"" + std::string(name) + "\": neither " + png.value().string() +
                 " nor " + desc.value().string() + " exists"};
  }
  auto bytes = serial::ReadFile(desc.value(), kMaxDescriptionBytes);
  if (!bytes) return bytes.error();
  const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                              bytes.value().size());
  auto tex = Texture::Parse(text, desc.value().string());
  if (tex) tex.value()->name = std::string(name);
  return tex;
}

namespace {

[[maybe_unused]] const bool kTextureLoaderRegistered = [] {
  Content::RegisterAssetLoader(Texture::kAssetPrefix, LoadTextureAsset);
  return true;
}();

}  // namespace
}  // namespace engine
