/*
 * Builds the record of a new game and converts a GameData to a graph of named objects and back.
 * Going out, ToNrbf assembles the graph from the ToObject overloads, Serialize encodes it and
 * WriteFile stores the bytes. Coming in, ReadFile, Deserialize and FromNrbf run the other way,
 * with a Decoder checking values before copying them. A failed step returns an Error and ends the
 * chain, so a caller gets a whole record or none. Class and member names are spelled out on both
 * sides and must match.
 */
#include "shell/game_data.h"

#include <fmt/format.h>

#include <utility>

#include "platform/serial/file_io.h"
#include "platform/serial/nrbf_reader.h"
#include "platform/serial/nrbf_writer.h"

using namespace engine;
using nrbf::ArrayPtr;
using nrbf::MakeArray;
using nrbf::MakeObject;
using nrbf::ObjectPtr;
using nrbf::Value;

namespace {

// A new game gets 2 x 5 = 10 weapons and 10 levels. These numbers shape new records only: the
// Decoder takes list lengths from the file, so changing them leaves existing saves as they are.
constexpr int kWeaponCategories = 2;
constexpr int kWeaponsPerCategory = 5;
constexpr int kDefaultLevels = 10;

// Bounds for untrusted files, far above any real save (about 40 records). The record budget
// matters because one shared array, referenced from many places, would be copied into each.
constexpr std::size_t kMaxRecords = std::size_t{1} << 16;
constexpr nrbf::ReadOptions kReadOptions{
    .maxDepth = 16, .maxValues = std::size_t{1} << 16, .maxTextBytes = std::size_t{1} << 20};

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

template <class T, class F>
ArrayPtr ArrayOf(const char* className, const std::vector<T>& items, F&& toObject) {
  // MakeArray gets the element class name even for an empty list, which has no element to take it
  // from. Callers pass a lambda because ToObject is overloaded and its bare name could not be
  // deduced as F.
  std::vector<Value> values;
  values.reserve(items.size());
  for (const T& item : items) values.emplace_back(toObject(item));
  return MakeArray(className, std::move(values));
}

ObjectPtr ToObject(const WeaponSelectionData& w) {
  auto o = MakeObject("WeaponSelectionData");
  o->Add("Name", w.Name).Add("unlock", w.unlock);
  return o;
}

ObjectPtr ToObject(const WeaponCategoriesData& c) {
  auto o = MakeObject("WeaponCategoriesData");
  o->Add("Weapon", ArrayOf("WeaponSelectionData", c.Weapon,
                           [](const WeaponSelectionData& w) { return ToObject(w); }));
  return o;
}

ObjectPtr ToObject(const WeaponData& w) {
  auto o = MakeObject("WeaponData");
  o->Add("CurrentLightWeapon", w.CurrentLightWeapon)
      .Add("CurrentHeavyWeapon", w.CurrentHeavyWeapon)
      .Add("CurrentRangedWeapon", w.CurrentRangedWeapon)
      .Add("m_Weapons", ArrayOf("WeaponCategoriesData", w.m_Weapons,
                                [](const WeaponCategoriesData& c) { return ToObject(c); }));
  return o;
}

ObjectPtr ToObject(const LevelData& l) {
  auto o = MakeObject("LevelData");
  o->Add("LevelSceneName", l.LevelSceneName).Add("Unlock", l.Unlock);
  return o;
}

ObjectPtr ToObject(const EpisodeData& e) {
  auto o = MakeObject("EpisodeData");
  o->Add("EpisodeTotalLevel", e.EpisodeTotalLevel)
      .Add("Unlock", e.Unlock)
      .Add("m_LevelData",
           ArrayOf("LevelData", e.m_LevelData, [](const LevelData& l) { return ToObject(l); }));
  return o;
}

// ---------------------------------------------------------------------------------------------
// Reading: every value is checked, and the first mismatch is reported with its member path
// ---------------------------------------------------------------------------------------------

class Decoder {
 public:
  const std::string& error() const { return error_; }

  bool Read(const Value& v, const std::string& path, std::int32_t& out) {
    const auto* i = v.GetIf<std::int32_t>();
    if (i == nullptr) return Fail(path, "expected an Int32");
    out = *i;
    return true;
  }

  bool Read(const Value& v, const std::string& path, bool& out) {
    const auto* b = v.GetIf<bool>();
    if (b == nullptr) return Fail(path, "expected a Boolean");
    out = *b;
    return true;
  }

