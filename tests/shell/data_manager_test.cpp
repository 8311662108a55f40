// DataManager: start-up with and without a save file, the single instance across scenes, every
// operation, and save files that cannot be trusted.

#include "shell/data_manager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/engine.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "shell/settings_keys.h"
#include "shell_test_util.h"
#include "support/world.h"

namespace {

using engine::LogLevel;
using engine::testing::World;
using engine::testing::WorldTest;
using shell_test::Bytes;
using shell_test::BytesOf;
using shell_test::Encode;
using shell_test::ReadBytes;
using shell_test::WriteBytes;

// The path depends on the world passed in, so a test with two worlds must ask for each one's own
// path.
std::filesystem::path SavePath(const World& world) { return world.dataDir() / "TinyHeron.Data"; }

// Reads the file afresh instead of trusting the manager's memory. If that fails, the failure is
// recorded and a default record is returned, so the calling test can run on without touching a
// missing value.
GameData OnDisk(const World& world) {
  auto read = GameData::ReadFile(SavePath(world));
  EXPECT_TRUE(read.ok()) << read.error().message;
  return read.ok() ? read.value() : GameData();
}

// Looks through the whole log kept by the world, so an error from an earlier step of the same test
// counts too.
bool LoggedError(const World& world) {
  for (const auto& line : world.logs()) {
    if (line.level == LogLevel::Error) return true;
  }
  return false;
}

TEST_F(WorldTest, FirstLaunchStartsANewGame) {
  ASSERT_TRUE(world.LoadScene("Boot"));

  for (const SettingsKeys::IntKey& key : SettingsKeys::kAll) {
    EXPECT_EQ(key.Get(), 0) << key.name;
    // Reading a setting that was never stored gives 0 and must not create the key as a side
    // effect.
    EXPECT_FALSE(engine::Prefs::HasKey(key.name)) << key.name;
  }
  EXPECT_EQ(SettingsKeys::GunPurchase("Gun_Blaster").Get(), 0);

  DataManager* dm = DataManager::Instance();
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(world.Logged("Default"));
  EXPECT_FALSE(world.Logged("Load From file"));
  EXPECT_FALSE(LoggedError(world));
  ASSERT_TRUE(dm->Data.has_value());
  // The default record is both held in memory and written out at once, so a save file exists
  // before anything is changed.
  EXPECT_EQ(*dm->Data, GameData());
  ASSERT_TRUE(std::filesystem::is_regular_file(SavePath(world)));
  EXPECT_EQ(OnDisk(world), GameData());
  EXPECT_EQ(dm->gameObject()->scene()->name(), engine::kPersistentSceneName);
}

// Two launches on one data folder: the second finds what the first left.
TEST(DataManagerLaunch, SecondLaunchLoadsTheFile) {
  // The bytes are carried across by hand: the first world is destroyed at the end of the block,
  // before the second is built.
  Bytes saved;
  {
    World first;
    ASSERT_TRUE(first.LoadScene("Boot"));
    DataManager::Instance()->SetCoins(75);
    DataManager::Instance()->UnlockAllLevels(0);
    saved = ReadBytes(SavePath(first));
  }
  World second;
  // The file has to be in place before the scene loads, because the manager looks for it as it
  // starts.
  WriteBytes(SavePath(second), saved);
  ASSERT_TRUE(second.LoadScene("Boot"));

  EXPECT_TRUE(second.Logged("Load From file"));
  EXPECT_FALSE(second.Logged("Default"));
  EXPECT_FALSE(LoggedError(second));
  DataManager* dm = DataManager::Instance();
  ASSERT_NE(dm, nullptr);
  ASSERT_TRUE(dm->Data.has_value());
  EXPECT_EQ(dm->GetCoins(), 75);
  EXPECT_TRUE(dm->LevelIsUnlock(0, 9));
  EXPECT_EQ(ReadBytes(SavePath(second)), saved) << "loading must not rewrite the file";
}

// A run killed between writing and renaming leaves TinyHeron.Data.tmp.PID.N behind.
TEST_F(WorldTest, StartUpRemovesTheUnfinishedSavesOfDeadRunsOnly) {
  // The child exits at once and is then waited for. Until it is reaped its process entry still
  // exists, so without waitpid the id could still pass for a live process.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  // Leaving through _exit keeps the child from running the parent's exit handlers or flushing its
  // copied output buffers.
  if (dead == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  // The owner is passed as text so that a name with no process id in it, such as owner "x", can be
  // built as well.
  auto tmp = [&](const std::string& owner, const char* n) {
    return world.dataDir() / ("TinyHeron.Data.tmp." + owner + "." + n);
  };
  const std::filesystem::path gone = tmp(std::to_string(dead), "3");
  const std::vector<std::filesystem::path> kept = {
      tmp(std::to_string(::getpid()), "0"),   // this run's own
      tmp(std::to_string(::getppid()), "1"),  // a live process's
      tmp("x", "1"),
      world.dataDir() / ("Other.Data.tmp." + std::to_string(dead) + ".0"),
  };
  WriteBytes(gone, {1, 2});
  for (const auto& p : kept) WriteBytes(p, {1});

  ASSERT_TRUE(world.LoadScene("Boot"));
  EXPECT_FALSE(std::filesystem::exists(gone));
  for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  // The count of 1 also confirms that none of the kept files was treated as removable.
  EXPECT_TRUE(world.Logged("Removed 1 unfinished save file(s) of earlier runs"));
}

TEST_F(WorldTest, ALaterDuplicateDestroysItselfAndTheFirstKeepsItsData) {
  auto* first = world.Add<DataManager>("Saves");
  first->Data->m_PlayerData.PlayerCoins = 42;  // in memory only: a reload would lose it
  // The first manager logged its own start, which would otherwise spoil the checks that the
  // duplicate neither loads nor creates a record.
  world.ClearLogs();

  ASSERT_TRUE(world.LoadScene("Boot"));  // its own DataManager comes second
  // Gives the duplicate's destruction a frame to take effect before the managers are counted.
  world.Step();

  auto all = engine::FindObjectsOfType<DataManager>();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], first);
  EXPECT_EQ(DataManager::Instance(), first);
  EXPECT_EQ(first->GetCoins(), 42);
  EXPECT_FALSE(world.Logged("Load From file"));
  EXPECT_FALSE(world.Logged("Default"));
  // The survivor's object is called "Saves", so searching for the scene's own object name shows
  // which of the two went.
  EXPECT_EQ(engine::GameObject::Find("DataManager"), nullptr);
}

