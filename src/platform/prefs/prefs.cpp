/*
 * Keeps typed settings in memory and mirrors them to a one-table SQLite file. Reads are answered
 * from the cache alone; a change updates the cache, joins the pending changes and is then flushed
 * with them in one transaction. Attaching checks the file before writing to it, and Open moves an
 * unusable file aside or falls back to reading it as it stands. While the file takes no writes,
 * changes wait in memory and reattaching is retried at growing intervals. One store for the whole
 * process sits behind the Prefs functions and opens on first use.
 */
#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/runtime/folders.h"
#include "platform/runtime/log.h"
#include "platform/runtime/result.h"

// Sections: file helpers / opening and attaching / loading / changes and writing / typed access /
// the current store.

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr long long kApplicationId = 0x4F524348;  // "ORCH": tells our files from other databases
constexpr long long kSchemaVersion = 1;
// How long a statement waits for another connection's lock before it fails with a busy error.
constexpr int kBusyTimeoutMs = 5000;

// These numbers are stored in the kind column. WritePending writes the variant's index there, so
// they must match the order of the alternatives in Value; changing them would misread existing
// files.
enum Kind : int { kIntKind = 0, kFloatKind = 1, kStringKind = 2 };

// Reads the first column of the first row. Without a row it returns SQLITE_DONE and leaves out
// untouched, which callers treat as a failure, unlike QueryText. Finalizing is harmless when
// prepare failed, as the statement is then null.
int QueryInt(sqlite3* db, const char* sql, long long& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      out = sqlite3_column_int64(st, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      // The text belongs to the statement, so it is copied before the finalize below.
      out = text ? text : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out.clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

// Only a damaged file is moved aside. A full disk, a read-only file, an I/O error, a lock or
// memory trouble says nothing about what the file holds: moving it aside would lose the settings.
bool IsDamage(int rc) {
  // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Upper limit on how many changes pass between two attempts to reattach an unwritable file.
constexpr int kMaxReopenInterval = 64;

// Appends to the file name without a separator: "a.db" with "-wal" becomes "a.db-wal", the name
// SQLite itself uses.
fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += std::string(suffix);
  return p;
}

// Looks at the entry itself and does not follow links, so a dangling link still counts as a taken
// name.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file with its WAL and shared-memory companions to the first free .corrupt-N.
Result<fs::path> MoveAside(const fs::path& file) {
  constexpr const char* kCompanions[] = {"-wal", "-shm"};
  for (int n = 1; n < 100000; ++n) {
    fs::path candidate = WithSuffix(file, ".corrupt-" + std::to_string(n));
    bool taken = Exists(candidate);
    // A name is free only if its companions are too; otherwise the moved database could end up
    // beside a WAL that belongs to another one.
    for (const char* c : kCompanions) taken = taken || Exists(WithSuffix(candidate, c));
    if (taken) continue;
    std::error_code ec;
    fs::rename(file, candidate, ec);
    // The main file goes first. If it cannot move, the companions stay put, so the database is not
    // parted from its WAL.
    if (ec) return Error{ec.message()};
    for (const char* c : kCompanions) {
      const fs::path from = WithSuffix(file, c);
      if (!Exists(from)) continue;
      fs::rename(from, WithSuffix(candidate, c), ec);
      // The database has already moved, so a companion left behind is only reported.
      if (ec) Log::Warning("Cannot move {} aside: {}", from.string(), ec.message());
    }
    return candidate;
  }
  return Error{"no free name to move it to"};
}

// string_view{} has a null data pointer, which SQLite would store as NULL rather than "".
const char* TextData(std::string_view s) { return s.data() ? s.data() : ""; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and attaching
// ---------------------------------------------------------------------------------------------

std::unique_ptr<PrefsStore> PrefsStore::Open(const fs::path& file) {
  std::unique_ptr<PrefsStore> store(new PrefsStore());
  store->file_ = file;
  std::string reason;
  bool moveAside = false;
  // Attaching can succeed on a read-only file, with reason filled in; such a store is returned
  // with its values loaded but warns that it cannot save.
  if (store->Attach(file, reason, moveAside)) {
    if (!store->writable_) store->CannotSave(reason);
    return store;
  }
  if (moveAside) {
    if (const auto aside = MoveAside(file)) {
      Log::Error("Settings store {} is unusable ({}); moved it to {} and started a fresh one",
                 file.string(), reason, aside.value().string());
      // A second failure never moves another file aside, so opening cannot loop. The caller gets a
      // store in either case, if need be one that lives only in memory.
      bool unused = false;
      if (store->Attach(file, reason, unused)) {
        if (!store->writable_) store->CannotSave(reason);
        return store;
      }
      // The damaged file is aside: there is nothing left to read.
      store->CannotSave(reason);
      return store;
    } else {
      reason += "; cannot move it aside: " + aside.error().message;
    }
  }
  // Kept as it is: read what it holds if that works, and keep changes until it takes writes.
  store->LoadImmutable();
  store->CannotSave(reason);
  return store;
}

PrefsStore::~PrefsStore() {
  // A last attempt to save, made without waiting for the reopen interval. It must come before
  // Detach, which closes the connection.
  Flush(/*reopen=*/!writable_);
  if (const std::size_t lost = PendingChanges(); lost > 0) {
    Log::Error("Settings store {}: {} change(s) could not be saved and are lost", file_.string(),
               lost);
  }
  Detach();
}

void PrefsStore::CannotSave(const std::string& reason) {
  // One message per outage: Flush clears the flag once a write succeeds, so a later failure is
  // reported again.
  if (warned_) return;
  warned_ = true;
  Log::Error(
      "Settings store {} cannot be saved ({}); changes are kept for this run and saved "
      "when it can be written again",
      file_.string(), reason);
}

// On failure the connection is closed, reason says why, and moveAside tells whether the content
// itself is unusable. On success the values are loaded and writable_ tells whether changes can be
// stored. The pending changes survive either way.
bool PrefsStore::Attach(const fs::path& file, std::string& reason, bool& moveAside) {
  moveAside = false;
  // why is taken by value because SQLite's message belongs to the connection, which Detach closes.
  auto fail = [&](std::string why, bool aside) {
    reason = std::move(why);
    moveAside = aside;
    Detach();
    return false;
  };
  auto failRc = [&](int rc) {
    return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), IsDamage(rc));
  };

  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  // A missing file passes, as the open below creates it. Links are followed here, so a link to a
  // regular file is accepted, while a directory is refused.
  if (fs::exists(status) && !fs::is_regular_file(status)) return fail("not a regular file", true);

  // SQLite can hand back a connection even when opening fails, so db_ may need closing; fail does
  // that through Detach. Extended codes are switched on, which is why IsDamage masks them.
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    // A missing file that cannot be created means the folder is at fault, not the file.
    return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), Exists(file) && IsDamage(rc));
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Until the file is trusted, closing must not checkpoint into it or drop its WAL.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // A read-only file is read, never replaced: its values stay and changes wait in memory.
  const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;

  std::string check;
  if (int r = QueryText(db_, "PRAGMA quick_check(3)", check); r != SQLITE_OK) return failRc(r);
  if (check != "ok") {
    // The report can span several lines; it is flattened to keep the log message on one.
    std::replace(check.begin(), check.end(), '\n', ' ');
    return fail("integrity check failed: " + check, true);
  }

  long long appId = 0, version = 0, objects = 0;
  if (int r = QueryInt(db_, "PRAGMA application_id", appId); r != SQLITE_OK) return failRc(r);
  if (int r = QueryInt(db_, "PRAGMA user_version", version); r != SQLITE_OK) return failRc(r);
  if (int r = QueryInt(db_, "SELECT count(*) FROM sqlite_schema", objects); r != SQLITE_OK) {
    return failRc(r);
  }
  // A new database has both ids at 0 and no schema. Ids of 0 with two tables present are neither
  // fresh nor ours, so that file is refused, as is one of ours with another schema version.
  const bool fresh = appId == 0 && version == 0 && objects == 0;
  const bool ours = appId == kApplicationId && version == kSchemaVersion;
  if (!fresh && !ours) {
    return fail(fmt::format("not a settings store of this version (application_id {}, "
                            "user_version {}, {} schema objects)",
                            appId, version, objects),
                true);
  }
  if (readOnly) {
    // An empty file has no prefs table yet, and Load would fail on it.
    if (!fresh) {
      if (int r = Load(); r != SQLITE_OK) return failRc(r);
    }
    // Returning here leaves the write statements null; writable_ being false keeps Flush from
    // using them. The connection stays open, so Reload still works.
    writable_ = false;
    reason = "the file is read-only";
    return true;
  }
  // The file has passed its checks, so closing may checkpoint the WAL again.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  std::string mode;
  if (int r = QueryText(db_, "PRAGMA journal_mode=WAL", mode); r != SQLITE_OK) return failRc(r);
  if (mode != "wal")
    Log::Warning("Settings store {}: journal mode {}, not wal", file.string(), mode);
  // With WAL, NORMAL still survives a process crash; only power loss may drop the last writes.
  if (int r = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); r) {
    return failRc(r);
  }

  if (fresh) {
    // Another process may be creating the same store; the immediate lock serialises the check.
    if (int r = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); r) {
      return failRc(r);
    }
    long long nowVersion = 0;
    int r = QueryInt(db_, "PRAGMA user_version", nowVersion);
    // Whoever loses the race finds the version already set and creates nothing. The table and both
    // ids are committed together, so no other process sees a half-made store.
    if (r == SQLITE_OK && nowVersion == 0) {
      const std::string sql = fmt::format(
          "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
          "WITHOUT ROWID; PRAGMA application_id={}; PRAGMA user_version={};",
          kApplicationId, kSchemaVersion);
      r = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    if (r == SQLITE_OK) r = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (r != SQLITE_OK) {
      // Copied before the rollback, which replaces the connection's error message.
      const std::string why = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return fail(why, IsDamage(r));
    }
  }

  // Prepared once per connection and reused by every flush. Preparing also tests the table:
  // without the expected columns it fails, and the file is treated as unusable.
  const struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
  };
  for (const auto& s : statements) {
    const int r = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (r != SQLITE_OK) return fail(std::string("wrong schema: ") + sqlite3_errmsg(db_), true);
  }
  if (int r = Load(); r != SQLITE_OK) return failRc(r);
  // Set last, so a store counts as writable only when its statements are ready and its values
  // loaded.
  writable_ = true;
  return true;
}

