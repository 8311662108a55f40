#pragma once
// The settings store: small typed values by key, kept in an SQLite file in the data folder.
// Every write reaches the file at once, so a crash loses nothing already set.
// Not thread-safe: use it from the main thread.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
 public:
  /// Opens or creates the store file. An unusable file is moved aside (logged) and a fresh store
  /// starts; if no file can be used at all the store lives in memory only. Never null.
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file);

  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  void SetInt(std::string_view key, int value);
  int GetInt(std::string_view key, int def = 0) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float def = 0.f) const;
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view def = "") const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  /// Kept for callers that flush at checkpoints; every write is already durable.
  void Save() {}

  /// Re-reads the file, picking up what other processes wrote since this store read it.
  void Reload();

  /// False when the store fell back to memory: values then last only until exit.
  bool IsPersistent() const { return db_ != nullptr; }
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;

  PrefsStore() = default;
  bool Attach(const std::filesystem::path& file, std::string& reason, bool& moveAside);
  void Detach();
  int Load();
  void Write(std::string_view key, const Value& value);
  template <class T>
  T Get(std::string_view key, T def) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::map<std::string, Value, std::less<>> cache_;
};

/// The game's settings: one current store, opened lazily in the persistent data folder.
class Prefs {
 public:
  /// Opens folder/prefs.sqlite as the current store, closing any previous one.
  static void Open(const std::filesystem::path& folder);
  static void Close();
  static bool IsOpen();
  /// The current store; opens the default one first if none is open.
  static PrefsStore& Store();

  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
  static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
  static float GetFloat(std::string_view key, float def = 0.f) {
    return Store().GetFloat(key, def);
  }
  static void SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
  }
  static std::string GetString(std::string_view key, std::string_view def = "") {
    return Store().GetString(key, def);
  }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
  static void Save() { Store().Save(); }

  static constexpr const char* kFileName = "prefs.sqlite";
};

}  // namespace engine
