// The content JSON toolkit: one wording of every error, naming the file and the key path, and one
// rule each for colours, vectors and numbers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/content/json_reader.h"

namespace engine::json_reader {
namespace {

/// A small document of every kind of value the loaders read.
struct Lamp {
  std::string name;
  Color color = Color::White();
  Vec3 position{0.f};
  // Starts at 1 so that a missing key can be told apart from a count of zero.
  int count = 1;
  // Position in the list given to ToChoice: 0 for "on", 1 for "dim", 2 for "off".
  std::size_t mode = 0;
  std::vector<float> steps;
  // Filled from the "watts" key of each entry in "bulbs".
  std::vector<float> watts;
};

// A sample reader that takes a document through the helpers. It returns a plain Lamp, so a failing
// helper leaves by exception, and ReadJson turns that into a Result with the file's name in front.
// The first fault met ends the read, so the order of the lines decides which message a document
// with several faults gets.
Lamp ReadLamp(const Json& doc) {
  // Runs first, so a misspelt key is reported before any value is read. It also refuses a document
  // that is not an object, such as [1]. A key read further down must be listed here as well, or
  // documents that use it are refused.
  CheckKeys(doc, "", {"name", "color", "position", "count", "mode", "steps", "bulbs"});
  Lamp lamp;
  // Required takes the path of the enclosing object, empty at the top level, while ToString takes
  // the full path of the value itself.
  lamp.name = ToString(Required(doc, "name", ""), "name");
  lamp.color = OptColor(doc, "color", "", lamp.color);
  // Optional gives null for a missing key, and the default from Lamp then stays in place.
  if (const Json* p = Optional(doc, "position")) lamp.position = ToVec3(*p, "position");
  if (const Json* c = Optional(doc, "count")) lamp.count = ToInt(*c, "count");
  if (const Json* m = Optional(doc, "mode")) lamp.mode = ToChoice(*m, "mode", {"on", "dim", "off"});
  if (const Json* s = Optional(doc, "steps")) {
    // Needed before the loop: an empty object {} has size 0, so the loop would pass over it
    // without an error.
    CheckList(*s, "steps");
    for (std::size_t i = 0; i < s->size(); ++i)
      lamp.steps.push_back(ToFloat((*s)[i], At("steps", i)));
  }
  if (const Json* bulbs = Optional(doc, "bulbs")) {
    CheckList(*bulbs, "bulbs");
    for (std::size_t i = 0; i < bulbs->size(); ++i) {
      // Becomes the prefix for everything inside the entry: "bulbs[1]" here, and "bulbs[1].watts"
      // once the key is added.
      const std::string place = At("bulbs", i);
      // Also turns away entries that are not objects, so the 7 in [{"watts": 1}, 7] is reported as
      // bulbs[1].
      CheckKeys((*bulbs)[i], place, {"watts", "on"});
      lamp.watts.push_back(ToFloat(Required((*bulbs)[i], "watts", place), At(place, "watts")));
      // The value is dropped on purpose of the check alone: the call makes "on": 1 fail, although
      // Lamp does not store the flag.
      OptBool((*bulbs)[i], "on", place, true);
    }
  }
  return lamp;
}

Result<Lamp> Parse(std::string_view text) { return ReadJson(text, "lamp.json", ReadLamp); }

TEST(JsonReaderTest, GoodDocumentsReadEveryKindOfValue) {
  struct Case {
    const char* text;
    Color color;
    Vec3 position;
    int count;
    std::size_t mode;
    std::vector<float> steps;
  };
  // Covers both forms of a vector, list and x/y/z object, and colours with and without alpha. The
  // counts -2147483648 and 2147483647 are the two ends of the int range. In "#ff8000" the middle
  // channel is 128 / 255, about 0.502 and not 0.5.
  const Case cases[] = {
      {R"({"name": "a"})", Color::White(), Vec3(0.f), 1, 0, {}},
      {R"({"name": "a", "color": [1, 0, 0.5], "position": [1, -2, 3.5]})",
       {1, 0, 0.5f, 1},
       {1, -2, 3.5f},
       1,
       0,
       {}},
      {R"({"name": "a", "color": [0, 0, 0, 0.25], "position": {"x": 4, "y": 5, "z": 6}})",
       {0, 0, 0, 0.25f},
       {4, 5, 6},
       1,
       0,
       {}},
      {R"({"name": "a", "color": "#ff8000", "count": -2147483648, "mode": "off"})",
       {1, 128 / 255.f, 0, 1},
       Vec3(0.f),
       INT32_MIN,
       2,
       {}},
      {R"({"name": "a", "color": "#10203040", "count": 2147483647, "steps": [0, -1e9, 1e9]})",
       {0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f},
       Vec3(0.f),
       INT32_MAX,
       0,
       {0, -1e9f, 1e9f}},
      {R"({"name": "a", "color": "#FFAAbb", "bulbs": [{"watts": 40}, {"watts": 60, "on": false}]})",
       {1, 0xaa / 255.f, 0xbb / 255.f, 1},
       Vec3(0.f),
       1,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lamp = Parse(c.text);
    ASSERT_TRUE(lamp) << lamp.error().message;
    EXPECT_EQ(lamp.value().name, "a");
    // An exact comparison, so the expected channels in the table are written as the same division
    // by 255 and not as rounded decimals.
    EXPECT_EQ(lamp.value().color, c.color);
    EXPECT_EQ(lamp.value().position, c.position);
    EXPECT_EQ(lamp.value().count, c.count);
    EXPECT_EQ(lamp.value().mode, c.mode);
    EXPECT_EQ(lamp.value().steps, c.steps);
  }
  // The table has no column for watts, so the values read from "bulbs" are checked here.
  EXPECT_EQ(Parse(R"({"name": "a", "bulbs": [{"watts": 40}, {"watts": 60}]})").value().watts,
            (std::vector<float>{40, 60}));
}

TEST(JsonReaderTest, BadDocumentsNameTheFileAndTheKeyPath) {
  // The one wording for a bad colour, whether the length, a digit, a channel's range or the kind
  // of value is wrong.
  const std::string colour = "expected [r, g, b(, a)] in 0..1 or \"#RRGGBB(AA)\"";
  struct Case {
    const char* text;
    std::string error;
  };
  // The counts 2147483648 and -2147483649 lie one step beyond the int range. 1e300 is a valid
  // double but exceeds the largest float, about 3.4e38, so it has to be caught before narrowing.
  // Within a vector an excessive number such as 1e10 gets the vector's own message.
  const Case cases[] = {
      {"[1]", "lamp.json: expected a JSON object"},
      {R"({"name": "a", "nmae": 1})", "lamp.json: nmae: unknown key"},
      {R"({"color": [1, 1, 1]})", "lamp.json: name: missing"},
      {R"({"name": 3})", "lamp.json: name: expected a string"},
      {R"({"name": "a", "count": 1.5})", "lamp.json: count: expected an integer"},
      {R"({"name": "a", "count": "1"})", "lamp.json: count: expected an integer"},
      {R"({"name": "a", "count": 2147483648})", "lamp.json: count: integer out of range"},
      {R"({"name": "a", "count": -2147483649})", "lamp.json: count: integer out of range"},
      // Above every int64: must not read back as a small negative number.
      {R"({"name": "a", "count": 18446744073709551615})", "lamp.json: count: integer out of range"},
      {R"({"name": "a", "color": [2, 0, 0]})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": [-0.1, 0, 0]})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": [1, 1]})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": [1, 1, 1, 1, 1]})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": [1, "1", 1]})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": "#12345"})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": "#gg0000"})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": "#1234567"})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": "ff8000"})", "lamp.json: color: " + colour},
      {R"({"name": "a", "color": {"r": 1}})", "lamp.json: color: " + colour},
      {R"({"name": "a", "position": [1, 2]})", "lamp.json: position: expected [x, y, z]"},
      {R"({"name": "a", "position": [1, 2, "3"]})", "lamp.json: position: expected [x, y, z]"},
      {R"({"name": "a", "position": [1e10, 0, 0]})", "lamp.json: position: expected [x, y, z]"},
      {R"({"name": "a", "position": {"x": 1, "y": 2}})", "lamp.json: position: expected [x, y, z]"},
      {R"({"name": "a", "position": {"x": 1, "y": 2, "w": 3}})",
       "lamp.json: position: expected [x, y, z]"},
      {R"({"name": "a", "mode": "bright"})",
       "lamp.json: mode: expected \"on\", \"dim\" or \"off\""},
      {R"({"name": "a", "mode": 1})", "lamp.json: mode: expected \"on\", \"dim\" or \"off\""},
      {R"({"name": "a", "steps": {}})", "lamp.json: steps: expected a list"},
      {R"({"name": "a", "steps": [1, true]})", "lamp.json: steps[1]: expected a number"},
      {R"({"name": "a", "steps": [1e300]})", "lamp.json: steps[0]: number out of range"},
      {R"({"name": "a", "bulbs": [{"watts": 1}, 7]})",
       "lamp.json: bulbs[1]: expected a JSON object"},
      {R"({"name": "a", "bulbs": [{"watts": 1}, {"watts": 2, "volts": 3}]})",
       "lamp.json: bulbs[1].volts: unknown key"},
      {R"({"name": "a", "bulbs": [{"on": true}]})", "lamp.json: bulbs[0].watts: missing"},
      {R"({"name": "a", "bulbs": [{"watts": 1, "on": 1}]})",
       "lamp.json: bulbs[0].on: expected true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lamp = Parse(c.text);
    ASSERT_FALSE(lamp);
    // Compares the entire message, so a change to the wording or the path of an error has to be
    // made in this table too.
    EXPECT_EQ(lamp.error().message, c.error);
  }
}