// Can be called repeatedly, since finalizing and closing null do nothing. Statements go first,
// because sqlite3_close_v2 keeps a connection alive while any remain. The cache and pending
// changes are not touched.
void PrefsStore::Detach() {
  writable_ = false;
  for (sqlite3_stmt** st : {&upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

int PrefsStore::Load() {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
  // Rows are gathered here and replace the cache only after the last one was read, so an error
  // halfway leaves the old values in place.
  std::map<std::string, Value, std::less<>> loaded;
  int unknown = 0;
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The byte count, not a terminator, sets the length, so keys with embedded zero bytes survive.
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    switch (sqlite3_column_int(st, 1)) {
      case kIntKind: {
        const long long v = sqlite3_column_int64(st, 2);
        const long long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // Values outside the range of int are clamped: 3000000000 loads as 2147483647.
        loaded.emplace(std::move(key), static_cast<int>(v < lo ? lo : v > hi ? hi : v));
        break;
      }
      case kFloatKind:
        // SQLite keeps NaN as NULL.
        loaded.emplace(std::move(key), sqlite3_column_type(st, 2) == SQLITE_NULL
                                           ? std::numeric_limits<float>::quiet_NaN()
                                           : static_cast<float>(sqlite3_column_double(st, 2)));
        break;
      case kStringKind: {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        loaded.emplace(
            std::move(key),
            std::string(v ? v : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2))));
        break;
      }
      default:
        // Rows of an unknown kind are skipped and counted, but they stay in the file.
        ++unknown;
    }
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc;
  if (unknown > 0) {
    Log::Warning("Settings store {}: ignored {} values of unknown type", file_.string(), unknown);
  }
  cache_ = std::move(loaded);
  ApplyPendingToCache();
  return SQLITE_OK;
}

// Reading the file must not undo changes it has not taken yet.
void PrefsStore::ApplyPendingToCache() {
  // Same order as in WritePending: the clear comes first, then the changes made after it.
  // DeleteAll followed by setting "a" leaves only "a".
  if (pendingDeleteAll_) cache_.clear();
  for (const auto& [key, value] : pending_) {
    if (value) {
      cache_.insert_or_assign(key, *value);
    } else if (auto it = cache_.find(key); it != cache_.end()) {
      cache_.erase(it);
    }
  }
}

// Where no connection can be had (a full disk cannot take the shared-memory file, a read-only
// folder), the file is still read as it stands, without its write-ahead log.
void PrefsStore::LoadImmutable() {
  if (db_ || !Exists(file_)) return;
  // immutable=1 makes SQLite skip locking and the WAL, so it needs no companion files. It is
  // honoured only because the name is opened as a URI.
  const std::string uri = "file:" + file_.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE,
                      nullptr) == SQLITE_OK) {
    long long appId = 0;
    // A database with another application id is not read.
    if (QueryInt(db_, "PRAGMA application_id", appId) == SQLITE_OK && appId == kApplicationId &&
        Load() != SQLITE_OK) {
      Log::Warning("Settings store {}: cannot read the stored values", file_.string());
    }
  }
  // This connection serves for one read only. With db_ null again, a later reopen goes through all
  // the checks of Attach.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Takes in values that other connections have written, with unsaved changes kept on top. If