TEST_F(WorldTest, InstanceFollowsTheLiveManager) {
  EXPECT_EQ(DataManager::Instance(), nullptr);
  auto* dm = world.Add<DataManager>();
  EXPECT_EQ(DataManager::Instance(), dm);
  // Destroyed on the spot with no step in between, so the instance must be cleared during
  // destruction and not on a later frame.
  engine::DestroyImmediate(dm->gameObject());
  EXPECT_EQ(DataManager::Instance(), nullptr);
  // With the first gone, a new one may take over.
  auto* next = world.Add<DataManager>();
  world.Step();
  EXPECT_EQ(DataManager::Instance(), next);
  // The first manager left a default save behind, so its successor loads that file instead of
  // starting a new game.
  EXPECT_TRUE(world.Logged("Load From file"));
}

// Each test starts with a running manager whose default record is already on disk, so OnDisk works
// before any explicit save.
class DataManagerOps : public WorldTest {
 protected:
  void SetUp() override {
    dm = world.Add<DataManager>("Saves");
    ASSERT_TRUE(dm->Data.has_value());
  }
  // Gives direct access to the record in memory, and changes made through it reach the file only
  // when some operation saves. It needs a record to be present, which SetUp asserts.
  GameData& data() { return *dm->Data; }
  DataManager* dm = nullptr;
};

// The argument is an amount to add, not a new balance: 250 and then -100 leave 150. Each call also
// saves, while the label is touched only when one is passed.
TEST_F(DataManagerOps, SetCoinsAddsShowsAndSaves) {
  auto* text = world.Add<engine::ui::Text>("Coins");
  dm->SetCoins(250, text);
  EXPECT_EQ(dm->GetCoins(), 250);
  EXPECT_EQ(text->text, "X250");
  EXPECT_EQ(OnDisk(world).m_PlayerData.PlayerCoins, 250);

  dm->SetCoins(-100);
  EXPECT_EQ(dm->GetCoins(), 150);
  EXPECT_EQ(text->text, "X250") << "no text given, none touched";
  EXPECT_EQ(OnDisk(world).m_PlayerData.PlayerCoins, 150);
}

