// Content files are outside data: whatever sits in a file's place, every loader answers at once
// with an error that names the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/content.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class OutsideFiles : public ::testing::Test {
 protected:
  void Fifo(const std::string& rel) {
    fs::create_directories((dir.path() / rel).parent_path());
    ASSERT_EQ(::mkfifo((dir.path() / rel).c_str(), 0600), 0) << rel;
  }

  testing::TempDir dir;
  bool written = (std::ofstream(dir.path() / "build.json") << R"({"scenes": ["Pipe"]})", true);
  testing::World world{{.contentDir = dir.path()}};
};

// A FIFO's open once waited for a writer that never came: the game hung, deaf to SIGTERM.
TEST_F(OutsideFiles, AFifoInPlaceOfAnyAssetIsRefusedWithoutBlocking) {
  struct Case {
    const char* prefix;
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"mat", "Pipe", "materials/Pipe.mat.json"},    {"mesh", "Pipe", "models/Pipe.obj"},
      {"tex", "Pipe", "textures/Pipe.png"},          {"sprite", "Pipe", "sprites/Pipe.sprite.json"},
      {"sound", "Pipe", "sounds/Pipe.wav"},          {"clip", "Pipe", "anim/Pipe.clip.json"},
      {"anim", "Pipe", "anim/Pipe.controller.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Fifo(c.file);
    auto loaded = Content::LoadAsset(c.prefix, c.name);
    ASSERT_FALSE(loaded);
    const std::string& error = loaded.error().message;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find("is not a regular file (a FIFO)"), std::string::npos) << error;
  }

  Fifo("prefabs/Pipe.prefab.json");
  EXPECT_EQ(Content::GetPrefab("Pipe"), nullptr);
  Fifo("scenes/Pipe.scene.json");
  EXPECT_FALSE(Content::LoadScene("Pipe", world.engine().ActiveScene()));
  int refused = 0;
  for (const auto& line : world.logs()) {
    refused += line.text.find("is not a regular file (a FIFO)") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(refused, 2);
}

}  // namespace
}  // namespace engine
