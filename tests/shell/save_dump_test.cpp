// The save-file dump of the command line.

#include "shell/save_dump.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "shell/game_data.h"
#include "shell_test_util.h"
#include "support/world.h"

namespace {

using engine::testing::TempDir;
using shell_test::BytesOf;
using shell_test::Encode;
using shell_test::WriteBytes;

// What one DumpSaveFile call leaves behind: its status and the whole text of both streams, so a
// test can check that the unused stream stayed empty.
struct Dump {
  int status;
  std::string out, err;
};

Dump DumpOf(const std::filesystem::path& file) {
  std::ostringstream out, err;
  const int status = DumpSaveFile(file, out, err);
  return {status, out.str(), err.str()};
}

TEST(SaveDump, PrintsTheRecordInFileOrder) {
  TempDir dir;
  GameData d;
  d.m_PlayerData.PlayerCoins = 1250;
  d.m_CharacterData.CurrentCharacter = 2;
  // Selected weapons 1, 2 and 3, then two categories: one holding a single weapon, and an empty
  // one that has to print as [] and not vanish.
  d.m_WeaponData = {1, 2, 3, {{{{"Hose", true}}}, {}}};
  d.CurrentEpisode = 0;
  d.CurrentLevel = -1;
  // The second name holds a two-byte UTF-8 letter and quotes. The expected text keeps the letter
  // as it is and escapes only the quotes.
  d.m_EpisodeData = {{2, true, {{"Level1", true}, {"Caf\xC3\xA9 \"2\"", false}}}};
  WriteBytes(dir.path() / "save", Encode(d));

  const Dump dump = DumpOf(dir.path() / "save");
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.out, R"({
  "m_PlayerData": {
    "PlayerCoins": 1250
  },
  "m_CharacterData": {
    "CurrentCharacter": 2
  },
  "m_WeaponData": {
    "CurrentLightWeapon": 1,
    "CurrentHeavyWeapon": 2,
    "CurrentRangedWeapon": 3,
    "m_Weapons": [
      {
        "Weapon": [
          {
            "Name": "Hose",
            "unlock": true
          }
        ]
      },
      {
        "Weapon": []
      }
    ]
  },
  "CurrentEpisode": 0,
  "CurrentLevel": -1,
  "m_EpisodeData": [
    {
      "EpisodeTotalLevel": 2,
      "Unlock": true,
      "m_LevelData": [
        {
          "LevelSceneName": "Level1",
          "Unlock": true
        },
        {
          "LevelSceneName": "Café \"2\"",
          "Unlock": false
        }
      ]
    }
  ]
}
)");
}

TEST(SaveDump, ADefaultSaveHasTenLevelsAndTenWeapons) {
  TempDir dir;
  WriteBytes(dir.path() / "save", Encode(GameData()));
  const Dump dump = DumpOf(dir.path() / "save");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto json = nlohmann::json::parse(dump.out);
  EXPECT_EQ(json["m_EpisodeData"][0]["m_LevelData"].size(), 10u);
  EXPECT_EQ(json["m_EpisodeData"][0]["m_LevelData"][9]["LevelSceneName"], "Level10");
  // The ten weapons are added up over the first two categories, so the test does not fix how they
  // are split between them.
  EXPECT_EQ(json["m_WeaponData"]["m_Weapons"][0]["Weapon"].size() +
                json["m_WeaponData"]["m_Weapons"][1]["Weapon"].size(),
            10u);
}

TEST(SaveDump, SaysWhyAFileCannotBeRead) {
  TempDir dir;
  // A well-formed graph with the wrong root class, so reading gets as far as the class check,
  // unlike the plain text file below.
  engine::nrbf::Object patient;
  patient.className = "Patient";
  patient.Add("Name", "Pear");
  WriteBytes(dir.path() / "patient", Encode(patient));
  WriteBytes(dir.path() / "text", BytesOf("hello"));

  struct Case {
    const char* file;
    const char* reason;
  };
  // An empty reason is found in any message, so those cases check only the status, the empty
  // output and the prefix. The "." case names the directory itself, which exists but is no file.
  for (const Case& c : {Case{"missing", ""}, Case{"text", ""},
                        Case{"patient", "root is class Patient, not GameData"}, Case{".", ""}}) {
    const Dump dump = DumpOf(dir.path() / c.file);
    EXPECT_EQ(dump.status, 1) << c.file;
    EXPECT_EQ(dump.out, "") << c.file;
    EXPECT_NE(dump.err.find("cannot read the save file " + (dir.path() / c.file).string() + ": "),
              std::string::npos)
        << dump.err;
    EXPECT_NE(dump.err.find(c.reason), std::string::npos) << dump.err;
  }
}

}  // namespace
