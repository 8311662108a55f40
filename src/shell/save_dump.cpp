/*
 * Turns a save file into indented JSON text. DumpSaveFile reads the file into a GameData, and the
 * ToJson overloads convert it from the outside in: a record passes its vectors to ListOf, which
 * calls ToJson again for each item. ordered_json keeps insertion order, so the order of the braces
 * here is the order of the output.
 */
#include "shell/save_dump.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <vector>

#include "shell/game_data.h"

using nlohmann::ordered_json;

namespace {

// Declared early because records above its body call it, while the body itself needs their ToJson
// overloads.
template <class T>
ordered_json ListOf(const std::vector<T>& items);

ordered_json ToJson(const WeaponSelectionData& w) {
  return ordered_json{{"Name", w.Name}, {"unlock", w.unlock}};
}

ordered_json ToJson(const WeaponCategoriesData& c) {
  return ordered_json{{"Weapon", ListOf(c.Weapon)}};
}

ordered_json ToJson(const LevelData& l) {
  return ordered_json{{"LevelSceneName", l.LevelSceneName}, {"Unlock", l.Unlock}};
}

ordered_json ToJson(const EpisodeData& e) {
  return ordered_json{{"EpisodeTotalLevel", e.EpisodeTotalLevel},
                      {"Unlock", e.Unlock},
                      {"m_LevelData", ListOf(e.m_LevelData)}};
}

template <class T>
ordered_json ListOf(const std::vector<T>& items) {
  // Starting from an explicit array makes an empty vector print as [] and not as null.
  ordered_json list = ordered_json::array();
  for (const T& item : items) list.push_back(ToJson(item));
  return list;
}

ordered_json ToJson(const GameData& d) {
  const WeaponData& w = d.m_WeaponData;
  // The double braces matter: {{"PlayerCoins", 5}} becomes an object with one member, while
  // {"PlayerCoins", 5} would become a two-element array.
  return ordered_json{
      {"m_PlayerData", {{"PlayerCoins", d.m_PlayerData.PlayerCoins}}},
      {"m_CharacterData", {{"CurrentCharacter", d.m_CharacterData.CurrentCharacter}}},
      {"m_WeaponData",
       {{"CurrentLightWeapon", w.CurrentLightWeapon},
        {"CurrentHeavyWeapon", w.CurrentHeavyWeapon},
        {"CurrentRangedWeapon", w.CurrentRangedWeapon},
        {"m_Weapons", ListOf(w.m_Weapons)}}},
      {"CurrentEpisode", d.CurrentEpisode},
      {"CurrentLevel", d.CurrentLevel},
      {"m_EpisodeData", ListOf(d.m_EpisodeData)}};
}

}  // namespace

int DumpSaveFile(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  auto data = GameData::ReadFile(file);
  // This check precedes all output, so `out` receives nothing when the read fails.
  if (!data.ok()) {
    err << "cannot read the save file " << file.string() << ": " << data.error().message << "\n";
    return 1;
  }
  // Names from a file need not be UTF-8; replacing bad bytes beats failing the whole dump.
  out << ToJson(data.value()).dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
  return 0;
}