// reading fails, the cache stays as it was.
void PrefsStore::Reload() {
  if (!db_) return;
  if (int rc = Load(); rc != SQLITE_OK) {
    Log::Error("Settings store {}: cannot reload: {}", file_.string(), sqlite3_errmsg(db_));
  }
}

// ---------------------------------------------------------------------------------------------
// Changes and writing
// ---------------------------------------------------------------------------------------------

void PrefsStore::Change(std::string_view key, std::optional<Value> value) {
  // The cache changes first, so reads see the new value even when the file cannot take it.
  if (value) {
    if (auto it = cache_.find(key); it != cache_.end()) {
      it->second = *value;
    } else {
      cache_.emplace(std::string(key), *value);
    }
  } else if (auto it = cache_.find(key); it != cache_.end()) {
    cache_.erase(it);
  }
  // Only the last change per key is kept: setting a key twice and then deleting it leaves a single
  // pending delete.
  if (auto it = pending_.find(key); it != pending_.end()) {
    it->second = std::move(value);
  } else {
    pending_.emplace(std::string(key), std::move(value));
  }
  bool reopen = false;
  // Reattaching checks and reads the whole file, so attempts are spaced out. With both counters at
  // 1, they come at changes 1, 3, 7, 15, 31, 63 and 127, then every 64.
  if (!writable_ && --changesUntilReopen_ <= 0) {
    reopenInterval_ = std::min(reopenInterval_ * 2, kMaxReopenInterval);
    changesUntilReopen_ = reopenInterval_;
    reopen = true;
  }
  Flush(reopen);
}

