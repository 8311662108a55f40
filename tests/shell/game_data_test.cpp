// The save record: the default game, the file layout, and what the reader accepts or refuses.

#include "shell/game_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "shell_test_util.h"

namespace {

using engine::nrbf::MakeArray;
using engine::nrbf::MakeObject;
using engine::nrbf::Object;
using engine::nrbf::Value;
using shell_test::ArrayIn;
using shell_test::Bytes;
using shell_test::Encode;
using shell_test::MemberOf;
using shell_test::ObjectIn;

// Checks the save record along its whole path: record to object graph with ToNrbf, graph to bytes
// with Serialize, and back through Deserialize and FromNrbf. Many tests take the graph of a
// default record, change one part of it in place and read it again, so a difference in the result
// comes from that change. Good input must come back equal to what went in. Bad input must give an
// error, in most cases with the exact path of the member at fault, and damaged bytes must at least
// return.
TEST(GameData, DefaultRecordIsANewGame) {
  const GameData d;
  EXPECT_EQ(d.m_PlayerData.PlayerCoins, 0);
  EXPECT_EQ(d.m_CharacterData.CurrentCharacter, 0);
  EXPECT_EQ(d.CurrentEpisode, 0);
  EXPECT_EQ(d.CurrentLevel, 0);
  EXPECT_EQ(d.m_WeaponData.CurrentLightWeapon, 0);
  EXPECT_EQ(d.m_WeaponData.CurrentHeavyWeapon, 0);
  EXPECT_EQ(d.m_WeaponData.CurrentRangedWeapon, 0);

  ASSERT_EQ(d.m_WeaponData.m_Weapons.size(), 2u);
  // This counter runs on across both categories while i restarts, so two times five gives the 10
  // checked below. The first weapon of each category is the unlocked one.
  int weapons = 0;
  for (const WeaponCategoriesData& category : d.m_WeaponData.m_Weapons) {
    ASSERT_EQ(category.Weapon.size(), 5u);
    for (std::size_t i = 0; i < category.Weapon.size(); ++i, ++weapons) {
      EXPECT_EQ(category.Weapon[i].Name, "Weapon");
      EXPECT_EQ(category.Weapon[i].unlock, i == 0) << "weapon " << i;
    }
  }
  EXPECT_EQ(weapons, 10);

  ASSERT_EQ(d.m_EpisodeData.size(), 1u);
  const EpisodeData& episode = d.m_EpisodeData[0];
  EXPECT_EQ(episode.EpisodeTotalLevel, 10);
  EXPECT_TRUE(episode.Unlock);
  ASSERT_EQ(episode.m_LevelData.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    // Scene names count from 1 and the list from 0: index 0 is "Level1" and index 9 is "Level10".
    EXPECT_EQ(episode.m_LevelData[i].LevelSceneName, "Level" + std::to_string(i + 1));
    EXPECT_EQ(episode.m_LevelData[i].Unlock, i == 0) << "level " << i;
  }
}

// Every class of the graph, with its members in file order and their kinds; .NET binds the file
// to its classes by exactly these names.
TEST(GameData, GraphUsesTheFileClassAndMemberNames) {
  // Keyed by class name, so a class met many times, such as the ten LevelData, keeps the member
  // list of the last object walked.
  std::map<std::string, std::vector<std::string>> seen;
  // A std::function rather than auto, because the lambda has to call itself by name for nested
  // records and array items.
  std::function<void(const Object&)> walk = [&](const Object& o) {
    std::vector<std::string> members;
    for (const auto& m : o.members) {
      // A value that none of the tests below recognises keeps the "?". No expected entry contains
      // one, so a null or an unforeseen type fails the final comparison.
      std::string kind = "?";
      if (m.value.GetIf<std::int32_t>()) kind = "Int32";
      if (m.value.GetIf<bool>()) kind = "Boolean";
      if (m.value.string()) kind = "String";
      if (const Object* child = m.value.object()) {
        kind = child->className;
        walk(*child);
      }
      if (const auto* array = m.value.array()) {
        // The kind comes from the element class the array declares. The loop then checks that the
        // items really are of that class.
        kind = array->elementClass + "[]";
        for (const Value& item : array->items) {
          // A fatal assertion returns from this call of walk alone. The callers go on, and the
          // class being walked gets no entry from this call, though the test is already marked as
          // failed.
          ASSERT_NE(item.object(), nullptr);
          EXPECT_EQ(item.object()->className, array->elementClass);
          walk(*item.object());
        }
      }
      members.push_back(m.name + ":" + kind);
    }
    EXPECT_TRUE(o.library.empty()) << o.className << " should take the writer's library";
    seen[o.className] = members;
  };
  walk(GameData().ToNrbf());

  const std::map<std::string, std::vector<std::string>> expected{
      {"GameData",
       {"m_PlayerData:PlayerData", "m_CharacterData:CharacterData", "m_WeaponData:WeaponData",
        "CurrentEpisode:Int32", "CurrentLevel:Int32", "m_EpisodeData:EpisodeData[]"}},
      {"PlayerData", {"PlayerCoins:Int32"}},
      {"CharacterData", {"CurrentCharacter:Int32"}},
      {"WeaponData",
       {"CurrentLightWeapon:Int32", "CurrentHeavyWeapon:Int32", "CurrentRangedWeapon:Int32",
        "m_Weapons:WeaponCategoriesData[]"}},
      {"WeaponCategoriesData", {"Weapon:WeaponSelectionData[]"}},
      {"WeaponSelectionData", {"Name:String", "unlock:Boolean"}},
      {"EpisodeData", {"EpisodeTotalLevel:Int32", "Unlock:Boolean", "m_LevelData:LevelData[]"}},
      {"LevelData", {"LevelSceneName:String", "Unlock:Boolean"}},
  };
  // Comparing whole maps also catches a class or member too many, and a change of member order,
  // since the lists are ordered.
  EXPECT_EQ(seen, expected);
}

// A record of edge values for the round trip and the damage tests: both ends of the Int32 range,
// text outside ASCII, empty strings and an empty list.
GameData Unusual() {
  GameData d;
  d.m_PlayerData.PlayerCoins = std::numeric_limits<std::int32_t>::min();
  d.m_CharacterData.CurrentCharacter = std::numeric_limits<std::int32_t>::max();
  d.m_WeaponData.CurrentHeavyWeapon = 3;
  // Holds a two-byte and a four-byte UTF-8 sequence. A hex escape takes in as many hex digits as
  // follow it, so these work because the next character is a backslash, a quote or a letter past
  // f.
  d.m_WeaponData.m_Weapons[1].Weapon[2] = {"Gr\xC3\xBCne Pistole \xF0\x9F\x8D\x8E", true};
  d.m_WeaponData.m_Weapons.push_back({});  // a category without weapons
  d.CurrentEpisode = 1;
  d.CurrentLevel = 7;
  // The total says 3 while two levels are listed. The two are stored separately, and neither may
  // be corrected to fit the other.
  d.m_EpisodeData.push_back({3, false, {{"", true}, {"Orchard", false}}});
  return d;
}

// Compares with the record's own equality, so a member left out of that operator would go
// unnoticed here. The library name passed in is no part of the record.
TEST(GameData, SurvivesTheBytesUnchanged) {
  for (const GameData& d : {GameData(), Unusual()}) {
    auto bytes = d.Serialize(GameData::kDefaultLibrary);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    auto back = GameData::Deserialize(bytes.value());
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back.value(), d);
  }
}