TEST_F(DataManagerOps, SetCoinsClampsToTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // One below the limit plus 10 would overflow a signed int, which is undefined in C++, so the sum
  // must be held at the limit; the lower end mirrors this.
  data().m_PlayerData.PlayerCoins = kMax - 1;
  dm->SetCoins(10);
  EXPECT_EQ(dm->GetCoins(), kMax);
  data().m_PlayerData.PlayerCoins = kMin + 1;
  dm->SetCoins(-10);
  EXPECT_EQ(dm->GetCoins(), kMin);
}

// In a new record only level 0 of episode 0 is open. Level 9 exists but is locked, level 10 is
// past the end, and indices out of range in either direction answer false.
TEST_F(DataManagerOps, LevelIsUnlockAnswersForEveryIndex) {
  struct Case {
    int episode, level;
    bool unlocked;
  };
  for (const Case& c : std::vector<Case>{{0, 0, true},
                                         {0, 1, false},
                                         {0, 9, false},
                                         {0, 10, false},
                                         {1, 0, false},
                                         {-1, 0, false},
                                         {0, -1, false},
                                         {std::numeric_limits<int>::max(), 0, false}}) {
    EXPECT_EQ(dm->LevelIsUnlock(c.episode, c.level), c.unlocked) << c.episode << "/" << c.level;
  }
}

// The index counts from 0 and the scene names from 1, so index 4 gives "Level5". An episode or
// level that does not exist gives an empty name.
TEST_F(DataManagerOps, CurrentLevelSceneNamesTheCurrentLevel) {
  EXPECT_EQ(dm->CurrentLevelScene(), "Level1");
  data().CurrentLevel = 4;
  EXPECT_EQ(dm->CurrentLevelScene(), "Level5");
  data().CurrentLevel = 10;
  EXPECT_EQ(dm->CurrentLevelScene(), "");
  data().CurrentLevel = 0;
  data().CurrentEpisode = 1;
  EXPECT_EQ(dm->CurrentLevelScene(), "");
}

TEST_F(DataManagerOps, UnlockNextLevelIsInMemoryOnly) {
  data().CurrentLevel = 2;
  dm->UnlockNextLevel();
  EXPECT_TRUE(dm->LevelIsUnlock(0, 3));
  EXPECT_FALSE(dm->LevelIsUnlock(0, 4));
  // The file still holds the level as locked, so a caller that wants to keep the unlock has to
  // save afterwards.
  EXPECT_FALSE(OnDisk(world).m_EpisodeData[0].m_LevelData[3].Unlock);

  // Past the last level (and at the far end of the int range) nothing changes.
  for (int current : {9, std::numeric_limits<int>::max(), -5}) {
    data().CurrentLevel = current;
    // Comparing whole records catches a stray write anywhere, not just in the level list.
    const GameData before = data();
    dm->UnlockNextLevel();
    EXPECT_EQ(data(), before) << current;
  }
}

TEST_F(DataManagerOps, UnlockAllLevelsUnlocksThatEpisodeAndSaves) {
  // A second episode with locked levels shows that unlocking episode 0 does not spill over. It
  // also makes 1 a valid index, which is why the out-of-range loop below uses 2 and -1.
  data().m_EpisodeData.push_back({2, false, {{"Bonus1", false}, {"Bonus2", false}}});
  dm->UnlockAllLevels(0);
  for (int level = 0; level < 10; ++level) EXPECT_TRUE(dm->LevelIsUnlock(0, level)) << level;
  EXPECT_FALSE(dm->LevelIsUnlock(1, 0));
  // Saving writes the whole record, so the episode added only in memory is on disk by now too.
  EXPECT_EQ(OnDisk(world), data());

  const Bytes before = ReadBytes(SavePath(world));
  const GameData inMemory = data();
  for (int episode : {2, -1}) {
    dm->UnlockAllLevels(episode);
    EXPECT_EQ(data(), inMemory) << episode;
  }
  EXPECT_EQ(ReadBytes(SavePath(world)), before);
}

TEST_F(DataManagerOps, UnlockAllWeaponsUnlocksEveryCategoryAndSaves) {
  dm->UnlockAllWeapons();
  // Counted from the file across all categories, so a category that was skipped or not saved would
  // bring the total below 10.
  int unlocked = 0;
  for (const auto& category : OnDisk(world).m_WeaponData.m_Weapons) {
    for (const auto& weapon : category.Weapon) unlocked += weapon.unlock ? 1 : 0;
  }
  EXPECT_EQ(unlocked, 10);
  EXPECT_EQ(OnDisk(world), data());
}

