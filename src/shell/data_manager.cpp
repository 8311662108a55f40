/*
 * Owns the game's save record and keeps it in step with one file in the persistent data folder.
 * Initialized registers the instance, then loads the file or writes a default one; after that,
 * methods work on Data in memory. Coin changes and the bulk unlocks are written out at once
 * through SaveAndLoad. Data can be empty, so methods that use it test it first, mostly through
 * HasRecord.
 */
#include "shell/data_manager.h"

#include <limits>
#include <system_error>
#include <utility>

#include "platform/app/application.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "platform/serial/file_io.h"
#include "platform/ui/text.h"

using namespace engine;

namespace {

// A stat that fails for any other reason than absence counts as present: the load then reports
// the problem instead of a default record overwriting a file we could not look at.
bool SaveFileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::status(path, ec).type() != std::filesystem::file_type::not_found;
}

int ClampedSum(int a, int b) {
  // Added in 64 bits, so INT_MAX + 1 is held at INT_MAX instead of overflowing.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace

DataManager* DataManager::Instance() {
  // A found one stays unregistered: only Initialized registers, as it also keeps and loads it.
  return instance_.RegisteredOrFound();
}

std::filesystem::path DataManager::SaveFilePath() {
  return Application::persistentDataPath() / kSaveFileName;
}

void DataManager::Initialized() {
  // A second manager removes its own object and returns before it touches the save file.
  if (!instance_.Register(*this)) {
    Destroy(gameObject());
    return;
  }
  DontDestroyOnLoad(gameObject());
  // A run killed mid-save leaves its temporary beside the save file; nothing else removes it.
  if (const int stale = serial::RemoveStaleTemporaries(SaveFilePath()); stale > 0) {
    Log::Info("Removed {} unfinished save file(s) of earlier runs", stale);
  }
  if (SaveFileExists(SaveFilePath())) {
    // If this fails, the file is left as it is and no default record takes its place; methods that
    // need a record then skip their work.
    Load();
    Log::Info("Load From file");
  } else {
    Data = GameData();
    Save();
    Log::Info("Default");
  }
}

bool DataManager::Save() {
  // With no record there is nothing to write, and an existing file that could not be read stays
  // untouched.
  if (!HasRecord("Save")) return false;
  const auto path = SaveFilePath();
  auto written = Data->WriteFile(path, SaveFileLibrary);
  if (!written.ok()) {
    Log::Error("Cannot write the save file {}: {}", path.string(), written.error().message);
    return false;
  }
  return true;
}

bool DataManager::Load() {
  const auto path = SaveFilePath();
  if (!SaveFileExists(path)) {
    Log::Error("No File Found");
    return false;
  }
  auto read = GameData::ReadFile(path);
  if (!read.ok()) {
    Log::Error("Cannot read the save file {}: {}", path.string(), read.error().message);
    return false;
  }
  // Replaced only after a successful read, so a failed load keeps the earlier record.
  Data = std::move(read.value());
  return true;
}

void DataManager::SaveAndLoad() {
  // Reloads only after a successful save; otherwise the older file would undo the change just made
  // in memory. The reload replaces the record, so pointers from FindLevel must not be used after
  // this call.
  if (Save()) Load();
}

void DataManager::SetCoins(int coins, ui::Text* text) {
  if (!HasRecord("SetCoins")) return;
  int& playerCoins = Data->m_PlayerData.PlayerCoins;
  // The argument is an amount to add, not a new balance: 100 coins and -30 give 70.
  playerCoins = ClampedSum(playerCoins, coins);
  if (text != nullptr) text->text = "X" + std::to_string(playerCoins);
  SaveAndLoad();
}

// Reads as 0 while no record is loaded.
int DataManager::GetCoins() const { return Data ? Data->m_PlayerData.PlayerCoins : 0; }

bool DataManager::LevelIsUnlock(int episode, int level) const {
  const LevelData* found = FindLevel(episode, level);
  // A level that does not exist counts as locked.
  return found != nullptr && found->Unlock;
}

std::string DataManager::CurrentLevelScene() const {
  if (!HasRecord("CurrentLevelScene")) return {};
  const LevelData* found = FindLevel(Data->CurrentEpisode, Data->CurrentLevel);
  if (found == nullptr) {
    Log::Warning("DataManager: no level {} in episode {}", Data->CurrentLevel,
                 Data->CurrentEpisode);
    return {};
  }
  return found->LevelSceneName;
}

void DataManager::UnlockNextLevel() {
  if (!HasRecord("UnlockNextLevel")) return;
  // 64-bit, so that a CurrentLevel of INT_MAX read from a file cannot overflow.
  if (LevelData* next = FindLevel(Data->CurrentEpisode, Data->CurrentLevel + 1LL)) {
    next->Unlock = true;
  }
}

void DataManager::UnlockAllLevels(int episode) {
  if (!HasRecord("UnlockAllLevels")) return;
  if (episode < 0 || static_cast<std::size_t>(episode) >= Data->m_EpisodeData.size()) {
    Log::Warning("DataManager: no episode {} to unlock", episode);
    return;
  }
  for (LevelData& level : Data->m_EpisodeData[static_cast<std::size_t>(episode)].m_LevelData) {
    level.Unlock = true;
  }
  SaveAndLoad();
}

void DataManager::UnlockAllWeapons() {
  if (!HasRecord("UnlockAllWeapons")) return;
  for (WeaponCategoriesData& category : Data->m_WeaponData.m_Weapons) {
    for (WeaponSelectionData& weapon : category.Weapon) weapon.unlock = true;
  }
  SaveAndLoad();
}

const LevelData* DataManager::FindLevel(long long episode, long long level) const {
  // Negative indices are turned away before the casts to unsigned below. The wide parameters let
  // callers pass a value just past the int range.
  if (!Data || episode < 0 || level < 0) return nullptr;
  const auto& episodes = Data->m_EpisodeData;
  if (static_cast<unsigned long long>(episode) >= episodes.size()) return nullptr;
  const auto& levels = episodes[static_cast<std::size_t>(episode)].m_LevelData;
  if (static_cast<unsigned long long>(level) >= levels.size()) return nullptr;
  return &levels[static_cast<std::size_t>(level)];
}

LevelData* DataManager::FindLevel(long long episode, long long level) {
  // Shares the bounds checks of the const overload. Casting const away is valid because this
  // overload runs only on a non-const manager.
  return const_cast<LevelData*>(std::as_const(*this).FindLevel(episode, level));
}

// The operation name serves only the warning, which tells which call was skipped.
bool DataManager::HasRecord(std::string_view operation) const {
  if (Data) return true;
  Log::Warning("DataManager: {} skipped, no save record is loaded", operation);
  return false;
}

void DataManager::Reflect(Reflector<DataManager>& r) {
  r.Field("SaveFileLibrary", &DataManager::SaveFileLibrary);
  r.Method("Save", &DataManager::Save);
  r.Method("Load", &DataManager::Load);
  r.Method("SaveAndLoad", &DataManager::SaveAndLoad);
  // The reflected name "SetCoins" is bound to SetCoinsByName, not to the overload that takes a
  // text widget.
  r.Method("SetCoins", &DataManager::SetCoinsByName);
  r.Method("UnlockNextLevel", &DataManager::UnlockNextLevel);
  r.Method("UnlockAllLevels", &DataManager::UnlockAllLevels);
  r.Method("UnlockAllWeapons", &DataManager::UnlockAllWeapons);
}

ORCHARD_REGISTER_TYPE(DataManager, "DataManager")
