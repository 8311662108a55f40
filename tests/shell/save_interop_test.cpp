// The save file against .NET itself: Mono's BinaryFormatter reads the files DataManager writes
// and writes files DataManager reads, with the same [Serializable] classes the game's save uses.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/file_io.h"
#include "shell/data_manager.h"
#include "shell/game_data.h"
#include "shell_test_util.h"
#include "support/mono_program.h"
#include "support/process.h"
#include "support/world.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// mcs names the assembly after its output file, so Assembly-CSharp.exe is the assembly the
// save file names by default.
constexpr std::string_view kSource = R"cs(
using System;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable] public class PlayerData { public int PlayerCoins; }
[Serializable] public class CharacterData { public int CurrentCharacter; }
[Serializable] public class WeaponSelectionData { public string Name; public bool unlock; }
[Serializable] public class WeaponCategoriesData { public WeaponSelectionData[] Weapon; }
[Serializable] public class WeaponData {
  public int CurrentLightWeapon; public int CurrentHeavyWeapon; public int CurrentRangedWeapon;
  public WeaponCategoriesData[] m_Weapons;
}
[Serializable] public class LevelData { public string LevelSceneName; public bool Unlock; }
[Serializable] public class EpisodeData {
  public int EpisodeTotalLevel; public bool Unlock; public LevelData[] m_LevelData;
}
[Serializable] public class GameData {
  public PlayerData m_PlayerData; public CharacterData m_CharacterData;
  public WeaponData m_WeaponData; public int CurrentEpisode; public int CurrentLevel;
  public EpisodeData[] m_EpisodeData;
}

static class Program {
  static StringBuilder text = new StringBuilder();
  static void Line(string path, string value) { text.Append(path).Append(" = ").Append(value).Append('\n'); }
  static string B(bool b) { return b ? "true" : "false"; }
  static string S(string s) { return s == null ? "null" : "\"" + s + "\""; }

  static void Dump(GameData d) {
    Line("m_PlayerData.PlayerCoins", d.m_PlayerData.PlayerCoins.ToString());
    Line("m_CharacterData.CurrentCharacter", d.m_CharacterData.CurrentCharacter.ToString());
    WeaponData w = d.m_WeaponData;
    Line("m_WeaponData.CurrentLightWeapon", w.CurrentLightWeapon.ToString());
    Line("m_WeaponData.CurrentHeavyWeapon", w.CurrentHeavyWeapon.ToString());
    Line("m_WeaponData.CurrentRangedWeapon", w.CurrentRangedWeapon.ToString());
    Line("m_WeaponData.m_Weapons", w.m_Weapons.Length.ToString());
    for (int c = 0; c < w.m_Weapons.Length; c++) {
      string p = "m_WeaponData.m_Weapons[" + c + "].Weapon";
      Line(p, w.m_Weapons[c].Weapon.Length.ToString());
      for (int i = 0; i < w.m_Weapons[c].Weapon.Length; i++) {
        Line(p + "[" + i + "].Name", S(w.m_Weapons[c].Weapon[i].Name));
        Line(p + "[" + i + "].unlock", B(w.m_Weapons[c].Weapon[i].unlock));
      }
    }
    Line("CurrentEpisode", d.CurrentEpisode.ToString());
    Line("CurrentLevel", d.CurrentLevel.ToString());
    Line("m_EpisodeData", d.m_EpisodeData.Length.ToString());
    for (int e = 0; e < d.m_EpisodeData.Length; e++) {
      EpisodeData ep = d.m_EpisodeData[e];
      string p = "m_EpisodeData[" + e + "]";
      Line(p + ".EpisodeTotalLevel", ep.EpisodeTotalLevel.ToString());
      Line(p + ".Unlock", B(ep.Unlock));
      Line(p + ".m_LevelData", ep.m_LevelData.Length.ToString());
      for (int l = 0; l < ep.m_LevelData.Length; l++) {
        Line(p + ".m_LevelData[" + l + "].LevelSceneName", S(ep.m_LevelData[l].LevelSceneName));
        Line(p + ".m_LevelData[" + l + "].Unlock", B(ep.m_LevelData[l].Unlock));
      }
    }
  }

