// Sprites: a rectangle of a texture from a description, or a whole texture when there is none.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/content/content.h"
#include "platform/media/sprite.h"
#include "support/world.h"

namespace {

using engine::Sprite;
using engine::Texture;

// Builds a content folder on disk and then a world that reads from it. Members are initialised in
// the order they are declared, and the fixture depends on that: folder first, files next, world
// last.
class SpriteTest : public ::testing::Test {
 protected:
  // Creates missing folders and replaces an existing file. The temporary stream closes at the end
  // of the statement, so the text is on disk before the next load.
  void WriteText(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir.path() / rel).parent_path());
    std::ofstream(dir.path() / rel) << text;
  }
  // The sprite, or null with `error` set: the cases below compare sprites and read messages.
  std::shared_ptr<Sprite> Load(const std::string& name, std::string& error) {
    // On success `error` is left as it was, so a caller that reuses the string must clear it
    // first.
    auto sprite = engine::Content::Load<Sprite>(name);
    if (sprite) return sprite.value();
    error = sprite.error().message;
    return nullptr;
  }

  engine::testing::TempDir dir;
  // The value does not matter. The comma expression exists to write the files after `dir` exists
  // and before `world` starts, so moving this member below `world` would start it on an empty
  // folder.
  bool written = (WriteText("build.json", R"({"scenes": []})"),
                  WriteText("textures/Atlas.tex.json", R"({"width": 64, "height": 32})"), true);
  engine::testing::World world{{.contentDir = dir.path()}};
};

TEST_F(SpriteTest, DescriptionsCutARectOutOfTheirTexture) {
  WriteText("sprites/Button.sprite.json", R"({"texture": "Atlas", "rect": [16, 8, 32, 16],
      "pivot": [0, 1], "pixelsPerUnit": 32, "border": [4, 4, 4, 4]})");
  std::string error;
  auto sprite = Load("Button", error);
  ASSERT_TRUE(sprite) << error;
  EXPECT_EQ(sprite->name, "Button");
  EXPECT_EQ(sprite->rect, (engine::PixelRect{16, 8, 32, 16}));
  EXPECT_EQ(sprite->pivot, engine::Vec2(0, 1));
  EXPECT_EQ(sprite->border, engine::Vec4(4, 4, 4, 4));
  // The corners as fractions of the 64x32 texture: 16/64 and 8/32 give 0.25, then (16+32)/64 and
  // (8+16)/32 give 0.75.
  EXPECT_EQ(sprite->uv(), engine::Vec4(0.25f, 0.25f, 0.75f, 0.75f));
  // 32x16 pixels at 32 pixels per unit make 1 by 0.5 units.
  EXPECT_EQ(sprite->size(), engine::Vec2(1, 0.5f));
  auto atlas = engine::Content::Load<Texture>("Atlas");
  ASSERT_TRUE(atlas) << atlas.error().message;
  EXPECT_EQ(sprite->texture, atlas.value())
      << "sprites share their texture through the content cache";
}

TEST_F(SpriteTest, ATextureWithoutADescriptionIsAWholeSprite) {
  std::string error;
  // Only textures/Atlas.tex.json exists under this name, so the sprite falls back to the full
  // rectangle with a centred pivot.
  auto sprite = Load("Atlas", error);
  ASSERT_TRUE(sprite) << error;
  EXPECT_EQ(sprite->rect, (engine::PixelRect{0, 0, 64, 32}));
  EXPECT_EQ(sprite->pivot, engine::Vec2(0.5f, 0.5f));
  EXPECT_EQ(sprite->uv(), engine::Vec4(0, 0, 1, 1));
}

TEST_F(SpriteTest, BadDescriptionsNameTheProblem) {
  struct Case {
    const char* text;
    const char* mention;
  };
  // Some rows sit just past a rule: a rect from x 60 with width 8 ends at 68 in a texture 64 wide,
  // and opposite borders of 5 and 5 need 10 pixels of an 8 pixel rect.
  const Case cases[] = {
      {"[]", "expected a JSON object"},
      {R"({"rect": [0, 0, 1, 1]})", "texture: expected a texture name"},
      {R"({"texture": "Nope"})", "Nope.tex.json"},
      {R"({"texture": "Atlas", "rect": [60, 0, 8, 8]})", "outside the 64x32 texture"},
      {R"({"texture": "Atlas", "rect": [0, 0, 0, 8]})", "outside"},
      {R"({"texture": "Atlas", "rect": [0, 0, 8]})", "rect: expected"},
      {R"({"texture": "Atlas", "pivot": "middle"})", "pivot"},
      {R"({"texture": "Atlas", "pixelsPerUnit": 0})", "pixelsPerUnit"},
      {R"({"texture": "Atlas", "rect": [0, 0, 8, 8], "border": [5, 0, 5, 0]})", "border"},
      {R"({"texture": "Atlas", "slice": 1})", "unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText("sprites/Bad.sprite.json", c.text);
    // Every case reuses the name "Bad", so the cache is emptied to keep an earlier result from
    // answering for the new text.
    engine::Content::ClearCache();
    std::string error;
    EXPECT_FALSE(Load("Bad", error));
    // Whatever the problem, the message must name the file it is in.
    EXPECT_NE(error.find("Bad.sprite.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(Load("Nothing", error));
  // With neither a description nor a texture to find, the error names both kinds of file that were
  // looked for.
  EXPECT_NE(error.find("Nothing.sprite.json"), std::string::npos) << error;
  EXPECT_NE(error.find("Nothing.png"), std::string::npos) << error;
}

}  // namespace