TEST_F(DataManagerOps, SaveAndLoadGoThroughTheFile) {
  data().m_CharacterData.CurrentCharacter = 3;
  ASSERT_TRUE(dm->Save());
  // This value is never saved, so getting 3 back shows that Load replaces what is in memory with
  // what is in the file.
  data().m_CharacterData.CurrentCharacter = 9;
  ASSERT_TRUE(dm->Load());
  EXPECT_EQ(data().m_CharacterData.CurrentCharacter, 3);

  data().CurrentLevel = 6;
  // Saving has to come first: loading before the write would bring back the old level and lose the
  // 6.
  dm->SaveAndLoad();
  EXPECT_EQ(data().CurrentLevel, 6);
  EXPECT_EQ(OnDisk(world).CurrentLevel, 6);
}

TEST_F(DataManagerOps, ContentCallsTheOperationsByName) {
  // The operations are looked up by these strings at run time, so a renamed method would still
  // compile here and fail only when the test runs.
  EXPECT_TRUE(engine::CallMethod(*dm, "SetCoins", 30));
  EXPECT_TRUE(engine::CallMethod(*dm, "UnlockAllLevels", 0));
  EXPECT_TRUE(engine::CallMethod(*dm, "UnlockAllWeapons"));
  EXPECT_EQ(OnDisk(world).m_PlayerData.PlayerCoins, 30);
  EXPECT_TRUE(OnDisk(world).m_EpisodeData[0].m_LevelData[9].Unlock);
  EXPECT_TRUE(OnDisk(world).m_WeaponData.m_Weapons[1].Weapon[4].unlock);
}

// A failed load in mid-run returns false and leaves the current record as it was, rather than
// clearing it or falling back to defaults.
TEST_F(DataManagerOps, ALoadWithoutAFileKeepsTheRecord) {
  data().m_PlayerData.PlayerCoins = 11;
  std::filesystem::remove(SavePath(world));
  EXPECT_FALSE(dm->Load());
  EXPECT_TRUE(world.Logged("No File Found"));
  ASSERT_TRUE(dm->Data.has_value());
  EXPECT_EQ(dm->GetCoins(), 11);
}

// A failed write must not be followed by a load that puts the old file's record back.
TEST_F(DataManagerOps, AFailedSaveKeepsTheChangeInMemory) {
  std::filesystem::remove(SavePath(world));
  std::filesystem::create_directory(SavePath(world));  // nothing can be renamed over it
  dm->SetCoins(5);
  EXPECT_TRUE(LoggedError(world));
  EXPECT_EQ(dm->GetCoins(), 5);
  EXPECT_TRUE(std::filesystem::is_directory(SavePath(world)));
}

// Unlike a bad file at start-up, which leaves the manager without a record, one met later costs
// nothing already in memory.
TEST_F(DataManagerOps, ASpoiledFileMidRunKeepsTheRecord) {
  data().m_PlayerData.PlayerCoins = 8;
  WriteBytes(SavePath(world), BytesOf("garbage"));
  EXPECT_FALSE(dm->Load());
  EXPECT_TRUE(LoggedError(world));
  EXPECT_EQ(dm->GetCoins(), 8);
}

TEST_F(DataManagerOps, TheLibrarySettingNamesTheAssembly) {
  dm->SaveFileLibrary = "MyGame, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";
  ASSERT_TRUE(dm->Save());
  // Parsed at the format level because the library name belongs to the file's root object, outside
  // the game data that is compared elsewhere.
  auto root = engine::nrbf::Read(ReadBytes(SavePath(world)));
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(root->library, dm->SaveFileLibrary);
}

// ---------------------------------------------------------------------------------------------
// Save files that cannot be used: logged, never a crash, and left on disk as they were
// ---------------------------------------------------------------------------------------------

struct BadFile {
  const char* what;
  // Puts the bad item at the save path it is given, and has to run before the manager is added.
  std::function<void(const std::filesystem::path&)> make;
};

// A well-formed file holding the wrong class: it passes the parser, so the refusal has to come
// from the check on the root object.
engine::nrbf::Object NotAGameData() {
  engine::nrbf::Object o;
  o.className = "Patient";
  o.Add("Name", "Apple").Add("Age", 3);
  return o;
}

