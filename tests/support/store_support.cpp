/*
 * Points the store at a temporary home and reads or edits its database through a separate SQLite
 * connection. StoreHome redirects the environment first, so that open() and the path methods meet
 * in the same folder. RawDb turns SQLite errors into exceptions, and store_bytes reads the files
 * without SQLite.
 */
#include "support/store_support.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tabrivo::test {

namespace {

// Every test binary that links these helpers keeps the key protection away
// from any real keyring of the machine running the tests.
const bool kForcedFileKeyring = [] { return ::setenv("TABRIVO_KEYRING", "file", 1) == 0; }();

}  // namespace

StoreHome::StoreHome() {
  (void)kForcedFileKeyring;
  // env_ is declared after dir_, so it is destroyed first: the variables are restored before the
  // folder they name is removed.
  env_.set("TABRIVO_KEYRING", "file");
  env_.set("XDG_DATA_HOME", (dir_.path() / "data").string());
  env_.set("XDG_CONFIG_HOME", config_home().string());
  env_.set("XDG_CACHE_HOME", (dir_.path() / "cache").string());
}

std::filesystem::path StoreHome::db_path() const {
  return dir_.path() / "data" / "com.Pellowen.tabrivo" / "tabrivo.db";
}
std::filesystem::path StoreHome::config_home() const { return dir_.path() / "config"; }
std::filesystem::path StoreHome::master_key() const { return config_home() / "tabrivo" / "master.key"; }

Database StoreHome::open() const {
  Result<Database> db = Database::create(db_path());
  if (!db) throw std::runtime_error("the store does not open: " + db.error());
  return std::move(db).value();
}

RawDb::RawDb(const std::filesystem::path& path, bool create) {
  // Without `create`, a missing file is an error, not a new empty database.
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. A failed open can still
    // leave a handle to release.
    std::string e = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + path.string() + ": " + e);
  }
  sqlite3_busy_timeout(db_, 5000);
}

RawDb::~RawDb() { sqlite3_close(db_); }

void RawDb::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // SQLite allocated this text; it is copied and freed before the throw.
    std::string e = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + e);
  }
}

std::vector<std::vector<std::string>> RawDb::rows(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  // Only the first statement in `sql` is compiled here, whereas exec() runs them all.
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  }
  std::vector<std::vector<std::string>> out;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      // The type is checked before the value is read, since reading may convert it. A number
      // arrives as its text, 42 as "42", and the byte count keeps embedded zero bytes.
      if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        row.emplace_back("<null>");
      } else {
        row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_blob(s, i)),
                         static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
      }
    }
    out.push_back(std::move(row));
  }
  // The text is taken before finalize; if a step fails, the rows gathered so far are dropped with
  // the throw.
  std::string e = sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + e);
  return out;
}

std::string RawDb::one(const std::string& sql) {
  auto r = rows(sql);
  if (r.empty() || r[0].empty()) throw std::runtime_error(sql + ": no row");
  return r[0][0];
}

std::string store_bytes(const std::filesystem::path& db_path) {
  std::string all;
  // Committed data may still be only in the -wal file, so the main file alone could miss it.
  // Absent files add nothing.
  for (const char* suffix : {"", "-wal", "-journal"}) {
    std::filesystem::path p = db_path.string() + suffix;
    if (!std::filesystem::exists(p)) continue;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

}  // namespace tabrivo::test