TEST(GameData, RecordsTheGivenLibrary) {
  auto bytes = GameData().Serialize("Orchard.Saves, Version=1.2.0.0, Culture=neutral");
  ASSERT_TRUE(bytes.ok());
  // Reads with the lower-level reader, because Deserialize hands back a GameData, which has no
  // place for the library name.
  auto root = engine::nrbf::Read(bytes.value());
  ASSERT_TRUE(root.ok()) << root.error().message;
  EXPECT_EQ(root->library, "Orchard.Saves, Version=1.2.0.0, Culture=neutral");
}

// Nulls are what a .NET writer leaves in fields never assigned; they read as empty values.
TEST(GameData, NullMembersReadAsEmpty) {
  Object root = GameData().ToNrbf();
  MemberOf(root, "m_PlayerData") = nullptr;
  MemberOf(root, "m_EpisodeData") = nullptr;
  // A reference into root, so the assignment to categories further down replaces the array inside
  // the graph itself.
  Value& categories = MemberOf(ObjectIn(MemberOf(root, "m_WeaponData")), "m_Weapons");
  auto category = MakeObject("WeaponCategoriesData");
  auto weapon = MakeObject("WeaponSelectionData");
  weapon->Add("Name", nullptr).Add("unlock", true);
  // One weapon without a name and one null item, inside a single category that replaces the two
  // default ones.
  category->Add("Weapon", MakeArray("WeaponSelectionData", {weapon, nullptr}));
  categories = MakeArray("WeaponCategoriesData", {category});

  auto read = GameData::FromNrbf(root);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->m_PlayerData, PlayerData{});
  EXPECT_TRUE(read->m_EpisodeData.empty());
  ASSERT_EQ(read->m_WeaponData.m_Weapons.size(), 1u);
  // The null item is not dropped. It keeps its place as a locked weapon without a name, so the
  // positions of later weapons would not shift.
  EXPECT_EQ(read->m_WeaponData.m_Weapons[0].Weapon,
            (std::vector<WeaponSelectionData>{{"", true}, {"", false}}));
}

