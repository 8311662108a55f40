// Application services: links the game may open.

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "support/world.h"

namespace {

using engine::Application;

struct LinkCase {
  const char* url;
  bool opened;
};

class OpenUrlTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OpenUrlTest, OnlyWebAndStoreLinksAreOpened) {
  engine::testing::World world;
  const LinkCase c = GetParam();
  EXPECT_EQ(Application::OpenURL(c.url), c.opened) << c.url;
  EXPECT_EQ(Application::openedUrls().size(), c.opened ? 1u : 0u);
  EXPECT_EQ(world.Logged("Refusing to open a link that is not an http, https or store address"),
            !c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    Links, OpenUrlTest,
    ::testing::Values(LinkCase{"https://example.org/privacy", true},
                      LinkCase{"http://example.org", true},
                      LinkCase{"market://details?id=com.tinyheron.orchardinfirmary", true},
                      LinkCase{"itms-apps://apps.apple.com/app/id1", true},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"--help", false}, LinkCase{"https://example.org/a b", false},
                      LinkCase{"https://example.org/\n--x", false}, LinkCase{"", false}));

TEST(OpenUrl, ANewEngineForgetsTheLinksOfTheLastOne) {
  {
    engine::testing::World world;
    Application::OpenURL("https://example.org");
  }
  engine::testing::World world;
  EXPECT_TRUE(Application::openedUrls().empty());
}

// The runner stops on the request of its own engine only; a request made between two engines is
// not carried into the next, while after the last one it still reads as made.
TEST(Quit, ARequestLastsUntilTheNextEngineStarts) {
  {
    engine::testing::World world;
    EXPECT_FALSE(Application::IsQuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
  }
  EXPECT_TRUE(Application::IsQuitRequested());
  Application::Quit();
  engine::testing::World world;
  EXPECT_FALSE(Application::IsQuitRequested());
}

}  // namespace