  static WeaponSelectionData Weapon(string name, bool unlock) {
    WeaponSelectionData w = new WeaponSelectionData(); w.Name = name; w.unlock = unlock; return w;
  }
  static LevelData Level(string name, bool unlock) {
    LevelData l = new LevelData(); l.LevelSceneName = name; l.Unlock = unlock; return l;
  }

  // What the test expects to load, member for member.
  static GameData Theirs() {
    GameData d = new GameData();
    d.m_PlayerData = new PlayerData(); d.m_PlayerData.PlayerCoins = 987654;
    d.m_CharacterData = new CharacterData(); d.m_CharacterData.CurrentCharacter = 3;
    d.m_WeaponData = new WeaponData();
    d.m_WeaponData.CurrentLightWeapon = 1;
    d.m_WeaponData.CurrentHeavyWeapon = -2;
    d.m_WeaponData.CurrentRangedWeapon = 4;
    WeaponCategoriesData light = new WeaponCategoriesData();
    light.Weapon = new WeaponSelectionData[] { Weapon("Weapon", true), Weapon("Weapon", false),
                                               Weapon(null, true) };
    WeaponCategoriesData heavy = new WeaponCategoriesData();
    heavy.Weapon = new WeaponSelectionData[0];
    d.m_WeaponData.m_Weapons = new WeaponCategoriesData[] { light, heavy };
    d.CurrentEpisode = 1;
    d.CurrentLevel = 2;
    EpisodeData first = new EpisodeData();
    first.EpisodeTotalLevel = 1; first.Unlock = true;
    first.m_LevelData = new LevelData[] { Level("Level1", true) };
    EpisodeData second = new EpisodeData();
    second.EpisodeTotalLevel = 3; second.Unlock = false;
    second.m_LevelData = new LevelData[] { Level("Verger \u00E9t\u00E9 \uD83C\uDF4E", true),
                                           Level("Level2", false), Level("Level3", true) };
    d.m_EpisodeData = new EpisodeData[] { first, second };
    return d;
  }

  static int Main(string[] args) {
    BinaryFormatter formatter = new BinaryFormatter();
    if (args.Length == 3 && args[0] == "dump") {
      object root;
      using (FileStream f = File.OpenRead(args[1])) root = formatter.Deserialize(f);
      GameData d = root as GameData;
      if (d == null) { Console.WriteLine("root is a " + root.GetType()); return 2; }
      Dump(d);
      File.WriteAllText(args[2], text.ToString(), new UTF8Encoding(false));
      return 0;
    }
    if (args.Length == 2 && args[0] == "write") {
      using (FileStream f = File.Create(args[1])) formatter.Serialize(f, Theirs());
      return 0;
    }
    Console.WriteLine("usage: dump FILE OUT | write FILE");
    return 1;
  }
}
)cs";

// Theirs() of the C# program, with its null name read as an empty one.
GameData Theirs() {
  GameData d;
  d.m_PlayerData.PlayerCoins = 987654;
  d.m_CharacterData.CurrentCharacter = 3;
  // Light 1, heavy -2, ranged 4, then the two categories. The first has three weapons, two of them
  // sharing a name and the third with the empty string that stands for the C# null; the second
  // category is empty.
  d.m_WeaponData = {1, -2, 4, {{{{"Weapon", true}, {"Weapon", false}, {"", true}}}, {}}};
  d.CurrentEpisode = 1;
  d.CurrentLevel = 2;
  d.m_EpisodeData = {
      {1, true, {{"Level1", true}}},
      {3,
       false,
       {{"Verger \xC3\xA9t\xC3\xA9 \xF0\x9F\x8D\x8E", true}, {"Level2", false}, {"Level3", true}}}};
  return d;
}