// The cases fail at different depths: no usable bytes, a broken structure, a sound structure with
// the wrong content, a file over the size cap, and a path that is not a file.
std::vector<BadFile> BadFiles() {
  return {
      {"empty", [](const auto& p) { WriteBytes(p, {}); }},
      {"text", [](const auto& p) { WriteBytes(p, BytesOf("{\"coins\": 5}")); }},
      {"truncated",
       [](const auto& p) {
         Bytes b = Encode(GameData());
         b.resize(b.size() / 2);
         WriteBytes(p, b);
       }},
      {"another root class", [](const auto& p) { WriteBytes(p, Encode(NotAGameData())); }},
      {"a member of the wrong type",
       [](const auto& p) {
         auto root = GameData().ToNrbf();
         shell_test::MemberOf(root, "CurrentLevel") = "one";
         WriteBytes(p, Encode(root));
       }},
      {"a huge length",
       [](const auto& p) {
         // After the 17-byte header comes the library record (kind 12, id, name); its name's
         // length prefix then claims 2^31 - 1 bytes.
         Bytes b = Encode(GameData());
         ASSERT_EQ(b[17], 12);
         // Confirms the layout before it is patched: the kind at byte 17, a four-byte id at 18 to
         // 21, then the name's length in a single byte at 22.
         ASSERT_EQ(b[22], GameData::kDefaultLibrary.size());
         b[22] = 0xFF;
         // The length is stored in groups of seven bits, low group first, with the top bit meaning
         // that more follow. Four 0xFF bytes set the low 28 bits and 0x07 sets bits 28 to 30,
         // which makes 2^31 - 1.
         b.insert(b.begin() + 23, {0xFF, 0xFF, 0xFF, 0x07});
         WriteBytes(p, b);
       }},
      {"oversized",
       [](const auto& p) {
         WriteBytes(p, Encode(GameData()));
         // The file begins as a valid save and grows to one byte over the cap, the smallest size
         // that must be refused.
         std::filesystem::resize_file(p, GameData::kMaxFileBytes + 1);
       }},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }},
  };
}

// Anything that is not a regular file becomes a fixed marker, so the folder case can be compared
// before and after like the others. The read limit is twice the cap, because the oversized file
// has to be readable here.
Bytes Snapshot(const std::filesystem::path& p) {
  if (!std::filesystem::is_regular_file(p)) return Bytes{'d', 'i', 'r'};
  auto bytes = engine::serial::ReadFile(p, 2 * GameData::kMaxFileBytes);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? bytes.value() : Bytes{};
}

TEST(DataManagerBadFile, IsLoggedLeftAloneAndLeavesNoRecord) {
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.what);
    World world;
    const auto path = SavePath(world);
    // The item must exist before the manager is added, since the manager reads the path as it
    // starts.
    bad.make(path);
    const Bytes before = Snapshot(path);

    auto* dm = world.Add<DataManager>();
    EXPECT_TRUE(world.Logged("Load From file"));
    // A file that is present but unusable must not be taken for a first launch, as the default
    // record would then be written over it.
    EXPECT_FALSE(world.Logged("Default"));
    EXPECT_TRUE(LoggedError(world));
    EXPECT_FALSE(dm->Data.has_value());

    // Every operation without a record: no crash, no write.
    auto* text = world.Add<engine::ui::Text>("Coins");
    text->text = "unchanged";
    dm->SetCoins(10, text);
    dm->UnlockNextLevel();
    dm->UnlockAllLevels(0);
    dm->UnlockAllWeapons();
    dm->SaveAndLoad();
    EXPECT_FALSE(dm->Save());
    // Without a record the queries fall back to plain answers: no coins, a locked level and no
    // scene name. Even level 0, open in a new game, counts as locked.
    EXPECT_EQ(dm->GetCoins(), 0);
    EXPECT_FALSE(dm->LevelIsUnlock(0, 0));
    EXPECT_EQ(dm->CurrentLevelScene(), "");
    EXPECT_EQ(text->text, "unchanged");
    EXPECT_FALSE(dm->Data.has_value());
    // After all the operations above, the path holds the same bytes as before the manager started.
    EXPECT_EQ(Snapshot(path), before);
    world.Step();
  }
}

// The record comes back once the file is readable again.
TEST_F(WorldTest, ARepairedFileLoadsAgain) {
  WriteBytes(SavePath(world), Encode(NotAGameData()));
  auto* dm = world.Add<DataManager>();
  ASSERT_FALSE(dm->Data.has_value());
  GameData repaired;
  repaired.m_PlayerData.PlayerCoins = 99;
  WriteBytes(SavePath(world), Encode(repaired));
  // The same manager recovers: Load fills the empty record without a restart or a second instance.
  ASSERT_TRUE(dm->Load());
  EXPECT_EQ(dm->GetCoins(), 99);
}

}  // namespace
