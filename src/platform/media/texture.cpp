/*
 * Makes RGBA8 textures from a solid colour, a JSON description or encoded PNG and JPEG bytes, and
 * tracks which pixels changed since a given revision. PNG bytes pass a size and header check
 * before libpng sees them, and JPEG bytes go to their own decoder. Pixel writes and change marks
 * are separate steps: SetPixel does not bump the revision, so a caller marks the change once its
 * writes are done.
 */
#include "platform/media/texture.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/media/picture_limits.h"

namespace engine {
namespace {

using TextureResult = Result<std::shared_ptr<Texture>>;

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

std::string CheckSize(long long width, long long height) {
  return media::CheckPictureSize(width, height);
}

// Clamps before scaling so the result fits a byte, and rounds to the nearest: 0.5 becomes 127.5,
// then 128.
std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

TextureResult Texture::Solid(int width, int height, Color color) {
  if (std::string bad = CheckSize(width, height); !bad.empty()) return Error{bad};
  auto tex = std::make_shared<Texture>();
  tex->width = width;
  tex->height = height;
  const std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  // Widened before multiplying, so the byte count is not computed in int.
  tex->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < tex->pixels.size(); i += 4)
    std::copy(rgba, rgba + 4, &tex->pixels[i]);
  return tex;
}

TextureResult Texture::Parse(std::string_view text, std::string_view label) {
  using namespace json_reader;
  return ReadJson(text, label, [](const Json& doc) {
    CheckKeys(doc, "", {"color", "width", "height"});
    const Color color = OptColor(doc, "color", "", Color::White());
    // Kept in 64 bits until the size check, so that a huge number in the file is refused rather
    // than wrapped into a plausible int.
    long long size[2] = {4, 4};
    const char* keys[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
      if (const Json* v = Optional(doc, keys[i]))
        size[i] = ToInteger(*v, keys[i], INT64_MIN, INT64_MAX);
    }
    if (std::string bad = CheckSize(size[0], size[1]); !bad.empty()) Fail("", bad);
    // Solid repeats the size check that has just passed, so value() has a texture to return.
    return Solid(static_cast<int>(size[0]), static_cast<int>(size[1]), color).value();
  });
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  // Four bytes per pixel, row by row: in a texture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4 =
  // 36.
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture::SetPixel(int x, int y, Color color) {
  // Writes outside the picture are dropped silently, matching the clear colour GetPixel returns
  // there.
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
  // A rectangle wholly outside the picture changes nothing, so the revision stays and no upload is
  // triggered.
  if (x1 <= x0 || y1 <= y0) return;
  // A new rectangle starts when there is none or when something else bumped the revision. From
  // revision 5, a first mark sets changedSince 5 and changedAt 6; a second grows the rectangle to
  // cover both areas and sets changedAt 7, so a copy held at 5 can still catch up.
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
  // An empty rectangle makes CanUpdateRect false, which forces a full upload.
  changedRect = {};
  ++revision;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers high byte first: 00 00 01 00 reads as 256. The casts come before the
// shifts so that a high first byte does not overflow int.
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
  // 33 bytes are the signature (8), the chunk's length and type (4 each), its 13 bytes of data and
  // its checksum (4). Width is then at 16, height at 20 and bit depth at 24.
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
  // Asks libpng to convert whatever the file holds to RGBA8. It must be set before PNG_IMAGE_SIZE,
  // which works out the buffer size from it.
  image.format = PNG_FORMAT_RGBA;
  auto tex = std::make_shared<Texture>();
  tex->width = static_cast<int>(image.width);
  tex->height = static_cast<int>(image.height);
  tex->pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, the layout GetPixel and SetPixel index into.
  if (!png_image_finish_read(&image, nullptr, tex->pixels.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    return Error{"image: cannot decode (" + why + ")"};
  }
  return tex;
}

TextureResult LoadTextureAsset(std::string_view name) {
  static const AssetKind<Texture> kKind{
      "texture",
      "textures",
      {{".png", Texture::kMaxBytes, Labelled<Texture>(LoadImageFromMemory)},
       {".tex.json", kMaxDescriptionBytes, AsText<Texture>(Texture::Parse)}}};
  return LoadAssetFile(kKind, name);
}

namespace {

[[maybe_unused]] const bool kTextureLoaderRegistered = [] {
  Content::RegisterAssetLoader(Texture::kAssetPrefix, LoadTextureAsset);
  return true;
}();

}  // namespace
}  // namespace engine