TEST(JsonReaderTest, MalformedTextSaysWhereItBroke) {
  // The second line starts with a space, "count" with its quotes fills columns 2 to 8, the colon
  // is at 9 and a space at 10, so the stray brace is at column 11.
  auto lamp = Parse("{\"name\": \"a\",\n \"count\": }");
  ASSERT_FALSE(lamp);
  EXPECT_EQ(
      lamp.error().message.rfind("lamp.json: invalid JSON: parse error at line 2, column 11", 0),
      0u)
      << lamp.error().message;
  EXPECT_EQ(lamp.error().message.find("[json.exception"), std::string::npos)
      << "the library's tag says nothing to a content author";
}

TEST(JsonReaderTest, AReaderThatSkipsATypeCheckStillFailsWithTheFile) {
  // get<std::string>() on a number throws the JSON library's own exception. ReadJson must catch
  // that kind too and still put the file's name in front.
  auto r = ReadJson(R"({"n": 1})", "odd.json",
                    [](const Json& doc) { return doc.at("n").get<std::string>(); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.rfind("odd.json: ", 0), 0u) << r.error().message;
}

TEST(JsonReaderTest, NonThrowingReadsFollowTheSameRules) {
  // These helpers report failure through an empty result and carry no path, for callers that word
  // their own errors.
  EXPECT_EQ(ParseHexColor("#00FF7f"), Color(0, 1, 0x7f / 255.f, 1));
  EXPECT_EQ(ParseHexColor("#00ff7f"), ParseColor(Json("#00FF7F")));
  EXPECT_FALSE(ParseHexColor("#00ff7"));
  // Eight hex digits would be a valid length, but the leading # is missing.
  EXPECT_FALSE(ParseHexColor("00ff7f00"));
  EXPECT_FALSE(ParseColor(Json::parse("[0, 0, 1.5]")));

  float v[4] = {};
  // Components are matched by key, not by their order in the text: y comes first here, yet x goes
  // to v[0].
  EXPECT_TRUE(ReadVector(Json::parse(R"({"y": 2, "x": 1})"), 2, v));
  EXPECT_EQ(v[0], 1.f);
  EXPECT_EQ(v[1], 2.f);
  // The count must match exactly; three numbers do not fill part of a vector of four.
  EXPECT_FALSE(ReadVector(Json::parse("[1, 2, 3]"), 4, v));
  EXPECT_FALSE(ReadVector(Json(3), 1 + 1, v)) << "a number is not a vector";

  const Json doc = Json::parse(R"({"type": "A", "field": 1, "extra": 2})");
  EXPECT_EQ(UnknownKey(doc, {"type", "field", "extra"}), std::nullopt);
  // Returns the name of the offending key, so the caller can put it in its message; nullopt means
  // that all keys are known.
  EXPECT_EQ(UnknownKey(doc, {"type", "field"}), std::optional<std::string>("extra"));
}

}  // namespace
}  // namespace engine::json_reader