TEST(GameData, IgnoresMembersItDoesNotKnow) {
  Object root = GameData().ToNrbf();
  // Members are found by name, so one more at the end must neither cause a refusal nor disturb the
  // others. Equality with the default record shows both.
  root.Add("m_Future", 5);
  auto read = GameData::FromNrbf(root);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), GameData());
}

// One way to break a good graph. The label is printed when the case fails, spoil edits the graph
// in place, and message is the complete error text expected.
struct BadGraph {
  const char* what;
  std::function<void(Object&)> spoil;
  const char* message;
};

// Gives the first level of the first episode as a reference into the graph, so that writing
// through it spoils root. It relies on the default record having at least one of both.
Object& Level0(Object& root) {
  Object& episode = ObjectIn(ArrayIn(MemberOf(root, "m_EpisodeData")).items[0]);
  return ObjectIn(ArrayIn(MemberOf(episode, "m_LevelData")).items[0]);
}

TEST(GameData, RefusesGraphsThatAreNotAGameData) {
  // The edits count on the default graph's layout. Erasing the member at position 4, for example,
  // removes CurrentLevel, which follows the three records and CurrentEpisode.
  const std::vector<BadGraph> cases{
      {"another root class", [](Object& o) { o.className = "Game.Save"; },
       "root is class Game.Save, not GameData"},
      {"a missing member", [](Object& o) { o.members.erase(o.members.begin() + 4); },
       "CurrentLevel is missing"},
      {"an int stored as text", [](Object& o) { MemberOf(o, "CurrentEpisode") = "1"; },
       "CurrentEpisode expected an Int32"},
      {"an int stored as Int64", [](Object& o) { MemberOf(o, "CurrentLevel") = std::int64_t{2}; },
       "CurrentLevel expected an Int32"},
      {"a record of the wrong class",
       [](Object& o) { MemberOf(o, "m_PlayerData") = MakeObject("CharacterData"); },
       "m_PlayerData is class CharacterData, expected class PlayerData"},
      {"a number where a record belongs", [](Object& o) { MemberOf(o, "m_WeaponData") = 3; },
       "m_WeaponData expected class WeaponData"},
      {"a record where an array belongs",
       [](Object& o) { MemberOf(o, "m_EpisodeData") = MakeObject("EpisodeData"); },
       "m_EpisodeData expected an array"},
      {"an array item of the wrong class",
       [](Object& o) {
         // The LevelData made here has no members at all, yet the error names the class, so the
         // class must be checked before its members are looked up.
         MemberOf(o, "m_EpisodeData") = MakeArray("EpisodeData", {MakeObject("LevelData")});
       },
       "m_EpisodeData[0] is class LevelData, expected class EpisodeData"},
      {"a deep bool stored as int", [](Object& o) { MemberOf(Level0(o), "Unlock") = 1; },
       "m_EpisodeData[0].m_LevelData[0].Unlock expected a Boolean"},
      {"a deep name stored as bool",
       [](Object& o) { MemberOf(Level0(o), "LevelSceneName") = true; },
       "m_EpisodeData[0].m_LevelData[0].LevelSceneName expected a String"},
  };
  for (const BadGraph& c : cases) {
    // Built anew for each case, so that one case's damage can't hide or cause the error of the
    // next.
    Object root = GameData().ToNrbf();
    c.spoil(root);
    auto read = GameData::FromNrbf(root);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error().message, c.message) << c.what;
    // The same refusal comes through the bytes.
    auto bytes = engine::nrbf::Write(root, {.library = "Test"});
    // The writer may itself refuse a spoiled graph. Then there are no bytes to read, and the check
    // above stands alone.
    if (bytes.ok()) {
      EXPECT_FALSE(GameData::Deserialize(bytes.value()).ok()) << c.what;
    }
  }
}