  bool Read(const Value& v, const std::string& path, std::string& out) {
    if (v.isNull()) return out.clear(), true;
    const std::string* s = v.string();
    if (s == nullptr) return Fail(path, "expected a String");
    out = *s;
    return true;
  }

  // Reads each item through the Read overload for T, so lists of records recurse down to single
  // weapons and levels. The index joins the path: a fault in the fourth level is reported under
  // m_EpisodeData[0].m_LevelData[3]. The first bad item ends the list.
  template <class T>
  bool Read(const Value& v, const std::string& path, std::vector<T>& out) {
    // Clearing comes before the null check: otherwise a null m_EpisodeData would keep the new-game
    // episode that FromNrbf starts from.
    out.clear();
    if (v.isNull()) return true;
    const nrbf::Array* a = v.array();
    if (a == nullptr) return Fail(path, "expected an array");
    out.resize(a->items.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!Read(a->items[i], fmt::format("{}[{}]", path, i), out[i])) return false;
    }
    return true;
  }

  // The record readers share one shape: Record resets out and checks the class, then calls the
  // lambda, which fills the same out through its captured reference. Members are joined by &&, so
  // reading ends at the first that fails.
  bool Read(const Value& v, const std::string& path, PlayerData& out) {
    return Record(v, "PlayerData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "PlayerCoins", path, out.PlayerCoins);
    });
  }

  bool Read(const Value& v, const std::string& path, CharacterData& out) {
    return Record(v, "CharacterData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "CurrentCharacter", path, out.CurrentCharacter);
    });
  }

  bool Read(const Value& v, const std::string& path, WeaponSelectionData& out) {
    return Record(v, "WeaponSelectionData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "Name", path, out.Name) && Member(o, "unlock", path, out.unlock);
    });
  }

  bool Read(const Value& v, const std::string& path, WeaponCategoriesData& out) {
    return Record(v, "WeaponCategoriesData", path, out,
                  [&](const nrbf::Object& o) { return Member(o, "Weapon", path, out.Weapon); });
  }

  bool Read(const Value& v, const std::string& path, WeaponData& out) {
    return Record(v, "WeaponData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "CurrentLightWeapon", path, out.CurrentLightWeapon) &&
             Member(o, "CurrentHeavyWeapon", path, out.CurrentHeavyWeapon) &&
             Member(o, "CurrentRangedWeapon", path, out.CurrentRangedWeapon) &&
             Member(o, "m_Weapons", path, out.m_Weapons);
    });
  }

  bool Read(const Value& v, const std::string& path, LevelData& out) {
    return Record(v, "LevelData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "LevelSceneName", path, out.LevelSceneName) &&
             Member(o, "Unlock", path, out.Unlock);
    });
  }

  bool Read(const Value& v, const std::string& path, EpisodeData& out) {
    return Record(v, "EpisodeData", path, out, [&](const nrbf::Object& o) {
      return Member(o, "EpisodeTotalLevel", path, out.EpisodeTotalLevel) &&
             Member(o, "Unlock", path, out.Unlock) &&
             Member(o, "m_LevelData", path, out.m_LevelData);
    });
  }

  // The root arrives as an Object and not a Value, so it bypasses Record: its class is checked
  // here and it does not count towards the record limit.
  bool ReadRoot(const nrbf::Object& o, GameData& out) {
    if (o.className != "GameData") {
      return Fail("root", fmt::format("is class {}, not GameData", o.className));
    }
    const std::string path;
    return Member(o, "m_PlayerData", path, out.m_PlayerData) &&
           Member(o, "m_CharacterData", path, out.m_CharacterData) &&
           Member(o, "m_WeaponData", path, out.m_WeaponData) &&
           Member(o, "CurrentEpisode", path, out.CurrentEpisode) &&
           Member(o, "CurrentLevel", path, out.CurrentLevel) &&
           Member(o, "m_EpisodeData", path, out.m_EpisodeData);
  }

 private:
  // Keeps the first message and drops later ones, and returns false so that callers can report and
  // leave in one statement.
  bool Fail(const std::string& path, std::string_view what) {
    if (error_.empty()) error_ = fmt::format("{} {}", path, what);
    return false;
  }

  // Looks the member up by name, so reading does not depend on the order in the file. A missing
  // member fails, whereas one that is present but null is left to the Read for its type.
  template <class T>
  bool Member(const nrbf::Object& o, std::string_view name, const std::string& path, T& out) {
    const std::string memberPath =
        path.empty() ? std::string(name) : path + "." + std::string(name);
    const Value* v = o.Find(name);
    if (v == nullptr) return Fail(memberPath, "is missing");
    return Read(*v, memberPath, out);
  }

  // A null record reads as an empty one; the class must be the expected one.
  template <class T, class F>
  bool Record(const Value& v, const char* className, const std::string& path, T& out, F&& members) {
    // Resetting comes before the null check, so a null m_WeaponData gives no categories instead of
    // the 2 that a new GameData holds.
    out = T{};
    // Counts visits, not distinct objects: one record referenced from three places uses three.
    // Null records count as well. The 65,536th is still read and the next one fails.
    if (records_ == kMaxRecords) return Fail(path, "is past the limit of records in a save");
    ++records_;
    if (v.isNull()) return true;
    const nrbf::Object* o = v.object();
    if (o == nullptr) return Fail(path, fmt::format("expected class {}", className));
    if (o->className != className) {
      return Fail(path, fmt::format("is class {}, expected class {}", o->className, className));
    }
    return members(*o);
  }

  std::string error_;
  std::size_t records_ = 0;
};

}  // namespace

