// Pictures as textures: PNG files written with stb_image_write, solid-colour descriptions, the
// "tex:" loader, and refusals of bad or oversized pictures before they are decoded.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/media/texture.h"
#include "support/world.h"

namespace {

using engine::Color;
using engine::LoadImageFromMemory;
using engine::Texture;

// Binary mode and stream buffer iterators keep every byte, whitespace included. A file that cannot
// be opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A w x h picture with `channels` channels whose every byte tells where it is.
std::vector<std::uint8_t> Pattern(int w, int h, int channels) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * channels));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Pixel (2, 1), channel 1 gives 32 + 4 + 50 = 86. Pictures here are at most 4 rows high,
        // so y adds at most 12 and never reaches the next column's 16. The largest sizes used also
        // stay below 256, so nothing wraps.
        px[static_cast<std::size_t>((y * w + x) * channels + c)] =
            static_cast<std::uint8_t>(x * 16 + y * 4 + c * 50);
      }
    }
  }
  return px;
}

// Holds only a temporary folder. A test that needs the content system writes its files first and
// then creates its own World on the folder.
class TextureTest : public ::testing::Test {
 protected:
  std::filesystem::path WritePng(const std::string& rel, int w, int h, int channels) {
    const auto path = dir.path() / rel;
    std::filesystem::create_directories(path.parent_path());
    const auto px = Pattern(w, h, channels);
    // The last argument is the length of a row in bytes, without padding. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, px.data(), w * channels), 0);
    return path;
  }
  void WriteText(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir.path() / rel).parent_path());
    std::ofstream(dir.path() / rel) << text;
  }

  engine::testing::TempDir dir;
};

