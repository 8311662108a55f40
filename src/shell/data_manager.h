#pragma once
// DataManager: keeps the GameData record and its save file, "TinyHeron.Data" in the persistent
// data folder. Lives for the whole run; a second one destroys itself on creation.
//
// Without a record (the file could not be read) the readers answer as for nothing unlocked and
// the writers skip with a warning, so an unreadable file stays on disk untouched.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"
#include "shell/game_data.h"

namespace engine::ui {
class Text;
}

class DataManager : public engine::Behaviour {
 public:
  static constexpr std::string_view kSaveFileName = "TinyHeron.Data";

  /// The registered instance, else the first one found; null when there is none.
  static DataManager* Instance();
  /// The save file in the current persistent data folder.
  static std::filesystem::path SaveFilePath();

  /// The record in memory; empty while no readable record is known.
  std::optional<GameData> Data;
  /// The .NET assembly the save file names for its classes; scene-set. A reader of the file
  /// built from the same classes must be compiled under this name.
  std::string SaveFileLibrary = std::string(GameData::kDefaultLibrary);

  void Awake() override { Initialized(); }
  /// Registers this instance and loads or creates the save file; a later duplicate destroys its
  /// object instead.
  void Initialized();

  /// Writes Data to the file. False (logged) without a record or when the write fails; the old
  /// file then stays whole.
  bool Save();
  /// Replaces Data by the file's record. False (logged) when the file is missing or unreadable;
  /// Data is then kept, so a bad file never wipes the record in memory.
  bool Load();
  /// Save, then Load; the load is skipped when the save failed.
  void SaveAndLoad();

  /// Adds `coins` (clamped to the int range), shows "X<coins>" on `text` if given, and saves.
  void SetCoins(int coins, engine::ui::Text* text = nullptr);
  int GetCoins() const;
  /// False for an episode or level that does not exist.
  bool LevelIsUnlock(int episode, int level) const;
  /// The scene of the current level; empty when the current indexes name no level.
  std::string CurrentLevelScene() const;
  /// Unlocks the level after the current one, in memory only; nothing after the last level.
  void UnlockNextLevel();
  void UnlockAllLevels(int episode);
  void UnlockAllWeapons();

  static void Reflect(engine::Reflector<DataManager>& r);

 private:
  LevelData* FindLevel(long long episode, long long level);
  const LevelData* FindLevel(long long episode, long long level) const;
  bool HasRecord(std::string_view operation) const;
  void SetCoinsByName(int coins) { SetCoins(coins); }

  static inline engine::RegisteredInstance<DataManager> instance_;
};