// Every weapon has the same name, so its position tells it apart. Level names count from 1: index
// 0 is Level1 and index 9 is Level10. FromNrbf also starts from this record and overwrites it
// member by member.
GameData::GameData() {
  m_WeaponData.m_Weapons.resize(kWeaponCategories);
  for (WeaponCategoriesData& category : m_WeaponData.m_Weapons) {
    for (int i = 0; i < kWeaponsPerCategory; ++i) {
      category.Weapon.push_back(WeaponSelectionData{"Weapon", i == 0});
    }
  }
  EpisodeData episode{kDefaultLevels, true, {}};
  for (int i = 0; i < kDefaultLevels; ++i) {
    episode.m_LevelData.push_back(LevelData{fmt::format("Level{}", i + 1), i == 0});
  }
  m_EpisodeData.push_back(std::move(episode));
}

// The Add order follows the declarations in the header. A new member needs a line here and one in
// ReadRoot; once ReadRoot asks for it, saves written without it no longer load.
nrbf::Object GameData::ToNrbf() const {
  auto player = MakeObject("PlayerData");
  player->Add("PlayerCoins", m_PlayerData.PlayerCoins);
  auto character = MakeObject("CharacterData");
  character->Add("CurrentCharacter", m_CharacterData.CurrentCharacter);

  nrbf::Object root;
  root.className = "GameData";
  root.Add("m_PlayerData", player)
      .Add("m_CharacterData", character)
      .Add("m_WeaponData", ToObject(m_WeaponData))
      .Add("CurrentEpisode", CurrentEpisode)
      .Add("CurrentLevel", CurrentLevel)
      .Add("m_EpisodeData",
           ArrayOf("EpisodeData", m_EpisodeData, [](const EpisodeData& e) { return ToObject(e); }));
  return root;
}

Result<GameData> GameData::FromNrbf(const nrbf::Object& root) {
  GameData data;
  Decoder decoder;
  if (!decoder.ReadRoot(root, data)) return Error{decoder.error()};
  return data;
}

Result<std::vector<std::uint8_t>> GameData::Serialize(std::string_view library) const {
  return nrbf::Write(ToNrbf(), {.library = std::string(library)});
}

Result<GameData> GameData::Deserialize(std::span<const std::uint8_t> bytes) {
  auto root = nrbf::Read(bytes, kReadOptions);
  if (!root.ok()) return Error{root.error().message};
  return FromNrbf(root.value());
}

Result<void> GameData::WriteFile(const std::filesystem::path& file,
                                 std::string_view library) const {
  // Encoding finishes in memory before the file is touched, so a failure here leaves the old file
  // as it was.
  auto bytes = Serialize(library);
  if (!bytes.ok()) return Error{bytes.error().message};
  return serial::WriteFileAtomic(file, bytes.value());
}

Result<GameData> GameData::ReadFile(const std::filesystem::path& file) {
  // This 4 MiB cap applies to the raw bytes, kReadOptions to what decoding makes of them.
  auto bytes = serial::ReadFile(file, kMaxFileBytes);
  if (!bytes.ok()) return Error{bytes.error().message};
  return Deserialize(bytes.value());
}
