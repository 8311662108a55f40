// Templates that contain each other a few times over: the load stops at the limits with an
// error naming the template, instead of making objects until memory runs out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/content.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace engine {
namespace {

// Writes chains of prefab files to a temporary directory and loads them under chosen limits,
// checking the point of refusal and the message. Chain makes the files, Content reads them on the
// first GetPrefab, and LoggedWith searches the world's log for the error. The limits are shared
// Content state and not part of the world, so the fixture saves them on construction and puts them
// back in its destructor. Files must be written before the first request that needs them.
class TemplateLimits : public ::testing::Test {
 protected:
  ~TemplateLimits() override { Content::SetLimits(saved_); }

  void Prefab(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir.path() / "prefabs");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything can read it.
    std::ofstream(dir.path() / "prefabs" / (name + ".prefab.json")) << text;
  }
  // T0 is one object; each Tk holds `copies` of T(k-1).
  void Chain(const std::string& stem, int levels, int copies) {
    Prefab(stem + "0", R"({"name": ")" + stem + R"(0"})");
    // With two copies a level holds 1 + 2 times the objects of the level below: 1, 3, 7 and so on,
    // 2^(k+1) - 1 at level k. With one copy it holds k + 1.
    for (int k = 1; k <= levels; ++k) {
      std::string children;
      for (int c = 0; c < copies; ++c) {
        children +=
            std::string(c ? ", " : "") + R"({"prefab": ")" + stem + std::to_string(k - 1) + R"("})";
      }
      Prefab(stem + std::to_string(k),
             R"({"name": ")" + stem + std::to_string(k) + R"(", "children": [)" + children + "]}");
    }
  }
  // Both fragments have to be in the same log line; a match spread over two messages does not
  // count.
  bool LoggedWith(const std::string& a, const std::string& b) const {
    for (const auto& line : world.logs()) {
      if (line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  ContentLimits saved_ = Content::limits();
  testing::TempDir dir;
  // The comma expression writes build.json as a side effect of initialising the member. Members
  // are built in declaration order, so the file is complete after dir exists and before world
  // opens the directory. Keep these three in this order.
  bool written = (std::ofstream(dir.path() / "build.json") << R"({"scenes": []})", true);
  testing::World world{{.contentDir = dir.path()}};
};

TEST_F(TemplateLimits, TwoFoldTemplatesStopAtTheObjectLimitNamingTheTemplate) {
  Content::SetLimits({.objectsPerFile = 1000, .templateObjects = 5000, .templateDepth = 16});
  Chain("Twice", 12, 2);  // Twice12 would hold 8191 objects
  EXPECT_NE(Content::GetPrefab("Twice8"), nullptr) << "511 objects are within the limit";
  EXPECT_EQ(Content::GetPrefab("Twice12"), nullptr);
  // The refusal comes at level 9, long before level 12 is built: 1 + 511 + 511 = 1023, so the
  // second copy of Twice8 crosses 1000.
  EXPECT_TRUE(
      LoggedWith("Twice9.prefab.json", "makes more than 1000 objects with template \"Twice8\""));

  // A scene is bounded the same way.
  std::string roots;
  // Two instances already make 1022 objects, so the scene is over the limit before the third.
  for (int i = 0; i < 3; ++i) roots += std::string(i ? ", " : "") + R"({"prefab": "Twice8"})";
  Scene& scene = world.engine().ActiveScene();
  auto loaded = Content::LoadSceneText(R"({"objects": [)" + roots + "]}", "Wide.scene.json", scene);
  ASSERT_FALSE(loaded);
  const std::string& error = loaded.error().message;
  EXPECT_NE(error.find("Wide.scene.json"), std::string::npos) << error;
  EXPECT_NE(error.find("makes more than 1000 objects with template \"Twice8\""), std::string::npos)
      << error;
  EXPECT_EQ(scene.rootCount(), 0) << "a refused load leaves nothing";
}

TEST_F(TemplateLimits, AllCachedTemplatesShareOneObjectBudget) {
  Content::SetLimits({.objectsPerFile = 1000, .templateObjects = 1500, .templateDepth = 16});
  Chain("A", 8, 2);  // A8: 511 objects, 1022 with the templates below it
  Chain("B", 8, 2);
  EXPECT_NE(Content::GetPrefab("A8"), nullptr);
  // B8 stays below 1000 objects by itself, as A8 does. It is refused because the templates cached
  // for A8 already use up most of the 1500.
  EXPECT_EQ(Content::GetPrefab("B8"), nullptr);
  EXPECT_TRUE(LoggedWith("templates would hold more than 1500 objects", "template \"B"));
}

TEST_F(TemplateLimits, NestingDeeperThanTheLimitIsRefusedWithTheChain) {
  // Sets no limits, so this test relies on the values in force when it starts. One copy per level
  // keeps the object count tiny and leaves depth as the cause of the refusal.
  Chain("Deep", 20, 1);
  EXPECT_EQ(Content::GetPrefab("Deep20"), nullptr);
  // Deep20 down to Deep5 makes 16 templates, so Deep4 is the seventeenth. Deep15 down to Deep0 is
  // exactly 16 and loads below.
  EXPECT_TRUE(LoggedWith("template \"Deep4\" is nested more than 16 templates deep",
                         "(Deep20 > Deep19 > Deep18"));
  EXPECT_NE(Content::GetPrefab("Deep15"), nullptr) << "16 levels are allowed";
}

}  // namespace
}  // namespace engine
