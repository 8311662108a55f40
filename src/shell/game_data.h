#pragma once
// GameData: the record DataManager keeps in its save file, and the records it is made of. Members
// are declared in the order the file stores them; the names are the file's member names.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/result.h"
#include "platform/serial/nrbf_value.h"

struct PlayerData {
  std::int32_t PlayerCoins = 0;
  friend bool operator==(const PlayerData&, const PlayerData&) = default;
};

struct CharacterData {
  std::int32_t CurrentCharacter = 0;
  friend bool operator==(const CharacterData&, const CharacterData&) = default;
};

struct WeaponSelectionData {
  std::string Name;
  bool unlock = false;
  friend bool operator==(const WeaponSelectionData&, const WeaponSelectionData&) = default;
};

struct WeaponCategoriesData {
  std::vector<WeaponSelectionData> Weapon;
  friend bool operator==(const WeaponCategoriesData&, const WeaponCategoriesData&) = default;
};

struct WeaponData {
  std::int32_t CurrentLightWeapon = 0;
  std::int32_t CurrentHeavyWeapon = 0;
  std::int32_t CurrentRangedWeapon = 0;
  std::vector<WeaponCategoriesData> m_Weapons;
  friend bool operator==(const WeaponData&, const WeaponData&) = default;
};

struct LevelData {
  std::string LevelSceneName;
  bool Unlock = false;
  friend bool operator==(const LevelData&, const LevelData&) = default;
};

struct EpisodeData {
  std::int32_t EpisodeTotalLevel = 0;
  bool Unlock = false;
  std::vector<LevelData> m_LevelData;
  friend bool operator==(const EpisodeData&, const EpisodeData&) = default;
};

class GameData {
 public:
  /// The .NET assembly the save file names for these classes unless told otherwise: the one a
  /// Unity game's scripts compile into.
  static constexpr std::string_view kDefaultLibrary =
      "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  /// A save file is a few kilobytes; anything far larger is not one of ours.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 22;

  /// The record of a new game: 2 weapon categories of 5 weapons, one episode of 10 levels, and
  /// only the first of each unlocked.
  GameData();

  PlayerData m_PlayerData;
  CharacterData m_CharacterData;
  WeaponData m_WeaponData;
  std::int32_t CurrentEpisode = 0;
  std::int32_t CurrentLevel = 0;
  std::vector<EpisodeData> m_EpisodeData;

  /// The object graph of the file; classes carry no library, so the writer's default applies.
  engine::nrbf::Object ToNrbf() const;
  /// Fails, naming the member, when the root is not a GameData or a member is missing or of the
  /// wrong type. Null records, arrays and strings read as empty ones. Extra members are ignored.
  static engine::Result<GameData> FromNrbf(const engine::nrbf::Object& root);

  engine::Result<std::vector<std::uint8_t>> Serialize(std::string_view library) const;
  static engine::Result<GameData> Deserialize(std::span<const std::uint8_t> bytes);

  /// Replaces `file` whole (temporary name, flush, rename), or leaves the old one.
  engine::Result<void> WriteFile(const std::filesystem::path& file, std::string_view library) const;
  static engine::Result<GameData> ReadFile(const std::filesystem::path& file);

  friend bool operator==(const GameData&, const GameData&) = default;
};
