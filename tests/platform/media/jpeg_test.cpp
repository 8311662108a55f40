// JPEG pictures: encoded here with libjpeg, decoded through the same entry as PNGs (picked by
// signature), and hostile ones refused with a reason before anything is allocated for them.

#include <gtest/gtest.h>

// clang-format off: jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/jpeg_decoder.h"
#include "platform/media/texture.h"

namespace {

using engine::LoadImageFromMemory;
using engine::Texture;

struct Rgb {
  int r, g, b;
};

// 16x16 blocks of flat colour: a flat block survives JPEG's rounding within a few levels.
constexpr Rgb kBlocks[4] = {{230, 40, 30}, {40, 200, 60}, {30, 60, 220}, {240, 220, 40}};
constexpr int kW = 32, kH = 32;

Rgb BlockAt(int x, int y) { return kBlocks[(y / 16) * 2 + x / 16]; }

struct Encoding {
  J_COLOR_SPACE space = JCS_RGB;
  int components = 3;
  bool progressive = false;
};

std::vector<std::uint8_t> EncodeJpeg(const Encoding& e) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kW;
  info.image_height = kH;
  info.input_components = e.components;
  info.in_color_space = e.space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 98, TRUE);
  if (e.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kW * e.components));
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < kW; ++x) {
      const Rgb c = BlockAt(x, y);
      const int values[4] = {c.r, c.g, c.b, 0};
      for (int k = 0; k < e.components; ++k) {
        row[static_cast<std::size_t>(x * e.components + k)] =
            static_cast<std::uint8_t>(e.components == 1 ? c.g : values[k]);
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

/// The offset of the frame header's height field (SOF0 or SOF2), -1 when there is none.
int FrameSizeOffset(const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return static_cast<int>(i + 5);
  }
  return -1;
}

TEST(Jpeg, DecodesToRgbaTopRowFirstWhateverTheLayout) {
  struct Case {
    const char* what;
    Encoding encoding;
    bool grey;
  };
  const Case cases[] = {
      {"baseline YCbCr", {JCS_RGB, 3, false}, false},
      {"progressive YCbCr", {JCS_RGB, 3, true}, false},
      {"greyscale", {JCS_GRAYSCALE, 1, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = EncodeJpeg(c.encoding);
    ASSERT_TRUE(engine::media::LooksLikeJpeg(bytes));
    auto tex = LoadImageFromMemory(bytes);
    ASSERT_TRUE(tex) << tex.error().message;
    const Texture& t = *tex.value();
    ASSERT_EQ(t.width, kW);
    ASSERT_EQ(t.height, kH);
    ASSERT_EQ(t.pixels.size(), std::size_t{kW * kH * 4});
    // Block centres, so the 8x8 transform's ringing at the edges stays out of it.
    for (int y : {8, 24}) {
      for (int x : {8, 24}) {
        const std::uint8_t* p = &t.pixels[static_cast<std::size_t>((y * kW + x) * 4)];
        const Rgb want = BlockAt(x, y);
        const int wantRgb[3] = {c.grey ? want.g : want.r, want.g, c.grey ? want.g : want.b};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], wantRgb[k], 6) << x << "," << y << " " << k;
        EXPECT_EQ(p[3], 255);
      }
    }
  }
}

TEST(Jpeg, RefusesDamagedAndOversizedPicturesWithAReason) {
  const auto good = EncodeJpeg({});
  const int size = FrameSizeOffset(good);
  ASSERT_GT(size, 0);
  auto claiming = [&](int w, int h) {
    auto b = good;
    b[static_cast<std::size_t>(size)] = static_cast<std::uint8_t>(h >> 8);
    b[static_cast<std::size_t>(size + 1)] = static_cast<std::uint8_t>(h);
    b[static_cast<std::size_t>(size + 2)] = static_cast<std::uint8_t>(w >> 8);
    b[static_cast<std::size_t>(size + 3)] = static_cast<std::uint8_t>(w);
    return b;
  };
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* mention;
  };
  const Case cases[] = {
      {"start marker only", cut(3), "cannot decode JPEG"},
      {"cut inside the headers", cut(static_cast<std::size_t>(size) + 2), "cannot decode JPEG"},
      // libjpeg itself would pad the missing rows with grey and call it a success.
      {"cut inside the picture data", cut(good.size() * 2 / 3), "cannot decode JPEG"},
      {"no end marker", cut(good.size() - 2), "cannot decode JPEG"},
      {"wider than the limit", claiming(9000, 1), "over the limit of 8192 per side"},
      {"more pixels than the limit", claiming(5000, 5000), "needs more than the limit"},
      {"no height", claiming(32, 0), "cannot decode JPEG"},
      {"CMYK", EncodeJpeg({JCS_CMYK, 4, false}), "CMYK JPEGs are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tex = LoadImageFromMemory(c.bytes);
    ASSERT_FALSE(tex);
    EXPECT_NE(tex.error().message.find(c.mention), std::string::npos) << tex.error().message;
  }
}

}  // namespace
