#pragma once
// The settings store: small typed values by key, kept in an SQLite file in the data folder.
// Every write reaches the file at once, so a crash loses nothing already set.
// Not thread-safe: use it from the main thread.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
 public:
  /// Opens or creates the store file. A damaged file (or another program's database) is moved
  /// aside (logged) and a fresh store starts. A file that cannot be written now (disk full,
  /// read-only, I/O error) is kept as it is: its values are read if they can be, changes are kept
  /// in memory, one error says so, and writing is tried again later. Never null.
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
  /// Writes what could not be written before (a full disk, a read-only file), if it can now.
  /// Every write that succeeds is already durable.
  void Save();

  /// Re-reads the file, picking up what other processes wrote since this store read it.
  void Reload();

  /// False while the file cannot take writes: changes then wait in memory.
  bool IsPersistent() const { return db_ != nullptr && writable_; }
  /// Changes not yet in the file.
  std::size_t PendingChanges() const { return pending_.size() + (pendingDeleteAll_ ? 1 : 0); }
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;

  PrefsStore() = default;
  bool Attach(const std::filesystem::path& file, std::string& reason, bool& moveAside);
  void Detach();
  int Load();
  void LoadImmutable();
  void ApplyPendingToCache();
  void Change(std::string_view key, std::optional<Value> value);
  bool Flush(bool reopen);
  int WritePending();
  bool Reopen();
  void CannotSave(const std::string& reason);
  template <class T>
  T Get(std::string_view key, T def) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  bool writable_ = false;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::map<std::string, Value, std::less<>> cache_;
  /// Changes the file has not taken yet: a value, or none for a deleted key.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  bool pendingDeleteAll_ = false;
  /// One error per spell of failed writes, not one per write.
  bool warned_ = false;
  /// Reopening a read-only or missing file costs a few file operations: tried after 1, 2, 4, ...
  /// changes (at most kMaxReopenInterval), and on every Save().
  int changesUntilReopen_ = 1;
  int reopenInterval_ = 1;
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