// Tries to reattach whatever the interval says.
void PrefsStore::Save() { Flush(/*reopen=*/true); }

// The file may take writes again (space freed, made writable): reattach without moving it aside.
bool PrefsStore::Reopen() {
  Detach();
  std::string reason;
  bool moveAside = false;
  if (!Attach(file_, reason, moveAside)) {
    Detach();
    return false;
  }
  // Attaching to a file that is still read-only succeeds, but does not count as reopened for
  // writing.
  return writable_;
}

// Every pending change in one transaction, so the file has all of them or none.
int PrefsStore::WritePending() {
  // Takes the write lock up front, so waiting for another writer happens here and not between two
  // changes.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  // After a failure the step is skipped, but the statement is still reset and its bindings
  // cleared, so it is ready for the next flush and keeps no pointers into pending_.
  auto run = [&](sqlite3_stmt* st) {
    if (rc == SQLITE_OK && sqlite3_step(st) != SQLITE_DONE) rc = sqlite3_errcode(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  };
  if (pendingDeleteAll_) run(deleteAll_);
  for (const auto& [key, value] : pending_) {
    if (rc != SQLITE_OK) break;
    if (!value) {
      // SQLITE_STATIC avoids a copy: the key lives in pending_, which does not change until the
      // statement has run.
      sqlite3_bind_text64(delete_, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      run(delete_);
      continue;
    }
    sqlite3_bind_text64(upsert_, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(value->index()));
    if (const int* i = std::get_if<int>(&*value)) {
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&*value)) {
      // Every float fits a double exactly, so it reads back unchanged. NaN is stored as NULL,
      // which Load turns back into NaN.
      sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    } else {
      const auto& text = std::get<std::string>(*value);
      sqlite3_bind_text64(upsert_, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    run(upsert_);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Returns true when nothing is left to write. With nothing pending it does not try to reopen
// either.
bool PrefsStore::Flush(bool reopen) {
  if (PendingChanges() == 0) return true;
  if (!writable_ && (!reopen || !Reopen())) return false;
  // On failure the changes stay pending and the next flush sends them all again.
  if (const int rc = WritePending(); rc != SQLITE_OK) {
    CannotSave(sqlite3_errstr(rc));
    return false;
  }
  pending_.clear();
  pendingDeleteAll_ = false;
  if (warned_) {
    Log::Info("Settings store {}: saved again", file_.string());
    warned_ = false;
  }
  // A successful write resets the interval, so the next outage starts with an immediate retry.
  reopenInterval_ = changesUntilReopen_ = 1;
  return true;
}

template <class T>
// ---------------------------------------------------------------------------------------------
// Typed access
// ---------------------------------------------------------------------------------------------

T PrefsStore::Get(std::string_view key, T def) const {
  // Pending changes need no lookup, as Change has already put them in the cache. Types are not
  // converted: after SetInt("a", 1), GetFloat("a", 2) returns 2.
  auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

void PrefsStore::SetInt(std::string_view key, int value) { Change(key, Value(value)); }
int PrefsStore::GetInt(std::string_view key, int def) const { return Get<int>(key, def); }
void PrefsStore::SetFloat(std::string_view key, float value) { Change(key, Value(value)); }
float PrefsStore::GetFloat(std::string_view key, float def) const { return Get<float>(key, def); }
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  // Naming the alternative is needed because a string_view does not convert to std::string
  // implicitly.
  Change(key, Value(std::in_place_type<std::string>, value));
}
std::string PrefsStore::GetString(std::string_view key, std::string_view def) const {
  return Get<std::string>(key, std::string(def));
}

bool PrefsStore::HasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

// The delete is recorded even if the key is not in the cache, as the file may hold it through
// another connection.
void PrefsStore::DeleteKey(std::string_view key) { Change(key, std::nullopt); }

void PrefsStore::DeleteAll() {
  cache_.clear();
  // Earlier changes can be dropped, since clearing the table covers them. Later ones are added to
  // pending_ and written after the clear.
  pending_.clear();
  pendingDeleteAll_ = true;
  Flush(/*reopen=*/!writable_);
}

// ---------------------------------------------------------------------------------------------
// The current store
// ---------------------------------------------------------------------------------------------

namespace {

// Returned by reference so Open and Close can replace the pointer. A store still open at exit is
// destroyed with the static, which flushes it.
std::unique_ptr<PrefsStore>& Current() {
  static std::unique_ptr<PrefsStore> store;
  return store;
}

}  // namespace

void Prefs::Open(const fs::path& folder) {
  // The old store must flush and let go of its file before the new one loads, or reopening the
  // same folder could miss its last changes.
  Close();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Only logged: the store is opened anyway and then keeps changes in memory.
  if (ec) Log::Error("Cannot create the settings folder {}: {}", folder.string(), ec.message());
  Current() = PrefsStore::Open(folder / kFileName);
}

// Destroying the store makes its last save attempt. References obtained from Store() are invalid
// afterwards.
void Prefs::Close() { Current().reset(); }

bool Prefs::IsOpen() { return Current() != nullptr; }

PrefsStore& Prefs::Store() {
  // A call after Close opens the store again, in the default data folder.
  if (!Current()) Open(Folders::dataDir());
  return *Current();
}

}  // namespace engine