// The lines the C# program prints for a record.
std::string Lines(const GameData& d) {
  // The text is compared as a whole with the C# output, so the order of the lines, the paths and
  // the spacing here must change together with Dump() in the program above.
  std::string out;
  auto line = [&](const std::string& path, const std::string& value) {
    out += path + " = " + value + "\n";
  };
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // There is no branch for null as in the C# S(), because a std::string cannot be null. A null
  // name in a file .NET dumps would print as null without quotes and so differ from the "" printed
  // here.
  auto s = [](const std::string& v) { return "\"" + v + "\""; };
  line("m_PlayerData.PlayerCoins", std::to_string(d.m_PlayerData.PlayerCoins));
  line("m_CharacterData.CurrentCharacter", std::to_string(d.m_CharacterData.CurrentCharacter));
  const WeaponData& w = d.m_WeaponData;
  line("m_WeaponData.CurrentLightWeapon", std::to_string(w.CurrentLightWeapon));
  line("m_WeaponData.CurrentHeavyWeapon", std::to_string(w.CurrentHeavyWeapon));
  line("m_WeaponData.CurrentRangedWeapon", std::to_string(w.CurrentRangedWeapon));
  // The length comes before the elements, so an array with no elements still leaves a line, and a
  // lost element shows up as a wrong count.
  line("m_WeaponData.m_Weapons", std::to_string(w.m_Weapons.size()));
  for (std::size_t c = 0; c < w.m_Weapons.size(); ++c) {
    // For the third weapon of the first category in Theirs() this gives
    // m_WeaponData.m_Weapons[0].Weapon[2].Name = "" and then
    // m_WeaponData.m_Weapons[0].Weapon[2].unlock = true.
    const std::string p = "m_WeaponData.m_Weapons[" + std::to_string(c) + "].Weapon";
    line(p, std::to_string(w.m_Weapons[c].Weapon.size()));
    for (std::size_t i = 0; i < w.m_Weapons[c].Weapon.size(); ++i) {
      line(p + "[" + std::to_string(i) + "].Name", s(w.m_Weapons[c].Weapon[i].Name));
      line(p + "[" + std::to_string(i) + "].unlock", b(w.m_Weapons[c].Weapon[i].unlock));
    }
  }
  line("CurrentEpisode", std::to_string(d.CurrentEpisode));
  line("CurrentLevel", std::to_string(d.CurrentLevel));
  line("m_EpisodeData", std::to_string(d.m_EpisodeData.size()));
  for (std::size_t e = 0; e < d.m_EpisodeData.size(); ++e) {
    const EpisodeData& ep = d.m_EpisodeData[e];
    const std::string p = "m_EpisodeData[" + std::to_string(e) + "]";
    line(p + ".EpisodeTotalLevel", std::to_string(ep.EpisodeTotalLevel));
    line(p + ".Unlock", b(ep.Unlock));
    line(p + ".m_LevelData", std::to_string(ep.m_LevelData.size()));
    for (std::size_t l = 0; l < ep.m_LevelData.size(); ++l) {
      // The prefix nests one level deeper than p, for example
      // m_EpisodeData[1].m_LevelData[0].LevelSceneName for the first level of the second episode.
      const std::string q = p + ".m_LevelData[" + std::to_string(l) + "]";
      line(q + ".LevelSceneName", s(ep.m_LevelData[l].LevelSceneName));
      line(q + ".Unlock", b(ep.m_LevelData[l].Unlock));
    }
  }
  return out;
}

std::string Text(const fs::path& file) {
  // The read is limited to 1 << 20 bytes, which is 1048576. On failure the error message comes
  // back in parentheses as the text, so the comparison in the test fails and shows the reason.
  auto bytes = engine::serial::ReadFile(file, 1 << 20);
  return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end())
                    : "(" + bytes.error().message + ")";
}

// Compiles the C# program once and shares it between the tests through static members, while the
// world comes from WorldTest.
class SaveInterop : public engine::testing::WorldTest {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the compiler runs once and
  // not for each test. Nothing is asserted here; SetUp reports a missing tool or a failed
  // compilation for each test.
  static void SetUpTestSuite() {
    // Named so the assembly matches the library name the save file records by default.
    program_ = std::make_unique<engine::testing::MonoProgram>(kSource, "Assembly-CSharp");
    dir_ = program_->dir();
  }

