#pragma once
// Helpers of the local store's tests: a temporary home for the store and a
// second, raw connection that edits the file as a person with a SQLite shell would.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "database/database.h"
#include "support/shell_support.h"

struct sqlite3;

namespace tabrivo::test {

// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME inside a fresh folder, the
// key protection forced to its file backend; all restored at the end.
class StoreHome {
 public:
  StoreHome();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path db_path() const;      // data/com.Pellowen.tabrivo/tabrivo.db
  std::filesystem::path config_home() const;  // config
  std::filesystem::path master_key() const;   // config/tabrivo/master.key
  ScopedEnv& env() { return env_; }

  // Opens the store; throws (failing the test) when it cannot be opened.
  Database open() const;

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// A connection of its own to a database file.
class RawDb {
 public:
  // `create`: make the file when there is none.
  explicit RawDb(const std::filesystem::path& path, bool create = false);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql);  // throws with the engine's text on failure
  // Each row's columns as text (NULL as "<null>"), after `typeof:` when asked.
  std::vector<std::vector<std::string>> rows(const std::string& sql);
  std::string one(const std::string& sql);  // first column of the first row
  sqlite3* conn() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The value of a store call, or `fallback` with its failure recorded.
template <class T>
T value_or_failure(Result<T> r, T fallback) {
  if (!r) {
    ADD_FAILURE() << r.error();
    return fallback;
  }
  return std::move(*r);
}

// The bytes of the database file with its -wal and -journal companions, if any.
std::string store_bytes(const std::filesystem::path& db_path);

}  // namespace tabrivo::test
