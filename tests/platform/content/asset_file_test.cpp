// The one asset-file loader every kind shares: which file wins, what a missing asset says, and
// that names and sizes are checked before anything is read.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/content/asset_file.h"
#include "support/world.h"

namespace engine {
namespace {

// The from field records which decoder made the widget, which is how the tests tell which file was
// used.
struct Widget {
  std::string name;
  std::string text;
  std::string from;
};

// Leaves the name empty, so a name found on a loaded widget was set by the loader. The text "bad"
// stands for content that fails to decode, and the label puts the file's path into the error.
AssetResult<Widget> Decode(std::string_view from, std::string_view text, std::string_view label) {
  if (text == "bad") return Error{std::string(label) + ": bad widget"};
  return std::make_shared<Widget>(Widget{"", std::string(text), std::string(from)});
}

// The order of the formats is their precedence: .bin is tried before .w.json. The number in each
// is its size limit in bytes, kept at 8 for .bin so that a short string can exceed it.
const AssetKind<Widget> kWidgets{
    "widget",
    "widgets",
    {{".bin", 8, AsText<Widget>([](auto t, auto l) { return Decode("bin", t, l); })},
     {".w.json", 64, AsText<Widget>([](auto t, auto l) { return Decode("json", t, l); })}}};

class AssetFileTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the test loads it.
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir.path() / "widgets" / rel).parent_path());
    std::ofstream(dir.path() / "widgets" / rel) << text;
  }
  std::string Path(const std::string& rel) const { return (dir.path() / "widgets" / rel).string(); }

  testing::TempDir dir;
  // The comma expression writes build.json and then yields true; the value itself is not used. As
  // a member initialiser it runs after dir exists and before world, which is given that directory
  // as its content.
  bool mounted = (std::ofstream(dir.path() / "build.json") << R"({"scenes": []})", true);
  testing::World world{{.contentDir = dir.path()}};
};

TEST_F(AssetFileTest, TheFirstFormatWhoseFileExistsWinsAndTheAssetTakesItsName) {
  // At 6 bytes this is within the 8-byte limit, so precedence alone decides between the two files.
  Write("Both.bin", "binary");
  Write("Both.w.json", "text");
  Write("Text.w.json", "text");
  struct Case {
    const char* name;
    const char* from;
  };
  for (const Case& c : {Case{"Both", "bin"}, Case{"Text", "json"}}) {
    SCOPED_TRACE(c.name);
    auto w = LoadAssetFile(kWidgets, c.name);
    ASSERT_TRUE(w) << w.error().message;
    EXPECT_EQ(w.value()->from, c.from);
    EXPECT_EQ(w.value()->name, c.name);
  }
}

TEST_F(AssetFileTest, FailuresNameTheAssetAndTheFiles) {
  // Nine bytes, one over the limit for .bin.
  Write("Big.bin", "123456789");
  Write("Bad.w.json", "bad");
  struct Case {
    const char* name;
    std::string error;
  };
  // Each message gives the full path it concerns, and a missing asset lists every file that was
  // tried. The last two names are refused for their form alone, so their messages contain no path.
  const Case cases[] = {
      {"None", "no widget \"None\": neither " + Path("None.bin") + " nor " + Path("None.w.json") +
                   " exists"},
      {"Bad", Path("Bad.w.json") + ": bad widget"},
      {"Big", Path("Big.bin") + " holds 9 bytes, over the limit of 8"},
      {"../Bad", "invalid asset name \"../Bad\""},
      {".hidden", "invalid asset name \".hidden\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = LoadAssetFile(kWidgets, c.name);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().message, c.error);
  }
}

TEST_F(AssetFileTest, AFallbackStandsInForAMissingFileAndItsFailureIsAdded) {
  // Takes only the JSON format, so the message below names a single file with "does not exist" in
  // place of the "neither ... nor" wording. The last member is asked when no file is found.
  AssetKind<Widget> kind{"widget", "widgets", {kWidgets.formats[1]}, [](std::string_view name) {
                           if (name == "Spare") return Decode("fallback", "spare", "");
                           return AssetResult<Widget>(Error{"no spare either"});
                         }};
  auto spare = LoadAssetFile(kind, "Spare");
  ASSERT_TRUE(spare) << spare.error().message;
  EXPECT_EQ(spare.value()->from, "fallback");
  // The loader names a fallback asset too, since Decode left the name empty.
  EXPECT_EQ(spare.value()->name, "Spare");
  auto none = LoadAssetFile(kind, "None");
  ASSERT_FALSE(none);
  // Both reasons are joined in one message: the file that was missing, then the fallback's own
  // error.
  EXPECT_EQ(none.error().message,
            "no widget \"None\": " + Path("None.w.json") + " does not exist and no spare either");
}

TEST_F(AssetFileTest, ALoaderServesItsPrefixThroughTheCache) {
  Write("Once.w.json", "text");
  Content::RegisterAssetLoader(
      "widget", [](const std::string& name) { return LoadAssetFile(kWidgets, name); });
  auto first = Content::LoadAsset("widget", "Once");
  ASSERT_TRUE(first) << first.error().message;
  // Compares the pointers, not the contents: a second decode would give an equal widget at another
  // address.
  EXPECT_EQ(Content::LoadAsset("widget", "Once").value(), first.value());
  auto none = Content::LoadAsset("widget", "None");
  ASSERT_FALSE(none);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix and
  // leaves the paths after it open.
  EXPECT_EQ(none.error().message.rfind("no widget \"None\": ", 0), 0u) << none.error().message;
}

}  // namespace
}  // namespace engine