// Sharing is legal in the format, but copying one array into every place that names it could
// claim unbounded memory.
TEST(GameData, RefusesAGraphThatSharesOneArrayEverywhere) {
  auto level = MakeObject("LevelData");
  level->Add("LevelSceneName", "Level").Add("Unlock", true);
  // All 300 entries refer to the same level object, and the 300 episodes below share one episode.
  // Copied out in full that would be 300 times 300, or 90,000 levels.
  std::vector<Value> levels(300, Value(level));
  auto episode = MakeObject("EpisodeData");
  episode->Add("EpisodeTotalLevel", 300)
      .Add("Unlock", true)
      .Add("m_LevelData", MakeArray("LevelData", levels));
  Object root = GameData().ToNrbf();
  MemberOf(root, "m_EpisodeData") =
      MakeArray("EpisodeData", std::vector<Value>(300, Value(episode)));
  const Bytes bytes = Encode(root);
  // Proves that the sharing survives the encoding. Had the levels been written out one by one, the
  // file would be far larger and the test would not show the danger of a small file.
  EXPECT_LT(bytes.size(), 8000u) << "small on disk";
  auto read = GameData::Deserialize(bytes);
  ASSERT_FALSE(read.ok());
  // Looks for a part of the message, because its beginning depends on where in the graph the limit
  // was reached.
  EXPECT_NE(read.error().message.find("past the limit of records"), std::string::npos)
      << read.error().message;
}

// Cut at every length and with every byte spoiled, a save file is refused or read, never more.
TEST(GameData, SurvivesTruncatedAndSpoiledBytes) {
  const auto bytes = Encode(Unusual());
  ASSERT_FALSE(bytes.empty());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // The span covers the first n bytes without copying. Every proper prefix has to be refused,
    // from the empty one to the file that lacks just its last byte.
    EXPECT_FALSE(GameData::Deserialize(std::span(bytes.data(), n)).ok()) << "length " << n;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Flips the lowest bit, the highest bit and all eight. XOR with a value other than zero
    // changes the byte for certain, so no round reads the original file. The result is dropped
    // because a changed digit or letter can still make a valid record; what counts is that the
    // call returns.
    for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      auto spoiled = bytes;
      spoiled[i] ^= flip;
      (void)GameData::Deserialize(spoiled);
    }
  }
}

}  // namespace