  // Drops the program after the last test of the suite, rather than leaving it to the destruction
  // of statics at exit.
  static void TearDownTestSuite() { program_.reset(); }

  void SetUp() override {
    // Missing tools skip the test, but a program that does not compile fails it. The skip returns
    // from SetUp at once, so the check below runs only when the tools were found, and GoogleTest
    // runs the test body after neither outcome.
    if (!program_->toolsFound()) GTEST_SKIP() << program_->problem();
    ASSERT_TRUE(program_->compiled()) << program_->problem();
  }

  // Passing the AssertionResult on, instead of a plain bool, lets EXPECT_TRUE and ASSERT_TRUE
  // print the message that came with a failed run.
  static ::testing::AssertionResult Mono(const std::vector<std::string>& args) {
    return program_->Run(args);
  }

  // What .NET reads from the save file, in the program's line format.
  std::string MonoReadsTheSaveFile() {
    // Each call uses the same name, and the program's WriteAllText replaces the earlier content,
    // so a test can dump the save file more than once.
    const fs::path out = dir_ / "dump.txt";
    // ASSERT_TRUE cannot be used here, since it returns without a value and this method returns a
    // string. A failed run is recorded and the method goes on to read the file.
    EXPECT_TRUE(Mono({"dump", DataManager::SaveFilePath().string(), out.string()}));
    return Text(out);
  }

  // Static because SetUpTestSuite runs before any fixture object exists, and inline so that the
  // definition can stand inside the class.
  static inline std::unique_ptr<engine::testing::MonoProgram> program_;
  static inline fs::path dir_;
};

TEST_F(SaveInterop, DotNetReadsTheFileDataManagerWrites) {
  auto* dm = world.Add<DataManager>();  // first launch: the default record
  EXPECT_EQ(MonoReadsTheSaveFile(), Lines(GameData()));

  // From here on the record moves away from its defaults, so the second comparison cannot pass on
  // a file left over from the first launch.
  dm->SetCoins(1250);
  dm->UnlockAllWeapons();
  // The fifth level gets a name with a two-byte letter and a four-byte character, so its length in
  // bytes differs from its length in .NET's UTF-16 units.
  dm->Data->m_EpisodeData[0].m_LevelData[4].LevelSceneName =
      "Poire \xC3\xA0 l'eau \xF0\x9F\x8D\x90";
  // Adds a category without weapons behind the default ones, so that .NET also has to read a
  // zero-length array.
  dm->Data->m_WeaponData.m_Weapons.push_back({});
  // This has to come after the two direct edits of Data. They are plain assignments that write
  // nothing to disk, and the comparison below reads the file, so it relies on this call to save
  // the whole record.
  dm->UnlockAllLevels(0);
  EXPECT_EQ(MonoReadsTheSaveFile(), Lines(*dm->Data));
}

TEST_F(SaveInterop, DataManagerLoadsTheFileDotNetWrites) {
  // The file has to be in place before the DataManager is added, because it loads during Add. With
  // no file there it would make the default record, as in the test above.
  ASSERT_TRUE(Mono({"write", DataManager::SaveFilePath().string()}));
  auto* dm = world.Add<DataManager>();
  EXPECT_TRUE(world.Logged("Load From file"));
  ASSERT_TRUE(dm->Data.has_value());
  // Compares the whole record, including the null weapon name, which has to arrive as an empty
  // string.
  EXPECT_EQ(*dm->Data, Theirs());

  // Written back by us, .NET still reads the same record.
  ASSERT_TRUE(dm->Save());
  // The expected lines show the third weapon's name as "", not null: once loaded as an empty
  // string, it is written back as one.
  EXPECT_EQ(MonoReadsTheSaveFile(), Lines(Theirs()));
}

}  // namespace