TEST_F(TextureTest, PngPicturesDecodeToRgbaTopRowFirst) {
  struct Case {
    int channels;
    const char* what;
  };
  for (const Case& c : {Case{4, "RGBA"}, Case{3, "RGB"}, Case{1, "grey"}}) {
    SCOPED_TRACE(c.what);
    // Width and height differ, so swapped axes or a wrong row length would show up.
    const auto path = WritePng(std::string(c.what) + ".png", 5, 3, c.channels);
    auto tex = LoadImageFromMemory(ReadBytes(path));
    ASSERT_TRUE(tex) << tex.error().message;
    const Texture& t = *tex.value();
    ASSERT_EQ(t.width, 5);
    ASSERT_EQ(t.height, 3);
    ASSERT_EQ(t.pixels.size(), 5u * 3 * 4);
    const auto src = Pattern(5, 3, c.channels);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const std::uint8_t* p = &t.pixels[static_cast<std::size_t>((y * 5 + x) * 4)];
        // The source keeps its own channel count while the decoded picture has four bytes per
        // pixel, so the two offsets differ.
        const std::uint8_t* s = &src[static_cast<std::size_t>((y * 5 + x) * c.channels)];
        // A grey byte is repeated into red, green and blue, and a picture without an alpha channel
        // comes out opaque.
        const std::uint8_t expected[4] = {s[0], c.channels >= 3 ? s[1] : s[0],
                                          c.channels >= 3 ? s[2] : s[0],
                                          c.channels == 4 ? s[3] : std::uint8_t{255}};
        ASSERT_EQ(std::memcmp(p, expected, 4), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(TextureTest, BadAndOversizedPicturesAreRefusedBeforeDecoding) {
  const auto good = ReadBytes(WritePng("good.png", 4, 4, 4));
  // IHDR starts at byte 16: width and height, big-endian. stb reads them before any pixel data.
  auto claiming = [&](std::uint32_t w, std::uint32_t h) {
    // Patches a copy of a valid file, so only the claimed size differs and there are never pixels
    // to match it.
    auto b = good;
    for (int i = 0; i < 4; ++i) {
      // The highest byte goes first: 9000 is 0x2328, so the width becomes 00 00 23 28.
      b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
      b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    return b;
  };
  auto sixteenBit = good;
  // The bit depth is the byte right after the height, which ends at 23.
  sixteenBit[24] = 16;
  // A 2x1 16-bit PNM: the packaged stb read past its buffer converting it to 8 bits.
  const std::string pnm = "P5\n2 1\n65535\n\x12\x34\x56\x78";
  const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* mention;
  };
  // Each size row trips one limit alone. 9000x1 is small in total but too wide, while 5000x5000 is
  // under 8192 per side yet needs 100,000,000 bytes as RGBA. The cut at 40 bytes keeps the 8 byte
  // signature and the full 25 byte header chunk, so it gets further than the row holding the
  // signature alone.
  const Case cases[] = {
      {"no bytes", {}, "no bytes"},
      {"16-bit PNM", {pnm.begin(), pnm.end()}, "only PNG and JPEG are supported"},
      {"JPEG cut in its header", {jpeg.begin(), jpeg.end()}, "cannot decode JPEG"},
      {"16-bit PNG", sixteenBit, "16-bit PNGs are not supported"},
      {"not a picture", {'G', 'I', 'F', '9', '9', 'z', 0, 0}, "not a readable picture"},
      {"PNG signature only", {good.begin(), good.begin() + 8}, "not a readable picture"},
      {"cut after the header", {good.begin(), good.begin() + 40}, "cannot decode"},
      {"wider than the limit", claiming(9000, 1), "over the limit of 8192 per side"},
      {"more pixels than the limit", claiming(5000, 5000), "needs more than the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tex = LoadImageFromMemory(c.bytes);
    ASSERT_FALSE(tex);
    EXPECT_NE(tex.error().message.find(c.mention), std::string::npos) << tex.error().message;
  }
  // One byte over the limit on the encoded input itself. The bytes are no picture at all, so a
  // message about the limit shows that the length is checked before the format.
  const std::vector<std::uint8_t> huge(Texture::kMaxBytes + 1);
  auto tex = LoadImageFromMemory(huge);
  ASSERT_FALSE(tex);
  EXPECT_NE(tex.error().message.find("over the limit"), std::string::npos);
}

TEST_F(TextureTest, SolidDescriptionsGiveOneColour) {
  struct Case {
    const char* text;
    int width, height;
    std::uint8_t rgba[4];
  };
  // Components scale to 0..255 with rounding, so 0.5 becomes 127.5 and then 128. Three components
  // or six hex digits leave alpha at 255, eight digits set it, a missing size means 4x4 and a
  // missing colour means white.
  const Case cases[] = {
      {R"({"color": [1, 0, 0.5], "width": 2, "height": 3})", 2, 3, {255, 0, 128, 255}},
      {R"({"color": "#10203040"})", 4, 4, {0x10, 0x20, 0x30, 0x40}},
      {R"({"color": "#ff8000", "width": 1, "height": 1})", 1, 1, {255, 128, 0, 255}},
      {"{}", 4, 4, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto tex = Texture::Parse(c.text, "Solid.tex.json");
    ASSERT_TRUE(tex) << tex.error().message;
    EXPECT_EQ(tex.value()->width, c.width);
    EXPECT_EQ(tex.value()->height, c.height);
    // Steps through the picture four bytes at a time, so every pixel is compared and not just the
    // first.
    for (std::size_t i = 0; i < tex.value()->pixels.size(); i += 4) {
      ASSERT_EQ(std::memcmp(&tex.value()->pixels[i], c.rgba, 4), 0) << i;
    }
  }
  // Pairs of a description and a part of its error. 8000x8000 passes the limit per side but needs
  // 256,000,000 bytes, and the last height is the largest unsigned 64-bit value, which must be
  // refused rather than wrapped into a small number.
  const char* bad[][2] = {
      {"{", "invalid JSON: parse error at line 1, column 2"},
      {R"({"colour": [1, 1, 1]})", "colour: unknown key"},
      {R"({"color": [2, 0, 0]})", "color"},
      {R"({"color": "#12345"})", "color"},
      {R"({"color": "#gg0000"})", "color"},
      {R"({"width": 0})", "empty"},
      {R"({"width": 1.5})", "width: expected an integer"},
      {R"({"width": 9000})", "per side"},
      {R"({"width": 8000, "height": 8000})", "needs more than"},
      {R"({"height": 18446744073709551615})", "height: integer out of range"},
  };
  for (const auto& [text, mention] : bad) {
    SCOPED_TRACE(text);
    auto tex = Texture::Parse(text, "Solid.tex.json");
    ASSERT_FALSE(tex);
    // rfind with position 0 only matches at the start, so the message has to begin with the file
    // name it was given.
    EXPECT_EQ(tex.error().message.rfind("Solid.tex.json: ", 0), 0u);
    EXPECT_NE(tex.error().message.find(mention), std::string::npos) << tex.error().message;
  }
}

TEST_F(TextureTest, PixelsReadAndWriteWithinThePicture) {
  auto tex = Texture::Solid(3, 2, Color::Black()).value();
  tex->SetPixel(2, 1, {1, 0.5f, 0, 1});
  tex->SetPixel(3, 0, Color::White());  // outside: ignored
  tex->SetPixel(-1, 0, Color::White());
  // The colour is stored in bytes, so 0.5 reads back as 128/255, about 0.502.
  EXPECT_NEAR(tex->GetPixel(2, 1).g, 128 / 255.f, 1e-6);
  // Rows follow each other without padding: pixel (2, 1) in a picture 3 wide starts at byte (3 +
  // 2) * 4 = 20, its red byte.
  EXPECT_EQ(tex->pixels[(1 * 3 + 2) * 4], 255);
  // Reading outside the picture gives the clear colour, where writing outside does nothing.
  EXPECT_EQ(tex->GetPixel(3, 0), Color::Clear());
  // Visits every pixel except the last, which was set above. A write to (3, 0) that was not
  // ignored would land at index 3, which is pixel (0, 1), and be caught here.
  for (int i = 0; i < 3 * 2 - 1; ++i) EXPECT_EQ(tex->GetPixel(i % 3, i / 3), Color::Black());
}

TEST_F(TextureTest, TexAssetsComeFromPngOrDescriptionFiles) {
  WriteText("build.json", R"({"scenes": []})");
  WritePng("textures/Leaf.png", 6, 2, 4);
  WriteText("textures/Sky.tex.json", R"({"color": [0, 0, 1], "width": 8, "height": 1})");
  WritePng("textures/Both.png", 1, 1, 4);
  // The sizes differ on purpose, 1x1 against 9x9, so the width shows which of the two files was
  // loaded.
  WriteText("textures/Both.tex.json", R"({"width": 9, "height": 9})");
  WriteText("textures/Broken.png", "not a png");
  WriteText("textures/Wrong.tex.json", R"({"color": 7})");
  // Created only after all the files are in place, including build.json.
  engine::testing::World world({.contentDir = dir.path()});
  // Returns the texture, or null with the message in `error`. A successful load leaves `error`
  // untouched.
  auto load = [](const std::string& name, std::string& error) -> std::shared_ptr<Texture> {
    auto tex = engine::Content::Load<Texture>(name);
    if (tex) return tex.value();
    error = tex.error().message;
    return nullptr;
  };
  std::string error;
  auto leaf = load("Leaf", error);
  ASSERT_TRUE(leaf) << error;
  EXPECT_EQ(leaf->name, "Leaf");
  EXPECT_EQ(leaf->width, 6);
  EXPECT_EQ(leaf->gpuHandle, 0u) << "not uploaded by anyone yet";
  auto sky = load("Sky", error);
  ASSERT_TRUE(sky) << error;
  // The last pixel of the 8x1 picture; outside the picture this would read as clear, not blue.
  EXPECT_EQ(sky->GetPixel(7, 0), Color(0, 0, 1, 1));
  auto both = load("Both", error);
  ASSERT_TRUE(both) << error;
  EXPECT_EQ(both->width, 1) << "a PNG wins over a description of the same name";

  struct Case {
    const char* name;
    std::vector<std::string> mentions;
  };
  // A missing texture names both files that could have supplied it, and a damaged one names the
  // file at fault. The last name climbs out of the textures folder and is refused for the name
  // itself.
  const Case cases[] = {{"Missing", {"Missing.png", "Missing.tex.json"}},
                        {"Broken", {"Broken.png", "not a readable picture"}},
                        {"Wrong", {"Wrong.tex.json", "color"}},
                        {"../build", {"invalid asset name"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the previous case's message could satisfy the checks below.
    error.clear();
    EXPECT_FALSE(load(c.name, error));
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  }
}

}  // namespace
